// The race's effects, headless: the racer's trails, boost and tornado are engine trails and
// particle systems switched by the calls the behaviours make; every spawned effect bursts its
// authored particles at once and has none left before its object goes 2 s later; the track's coins
// and perfect zones get their bursts (the perfect one with its word); and the effects' looks in
// content/racer.json are read, or refused with the place of the problem.
#include "EngineFixture.h"

#include "core/ContentPath.h"
#include "game/levels/RaceTuning.h"
#include "game/manager/Coin.h"
#include "game/manager/PerfectTrigger.h"
#include "game/race/BehaviourFlyer.h"
#include "game/race/BehaviourMusclor.h"
#include "game/race/BehaviourRunner.h"
#include "game/race/BehaviourSwimmer.h"
#include "game/race/Controller.h"
#include "game/race/RacerBuilder.h"
#include "game/race/RacerPresentation.h"
#include "game/view/RaceEffects.h"

#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/ui/UiElements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Vector3;

// Most of these tests build a racer or a small level from the shipped tuning and look, step
// frames, and read the result back from the engine's own components: trail points, live particles,
// text alpha. The expected numbers come from the same look the objects were built with, so a
// change in the content moves both sides together. Waits are worked out as seconds times 60, plus
// two spare frames, and so rest on a step of 1/60 s. The parsing tests at the end need no scene:
// they hand JSON text to ParseRacerLook and compare the look or the exact error.
class RaceEffects : public test::EngineFixture {
protected:
    // The scene comes from the base fixture, so that runs first. The physics settings are reset
    // before the world joins the runtime, so nothing an earlier test changed in the shared
    // instance carries over. A failed ASSERT here makes googletest skip the test body, so no test
    // runs on a half-read look.
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Platform::Install(); // particles and trails step every frame, headless too
        engine::PhysicsWorld::Instance().ResetSettings();
        engine::PhysicsWorld::InstallInRuntime();
        std::string error;
        ASSERT_TRUE(ReadRaceTuning(ContentPath("tuning.json"), tuning, error)) << error;
        ASSERT_TRUE(ReadRacerLook(ContentPath("racer.json"), look, error)) << error;
    }
    // Undoes SetUp in reverse: physics leaves the runtime while the scene still exists, then the
    // base fixture takes its part down. The settings are reset last, for whichever test next uses
    // the shared world.
    void TearDown() override {
        engine::PhysicsWorld::UninstallFromRuntime();
        EngineFixture::TearDown();
        engine::PhysicsWorld::Instance().ResetSettings();
    }
    // Builds a new player racer (false: not the rival) on each call, so a test calls it once and
    // keeps the reference.
    Controller& Racer() {
        GameObject& racer = BuildRacer(*scene, false, tuning, look);
        return *racer.GetComponent<Controller>();
    }
    // The index is the behaviour's place in the controller's list: 0 muscle, 1 flyer, 2 runner, 4
    // swimmer here. If that order changes, the reference cast throws std::bad_cast and the test
    // fails instead of reading the wrong behaviour.
    template <class T> T& Behaviour(Controller& c, int index) {
        return dynamic_cast<T&>(*c.behaviours[index]);
    }
    // Every live particle of the systems at and under `object`.
    static int Particles(GameObject& object) {
        std::vector<engine::ParticleSystem*> systems;
        object.GetComponentsInChildren<engine::ParticleSystem>(systems, true);
        int n = 0;
        for (engine::ParticleSystem* s : systems) {
            n += s->ParticleCount();
        }
        return n;
    }

    // Filled by SetUp, then used twice: to build the racer and as the source of the expected
    // values.
    RaceTuning tuning;
    RacerLook look;
};

