// The framework's managers as the core scene builder makes them from content/: every effect row
// gets its template and pool, every sound row's clips resolve, and the core drives them.
#include "core/shell/GameCycleFixture.h"

#include "core/data/SaveManager.h"
#include "core/geometry/CurveManager.h"
#include "core/things/EffectText3D.h"
#include "core/things/Pool.h"
#include "core/things/SpecialEffect.h"

#include "engine/audio/AudioMixer.h"
#include "engine/base/Log.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/ui/UiElements.h"

#include <algorithm>

using namespace engine;

namespace {

// These tests start the real game through GameCycleFixture, so the managers under test come from
// content and not from a hand-built fixture. The mixer is one shared instance, so it is reset
// before and after each test to keep plays and volumes from leaking between tests.
class CoreWiring : public shelltest::GameCycleFixture {
protected:
    void SetUp() override {
        GameCycleFixture::SetUp();
        Platform::Install();
        AudioMixer::Instance().Reset();
    }
    void TearDown() override {
        AudioMixer::Instance().Reset();
        GameCycleFixture::TearDown();
    }
};

TEST_F(CoreWiring, TheAuthoredEffectsAndSoundsAreAllThereAfterStartUp) {
    // The capture must begin before StartGame, because the messages counted below are logged while
    // the content loads.
    ScopedLogCapture log;
    StartGame();
    EXPECT_TRUE(game.parts.contentComplete);
    EXPECT_EQ(log->Count("no effect template"), 0);
    EXPECT_EQ(log->Count("[SoundManager]"), 0);
    CoreGameManager& core = game.Core();
    ASSERT_EQ(SpecialEffectManager::Instance(), core.EffectManager);
    for (const SpecialEffectInfos& row : core.CoreData->allSFXInfos) {
        SCOPED_TRACE(row.ToString());
        // A row with nbPooled 0 is legal, but it must have no pool at all.
        if (row.nbPooled == 0) {
            EXPECT_EQ(row.pool, nullptr);
            continue;
        }
        // An assertion, since the next two checks read through the pool.
        ASSERT_NE(row.pool, nullptr);
        EXPECT_EQ(row.pool->GetTransform().Parent(), core.EffectManager->objAllFXPools);
        EXPECT_EQ(static_cast<int>(row.pool->Elements().size()), row.nbPooled);
    }
    for (const SoundInfos& row : core.CoreData->allSoundInfos) {
        for (const SoundTemplate& t : row.allAudio) {
            EXPECT_NE(core.SoundManager->Clip(t.clip), nullptr) << t.clip;
        }
    }
    // The stored volume reached the mixer at start-up.
    float db = 0.f;
    ASSERT_TRUE(AudioMixer::Instance().GetFloat("volumeSFX", db));
    // The expected level is worked out from the stored slider value with the same curve, so the
    // test does not depend on which volume the save holds.
    EXPECT_NEAR(db, core.CurveManager->curveVolumeSliderToDB.Evaluate(core.SaveManager->VolumeSFX()), 1e-4f);
}

TEST_F(CoreWiring, ACoinEffectPlaysItsSoundAndTheCoreReturnsItToItsPool) {
    StartGame();
    CoreGameManager& core = game.Core();
    // The two -1 values give no stop or return time, so the effect has to end by itself.
    SpecialEffect* fx = core.EffectManager->MakeNewEffect(EffectType::GetCoin, {0.f, 1.f, 0.f},
                                                          Quaternion(1.f, 0.f, 0.f, 0.f), true, -1.f, -1.f);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetTransform().Parent(), core.CoreData->rootSpecialEffects);
    ASSERT_FALSE(AudioMixer::Instance().History().empty());
    EXPECT_EQ(AudioMixer::Instance().History().back().clip, "coin");
    // Nothing in the test updates the pools, so the effect's return shows that the running core
    // does it.
    ASSERT_TRUE(driver.RunUntil([fx] { return fx->IsReadyToRestart(); }, 180));

    // The cast gives null both when no effect was made and when the effect has another type, so
    // one assertion covers both.
    auto* text = dynamic_cast<EffectText3D*>(core.EffectManager->MakeNewEffectAndSetup(
        EffectType::FlyingText3D, {0.f, 0.f, 0.f}, Quaternion(1.f, 0.f, 0.f, 0.f), "+1", Color::White(),
        false));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->txt3DFlying->text, "+1");
    // A new game takes every effect back.
    core.OnNewGame();
    EXPECT_FALSE(text->GetGameObject().ActiveSelf());
    const std::vector<BaseThing*> free = text->Pool()->InactiveElements();
    EXPECT_NE(std::find(free.begin(), free.end(), text), free.end());
}

} // namespace
