// The race's pooled effects: a spawn plays a free effect of its kind's pool where the race placed
// it, the effect goes back to its pool by itself (the perfect one after its word has been seen), a
// pool never grows (the extra spawn is refused and logged), and a new game takes every effect back.
#include "core/things/ThingsFixture.h"

#include "core/ContentPath.h"
#include "core/things/SpecialEffect.h"
#include "game/race/RacerBuilder.h"
#include "game/view/RaceEffects.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/WindowDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Vector3;

// Updates the catalogue's pools every frame, as the core game manager does.
class PoolsDriver : public engine::Component {
public:
    // Must be set before the first frame, because Update dereferences it unchecked. SetUp fills it
    // in the same statement that adds the component.
    CoreData* catalogue = nullptr;
    void Update() override { catalogue->DoUpdate(); }
};

class RaceEffectPools : public test::ThingsFixture {
protected:
    void SetUp() override {
        ThingsFixture::SetUp();
        engine::Platform::Install(); // particles step every frame
        std::string error;
        ASSERT_TRUE(ReadRacerLook(ContentPath("racer.json"), look, error)) << error;
        scene->CreateGameObject("PoolsDriver").AddComponent<PoolsDriver>().catalogue = catalogue;
        root = &scene->CreateGameObject("RaceEffects");
        RaceEffectPoolSizes sizes;
        // Two smoke effects make the pool cheap to exhaust: the third spawn in one frame finds
        // none free. The other kinds keep their default sizes.
        sizes.smoke = 2;
        effects = PooledRaceEffects(root->GetTransform(), look.effects, sizes);
    }
    // Looks the pool up by its object's name under the root, so "RaceSmokeFx" means the child
    // "Pool_RaceSmokeFx".
    Pool& PoolOf(const std::string& name) {
        engine::Transform* t = root->GetTransform().Find("Pool_" + name);
        EXPECT_NE(t, nullptr) << name;
        return *t->GetGameObject().GetComponent<Pool>();
    }
    // The object returned is the marker made from the template, not the pooled effect that plays.
    // Tests therefore watch the pool for activity and use the marker only for its name.
    GameObject& Spawn(const engine::Template& fx, const Vector3& at) {
        GameObject& marker = engine::Instantiate(fx, *scene, at, engine::math::Euler(-90.f, 0.f, 0.f));
        engine::Destroy(marker, 2.f); // as the race does
        return marker;
    }
    // Sums over the pool's active and inactive elements, so 0 also proves that no returned effect
    // still holds particles. The cast relies on these pools holding nothing but SpecialEffect.
    static int Live(const Pool& pool) {
        int n = 0;
        for (BaseThing* thing : pool.Elements()) {
            for (engine::ParticleSystem* s : static_cast<SpecialEffect*>(thing)->particlesNow) {
                n += s->ParticleCount();
            }
        }
        return n;
    }

    RacerLook look;
    GameObject* root = nullptr;
    RaceEffectTemplates effects;
};

TEST_F(RaceEffectPools, ASpawnPlaysAPooledBurstWhereItWasPlacedThatGoesBackByItself) {
    Pool& smoke = PoolOf("RaceSmokeFx");
    EXPECT_EQ(smoke.NbElemsInPool(), 2);
    GameObject& marker = Spawn(effects.smoke, {4.f, 1.f, 0.f});
    EXPECT_EQ(marker.Name(), "SmokeFx");
    EXPECT_EQ(smoke.NbActive(), 0) << "played after the frame's updates, once the marker is placed";
    StepFrames(2);
    ASSERT_EQ(smoke.NbActive(), 1);
    EXPECT_EQ(Live(smoke), look.effects.smoke.count);
    for (BaseThing* thing : smoke.Elements()) {
        // Only the element that is playing has been moved to the marker, so the idle one is left
        // out of the position check.
        if (smoke.IsInActiveSet(thing)) {
            EXPECT_NEAR(thing->GetTransform().Position().x, 4.f, 1e-4f);
            EXPECT_NEAR(thing->GetTransform().Position().y, 1.f, 1e-4f);
        }
    }
    // Seconds become frames at 60 a second: a longest life of 0.5 s gives 30 + 3 = 33. The extra
    // frames cover the truncated fraction and the return to the pool.
    StepFrames(static_cast<int>(look.effects.smoke.lifetime.max * 60.f) + 3);
    EXPECT_EQ(Live(smoke), 0);
    EXPECT_EQ(smoke.NbActive(), 0) << "back in its pool once its particles are done";
    EXPECT_EQ(smoke.NbInactive(), 2);
}

TEST_F(RaceEffectPools, APoolNeverGrowsTheExtraSpawnIsRefusedAndLogged) {
    Pool& smoke = PoolOf("RaceSmokeFx");
    // Opened before the spawns, since the refusal is logged during the frame that follows them.
    engine::ScopedLogCapture log;
    for (int i = 0; i < 3; ++i) {
        Spawn(effects.smoke, {static_cast<float>(i), 0.f, 0.f});
    }
    StepFrames(1);
    EXPECT_EQ(smoke.NbActive(), 2);
    EXPECT_EQ(smoke.NbElemsInPool(), 2);
    EXPECT_EQ(
        log->Count(engine::LogLevel::Error, "[RaceEffects] SmokeFx: no free effect in its pool, not shown"),
        1);
    // Once they are back, spawns play again.
    StepFrames(60);
    EXPECT_EQ(smoke.NbActive(), 0);
    Spawn(effects.smoke, {0.f, 0.f, 0.f});
    StepFrames(1);
    EXPECT_EQ(smoke.NbActive(), 1);
}

// Two waits separate the two conditions for going back: after the first the particles are done but
// the effect is still active, and 40 frames later it has returned.
TEST_F(RaceEffectPools, ThePerfectEffectStaysUntilItsWordHasBeenSeen) {
    Pool& perfect = PoolOf("RacePerfectFx");
    Spawn(effects.perfect, {0.f, 0.f, 0.f});
    StepFrames(1);
    ASSERT_EQ(perfect.NbActive(), 1);
    StepFrames(static_cast<int>(look.effects.perfect.lifetime.max * 60.f) + 5);
    EXPECT_EQ(Live(perfect), 0);
    EXPECT_EQ(perfect.NbActive(), 1) << "its particles are done, its word is still rising";
    StepFrames(40);
    EXPECT_EQ(perfect.NbActive(), 0);
}

TEST_F(RaceEffectPools, ANewGameTakesEveryEffectBack) {
    Pool& coin = PoolOf("RaceCoinCollectFx");
    Spawn(effects.coin, {0.f, 0.f, 0.f});
    Spawn(effects.coin, {1.f, 0.f, 0.f});
    StepFrames(1);
    ASSERT_EQ(coin.NbActive(), 2);
    // Both coins are still playing here, one frame after their spawn, so it is the reset that
    // brings them back and not the end of their bursts.
    catalogue->Reset();
    StepFrames(1);
    EXPECT_EQ(coin.NbActive(), 0);
    // Compared with the pool's own total, so the test does not depend on the default coin pool
    // size.
    EXPECT_EQ(coin.NbInactive(), coin.NbElemsInPool());
}

} // namespace