TEST_F(RaceEffects, TheRunnersTrailsLayPointsOnlyWhileTheyEmitAndThenFade) {
    Controller& racer = Racer();
    auto& runner = Behaviour<BehaviourRunner>(racer, 2);
    ASSERT_EQ(runner.TrailRenderers.size(), 2u);
    for (RacerTrail* trail : runner.TrailRenderers) {
        ASSERT_NE(trail->trail, nullptr);
        EXPECT_FALSE(trail->trail->emitting);
        EXPECT_FLOAT_EQ(trail->trail->time, look.effects.trail.time);
    }
    // The racer hangs under a parent, and it is the parent that is moved, so the trails are
    // carried along without touching the racer's own local position.
    engine::Transform& holder = *racer.GetTransform().Parent();
    // Moves first and steps after, so each frame sees a new position. At 0.1 a frame, run(10)
    // covers 1 unit along +x.
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            holder.SetPosition(holder.Position() + Vector3(0.1f, 0.f, 0.f));
            StepFrames();
        }
    };
    run(20);
    for (RacerTrail* trail : runner.TrailRenderers) {
        // One point is tolerated, since a single point draws no line.
        EXPECT_LE(trail->trail->PositionCount(), 1) << "no trail before the runner runs";
    }
    for (RacerTrail* trail : runner.TrailRenderers) {
        // Sets the flag on the RacerTrail, not on the engine trail inside it; the point counts
        // below show that it gets through.
        trail->emitting = true; // what the runner does on entering Running
    }
    run(10);
    for (RacerTrail* trail : runner.TrailRenderers) {
        // Ten moves are made but only five points asked for, so the test does not fix the spacing
        // between points.
        EXPECT_GE(trail->trail->PositionCount(), 5);
        // Laid behind the racer, never ahead of it.
        EXPECT_LT(trail->trail->GetPosition(0).x, trail->GetTransform().Position().x);
    }
    for (RacerTrail* trail : runner.TrailRenderers) {
        trail->emitting = false;
    }
    // Long enough for the last point laid to pass its age. A time of 0.8 s gives 48 + 2 = 50
    // frames; the extra two cover the cast's rounding down and the frame in which emission stops.
    run(static_cast<int>(look.effects.trail.time * 60.f) + 2);
    for (RacerTrail* trail : runner.TrailRenderers) {
        EXPECT_EQ(trail->trail->PositionCount(), 0) << "the points age away once it stops";
    }
}

TEST_F(RaceEffects, TheBoostStreamsWhilePlayingAndItsStateIsTheAskedOne) {
    Controller& racer = Racer();
    ASSERT_NE(racer.boostFx, nullptr);
    ASSERT_NE(racer.boostFx->system, nullptr);
    GameObject& boost = racer.boostFx->GetGameObject();
    StepFrames(5);
    EXPECT_EQ(Particles(boost), 0) << "quiet until asked";

    racer.boostFx->Play();
    // Twelve frames are 0.2 s of streaming, enough for more than five particles without naming an
    // exact rate.
    StepFrames(12);
    EXPECT_TRUE(racer.boostFx->IsPlaying());
    EXPECT_GT(Particles(boost), 5);

    racer.boostFx->Stop();
    // Read before any frame is stepped: the state must follow the call at once, and not wait for
    // the particles to run out.
    EXPECT_FALSE(racer.boostFx->IsPlaying()) << "stopped, though its last particles still fly";
    EXPECT_GT(Particles(boost), 0);
    // The longest lifetime in the look bounds the wait, since a particle born just before Stop may
    // live that long.
    StepFrames(static_cast<int>(look.effects.boost.lifetime.max * 60.f) + 2);
    EXPECT_EQ(Particles(boost), 0);
}

TEST_F(RaceEffects, TheTornadoWhirlsOnlyWhileTheFlyerShowsIt) {
    Controller& racer = Racer();
    auto& flyer = Behaviour<BehaviourFlyer>(racer, 1);
    ASSERT_NE(flyer.tornadeFx, nullptr);
    StepFrames(10);
    EXPECT_EQ(Particles(*flyer.tornadeFx), 0);
    flyer.tornadeFx->SetActive(true); // what the flyer does when airborne
    StepFrames(20);
    EXPECT_GT(Particles(*flyer.tornadeFx), 3);
    // Off and on again with no frame between, the tightest case for a restart: activation itself
    // must set the system going again.
    flyer.tornadeFx->SetActive(false);
    flyer.tornadeFx->SetActive(true);
    StepFrames(20);
    EXPECT_GT(Particles(*flyer.tornadeFx), 3) << "shown again, it whirls again";
}

TEST_F(RaceEffects, EverySpawnedEffectBurstsItsParticlesAndHasNoneLeftBeforeItGoes) {
    Controller& racer = Racer();
    GameObject& level = scene->CreateGameObject("Level");
    auto& coin = scene->CreateGameObject("Coin", &level.GetTransform()).AddComponent<Coin>();
    auto& zone = scene->CreateGameObject("Zone", &level.GetTransform()).AddComponent<PerfectTrigger>();
    // Has to come after the coin and the zone are in the level and before the table below, which
    // copies their templates by value.
    UseTrackEffects(level, StandaloneRaceEffects(look.effects));

    // Pairs each template with the look it was made from. The look is held by reference into the
    // fixture, so the counts and lifetimes checked are those actually read from the content.
    const struct {
        const char* name;
        engine::Template fx;
        const ParticleLook& look;
    } cases[] = {
        {"SmokeFx", racer.SmokeFx, look.effects.smoke},
        {"SplashWaterFx", Behaviour<BehaviourSwimmer>(racer, 4).splashWaterFx, look.effects.splash},
        {"PunchFx", Behaviour<BehaviourMusclor>(racer, 0).punchFx, look.effects.punch},
        {"GroundHitFx", Behaviour<BehaviourMusclor>(racer, 0).groundHitFx, look.effects.landing},
        {"CoinCollectFx", coin.coinCollectFx, look.effects.coin},
        {"PerfectFx", zone.perfectFx, look.effects.perfect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An unset template ends the test here, before Instantiate is given nothing to copy.
        ASSERT_TRUE(static_cast<bool>(c.fx));
        // Spawned as the race does: at a point, turned, destroyed 2 s later.
        GameObject& fx =
            engine::Instantiate(c.fx, *scene, {3.f, 1.f, 0.f}, engine::math::Euler(-90.f, 0.f, 0.f));
        EXPECT_EQ(fx.Name(), c.name);
        StepFrames();
        // The full count after a single frame is what tells a burst from a stream, which would
        // still be filling up.
        EXPECT_EQ(Particles(fx), c.look.count);
        // The burst starts where it was spawned, not at the origin.
        auto* system = fx.GetComponent<engine::ParticleSystem>();
        ASSERT_NE(system, nullptr);
        // The spawn point is 3 along x and the tolerance 1, so particles left at the origin would
        // fail.
        EXPECT_NEAR(system->WorldPosition(system->LiveParticles()[0]).x, 3.f, 1.f);
        // With the 1.9 s limit that the parser sets on the landing effect, this is 114 + 2 frames;
        // with the one already stepped, 117, still inside the 120 frames of the object's 2 s.
        StepFrames(static_cast<int>(c.look.lifetime.max * 60.f) + 2);
        EXPECT_EQ(Particles(fx), 0);
        EXPECT_FALSE(system->IsAlive());
        engine::Destroy(fx);
        StepFrames();
    }
}

TEST_F(RaceEffects, APerfectSwitchShowsItsWordBesideTheRacerRisingAndFading) {
    GameObject& level = scene->CreateGameObject("Level");
    auto& zone = scene->CreateGameObject("Zone", &level.GetTransform()).AddComponent<PerfectTrigger>();
    UseTrackEffects(level, StandaloneRaceEffects(look.effects));
    GameObject& fx =
        engine::Instantiate(zone.perfectFx, *scene, {10.f, 0.f, 0.f}, engine::math::Euler(-90.f, 0.f, 0.f));
    // The word is looked up by name, so renaming that child in the effect breaks this test and the
    // next.
    engine::Transform* word = fx.GetTransform().Find("PerfectText");
    ASSERT_NE(word, nullptr);
    auto* text = word->GetGameObject().GetComponent<engine::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, look.effects.perfectText);
    StepFrames(2);
    const Vector3 early = word->Position();
    // Beside the racer, not on it (where the HUD's badge shows above its head): behind it along
    // the course and nearer the camera than its lane, so that a wall in the lane never hides it.
    EXPECT_LT(early.x, 9.f);
    EXPECT_GT(early.x, 7.f);
    // The effect is spawned turned by -90 degrees about x, which swings its own up axis onto z.
    // The z and y bounds together hold only if the word is placed in world directions.
    EXPECT_LT(early.z, -1.f) << "towards the camera";
    EXPECT_GT(early.y, 0.3f) << "up from the ground, whatever the effect's own turn";
    EXPECT_LT(early.y, 1.f) << "below the racer's head";
    EXPECT_EQ(text->effect, engine::TextEffect::Outline) << "outlined, to read against the sky";
    EXPECT_NEAR(text->color.a, look.effects.perfectTextColor.a, 0.01f);
    StepFrames(60);
    EXPECT_GT(word->Position().y, early.y + 0.5f);
    // 92 frames in all, about 1.5 s, so the fade has to finish well before the object goes at 2 s.
    StepFrames(30);
    EXPECT_LT(text->color.a, 0.05f) << "gone before the effect's object";
}

TEST_F(RaceEffects, TwoQuickPerfectSwitchesShowOneWordNotAPile) {
    GameObject& level = scene->CreateGameObject("Level");
    auto& zone = scene->CreateGameObject("Zone", &level.GetTransform()).AddComponent<PerfectTrigger>();
    UseTrackEffects(level, StandaloneRaceEffects(look.effects));
    GameObject& first =
        engine::Instantiate(zone.perfectFx, *scene, {10.f, 0.f, 0.f}, engine::math::Euler(0.f, 0.f, 0.f));
    // Ten frames in, the first word is still plainly visible, so its later zero cannot come from
    // ordinary fading.
    StepFrames(10);
    auto* firstText = first.GetTransform().Find("PerfectText")->GetGameObject().GetComponent<engine::Text>();
    EXPECT_GT(firstText->color.a, 0.5f);
    GameObject& second =
        engine::Instantiate(zone.perfectFx, *scene, {12.f, 0.f, 0.f}, engine::math::Euler(0.f, 0.f, 0.f));
    StepFrames(2);
    auto* secondText =
        second.GetTransform().Find("PerfectText")->GetGameObject().GetComponent<engine::Text>();
    // Exactly zero within two frames of the second spawn: the older word is cut off, not faded
    // faster.
    EXPECT_EQ(firstText->color.a, 0.f) << "the older word gives way";
    EXPECT_GT(secondText->color.a, 0.5f);
}

// One row of the table; `error` also decides the outcome, as an empty text means that the look
// must be accepted.
struct EffectsCase {
    const char* name;
    const char* effects; // the "effects" object
    const char* error;   // "" when accepted
};

// Each refused row has a single fault, and its message names the path down to the element: `[1]`
// is the second entry of a colour or range. Two pairs mark the borders: a "note" key passes where
// "sparkle" does not, and a lifetime of 2.5 s is refused for a landing but allowed for the
// tornado.
const std::vector<EffectsCase> kEffectsCases = {
    {"some effects, the rest defaults", R"({"smoke": {"count": 3, "color": [1, 0, 0, 1]}, "note": "x"})", ""},
    {"unknown effect", R"({"sparkle": {}})", "look.json: effects.sparkle: unknown field"},
    {"unknown field", R"({"coin": {"colour": [1, 1, 1, 1]}})",
     "look.json: effects.coin.colour: unknown field"},
    {"colour of three", R"({"coin": {"color": [1, 1, 1]}})",
     "look.json: effects.coin.color: must be [red, green, blue, alpha], each from 0 to 1"},
    {"colour above one", R"({"trail": {"color": [1, 2, 1, 1]}})",
     "look.json: effects.trail.color[1]: must be a number from 0 to 1"},
    {"a count in halves", R"({"punch": {"count": 2.5}})",
     "look.json: effects.punch.count: must be a whole number"},
    {"no particles", R"({"punch": {"count": 0}})",
     "look.json: effects.punch.count: must be a number from 1 to 500"},
    {"a range upside down", R"({"splash": {"speed": [5, 3]}})",
     "look.json: effects.splash.speed: the most is below the least"},
    {"a spawned burst outliving its object", R"({"landing": {"lifetime": [0.5, 2.5]}})",
     "look.json: effects.landing.lifetime[1]: must be a number from 0.01 to 1.9"},
    {"a steady stream may live longer", R"({"tornado": {"lifetime": [0.5, 2.5]}})", ""},
    {"an empty word", R"({"perfectText": {"text": ""}})",
     "look.json: effects.perfectText.text: must be a non-empty text"},
};

class EffectsLooks : public ::testing::TestWithParam<EffectsCase> {};

TEST_P(EffectsLooks, TheEffectsOfALookAreReadOrRefusedWithTheirPlace) {
    const EffectsCase& c = GetParam();
    // Everything around the effects is a complete look, so any refusal must come from the row's
    // own text.
    const std::string json =
        std::string(R"({"skins": ["skin_coral"], "animationSets": {"muscle": "m", "fly": "f",
        "sprint": "s", "patin": "p", "swim": "w"}, "body": {"radius": 0.3, "height": 1.6}, "effects": )") +
        c.effects + "}";
    RacerLook look;
    // A marker value: if a refused parse had already written into the look, this entry would be
    // gone.
    look.skins = {"before"};
    std::string error;
    const bool accepted = ParseRacerLook(json, "look.json", look, error);
    EXPECT_EQ(accepted, std::string(c.error).empty()) << error;
    if (!accepted) {
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(look.skins, std::vector<std::string>{"before"}) << "left as it was";
    }
}

TEST(EffectsLook, ReadValuesReplaceOnlyTheirDefaults) {
    const std::string json =
        R"({"skins": ["skin_coral"], "animationSets": {"muscle": "m", "fly": "f", "sprint": "s",
        "patin": "p", "swim": "w"}, "body": {"radius": 0.3, "height": 1.6},
        "effects": {"smoke": {"count": 3, "color": [1, 0, 0, 1], "speed": [2, 4]}, "trail": {"time": 0.8}}})";
    RacerLook look;
    std::string error;
    ASSERT_TRUE(ParseRacerLook(json, "look.json", look, error)) << error;
    // A default-built look is the yardstick for fields the JSON leaves out, so changing a default
    // needs no change here.
    const RaceEffectsLook defaults;
    EXPECT_EQ(look.effects.smoke.count, 3);
    EXPECT_FLOAT_EQ(look.effects.smoke.color.g, 0.f);
    // Ranges are written as [least, most], so [2, 4] must put 4 in max.
    EXPECT_FLOAT_EQ(look.effects.smoke.speed.max, 4.f);
    EXPECT_FLOAT_EQ(look.effects.smoke.lifetime.max, defaults.smoke.lifetime.max);
    EXPECT_FLOAT_EQ(look.effects.trail.time, 0.8f);
    EXPECT_FLOAT_EQ(look.effects.trail.width, defaults.trail.width);
    EXPECT_EQ(look.effects.coin.count, defaults.coin.count);
}

// Googletest takes only letters, digits and underscores in these names, so "a count in halves"
// becomes "a_count_in_halves". Names must also stay unique, so two rows may not differ in
// punctuation alone.
std::string CaseName(const ::testing::TestParamInfo<EffectsCase>& info) {
    std::string name;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(File, EffectsLooks, ::testing::ValuesIn(kEffectsCases), CaseName);

} // namespace
