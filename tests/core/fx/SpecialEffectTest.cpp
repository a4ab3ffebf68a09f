/*
 * The tests follow pooled effects from request to return. SetEffectRow fills a pool from a
 * template; MakeNewEffect takes a free element, moves it under the effects' root and starts it. A
 * use ends in one of three ways: by itself, on a pool update that finds its particles and sound
 * done; by its stop and return times; or by an explicit request. It then goes back under its pool,
 * inactive and ready for another use. Most tests use a small probe effect with adjustable
 * behaviour; the last group runs the framework's own templates.
 */
#include "FxFixture.h"

#include "core/things/EffectTemplates.h"
#include "core/things/EffectText2D.h"
#include "core/things/EffectText3D.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/UiLayout.h"

#include <cmath>

using namespace engine;

namespace {

// Tests fill this by position, so the order of the fields matters: {true, 0.3f, SoundRef::None,
// false} is a looping effect with particles of 0.3 s, no sound and no automatic end.
struct ProbeLook {
    bool looping = false;  // emits until stopped; otherwise one burst
    float lifetime = 0.5f; // of each particle
    SoundRef sound = SoundRef::None;
    bool autoDestroy = true;
    // A negative time means that the effect has no default of its own.
    float stopSecs = -1.f;
    float destroySecs = -1.f;
};

// An effect of one particle system below it.
Template ProbeEffect(ProbeLook look) {
    // The look is captured by value because the template is stored in the row and outlives this
    // call; a reference would dangle.
    return [look](Scene& scene, Transform* parent) -> GameObject& {
        GameObject& root = scene.CreateGameObject("Probe", parent);
        GameObject& child = scene.CreateGameObject("Particles", &root.GetTransform());
        auto& ps = child.AddComponent<ParticleSystem>();
        // The particles must wait for the effect to start them, not begin as soon as the pool
        // makes the object.
        ps.main.playOnAwake = false;
        ps.main.loop = look.looping;
        ps.main.duration = 0.2f;
        ps.main.startLifetime = look.lifetime;
        // Without looping the rate is 0, so the burst of five at time 0 is all there is, and the
        // system can die out.
        ps.emission.rateOverTime = look.looping ? 20.f : 0.f;
        ps.emission.bursts = {{0.f, 5}};
        auto& fx = root.AddComponent<SpecialEffect>();
        // The pointer is set for each built object, so every pooled effect drives its own
        // particles and not those of another element.
        fx.particlesNow = {&ps};
        fx.sound1 = SoundSettings(look.sound);
        fx.isAutoDestroy = look.autoDestroy;
        fx.timeToStopSecs = look.stopSecs;
        fx.timeToDestroySec = look.destroySecs;
        return root;
    };
}

class Effects : public fxtest::FxFixture {
protected:
    // The pool's list of inactive elements is the measure of a finished return; tests use it
    // together with the effect's own flags.
    static bool InPool(const SpecialEffect& fx) {
        const std::vector<BaseThing*> free = fx.Pool()->InactiveElements();
        return std::find(free.begin(), free.end(), &fx) != free.end();
    }
    // The defaults of -1 leave both times to the effect itself.
    SpecialEffect* Make(EffectType type, float stop = -1.f, float destroy = -1.f, bool withSound = false) {
        return effectManager->MakeNewEffect(type, {1.f, 2.f, 3.f}, Quaternion(1.f, 0.f, 0.f, 0.f), withSound,
                                            stop, destroy);
    }
    static ParticleSystem& Particles(SpecialEffect& fx) { return *fx.particlesNow.front(); }
};

TEST_F(Effects, ATypeWithoutAPoolGivesNoneWithAnError) {
    ScopedLogCapture log;
    // The fixture gives each row nbPooled 0 and no pool, which is where the x0 in the message
    // comes from.
    EXPECT_EQ(Make(EffectType::Blink), nullptr);
    EXPECT_EQ(log->Count(LogLevel::Error,
                         "[SpecialEffectManager] MakeNewEffect iVFX: [iVFX] Core_Blink(x0) no pool!"),
              1);
}

TEST_F(Effects, AnExhaustedPoolRefusesTheExtraRequestAndNeverGrows) {
    SpecialEffectInfos& row = SetEffectRow(EffectType::GetCoin, 2, ProbeEffect({}));
    EXPECT_EQ(row.pool->GetGameObject().Name(), "Pool_Core_GetCoin");
    EXPECT_EQ(&row.pool->GetTransform().Parent()->GetGameObject(),
              &effectManager->objAllFXPools->GetGameObject());
    ScopedLogCapture log;
    SpecialEffect* a = Make(EffectType::GetCoin);
    SpecialEffect* b = Make(EffectType::GetCoin);
    // Two elements are out and none is free, so the third request gets null instead of a new or a
    // recycled effect.
    SpecialEffect* c = Make(EffectType::GetCoin);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(c, nullptr);
    // The manager remembers the last effect it handed out; the refused request does not overwrite
    // it with null.
    EXPECT_EQ(effectManager->effect, b);
    EXPECT_EQ(
        log->Count(
            LogLevel::Error,
            "[SpecialEffectManager] MakeNewEffect iVFX: [iVFX] Core_GetCoin(x2) not enough pooled objects!"),
        1);
    EXPECT_EQ(static_cast<int>(row.pool->Elements().size()), 2);
    EXPECT_EQ(a->GetGameObject().Name(), "Core_GetCoin_0");
    // Placed under the effects' root, at the pose asked for.
    EXPECT_EQ(a->GetTransform().Parent(), catalogue->rootSpecialEffects);
    EXPECT_EQ(a->GetTransform().Position(), Vector3(1.f, 2.f, 3.f));
}

TEST_F(Effects, AnAutoEndingUseReturnsOnTheFirstUpdateAfterParticlesAndSoundAreDone) {
    SetSoundRow(SoundRef::Core_Failure, {{"lose", 1.f}}); // 0.7 s, longer than the particles
    SetEffectRow(EffectType::Death, 1, ProbeEffect({false, 0.3f, SoundRef::Core_Failure}));
    SpecialEffect* fx = Make(EffectType::Death, -1.f, -1.f, true);
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->UseAutoDestroy());
    AudioSource* voice = fx->sound1.audio1.Get();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetTransform().Parent(), &fx->GetTransform());

    // What the pool's update will find, recorded just before it runs.
    bool busyBefore = true;
    bool particlesEndedFirst = false;
    int returnedAtFrame = -1;
    int frame = 0;
    // The hook runs in the same Update as the pool update and just before it. It therefore sees
    // exactly the state that decides whether the effect returns, which a check after the frame
    // could not recover.
    driver->beforeUpdate = [&] {
        ++frame;
        if (returnedAtFrame >= 0) {
            return;
        }
        const bool particles = Particles(*fx).IsAlive(true);
        const bool playing = voice->IsPlaying();
        // Once set, this stays true: one frame with dead particles and a playing sound is enough
        // to show that the sound alone held the effect.
        particlesEndedFirst = particlesEndedFirst || (!particles && playing);
        busyBefore = particles || playing;
    };
    // The limit of 120 frames, two seconds, turns an effect that never returns into a failed
    // assertion below instead of an endless loop.
    for (int i = 0; i < 120 && returnedAtFrame < 0; ++i) {
        StepFrames(1);
        if (fx->IsReadyToRestart()) {
            returnedAtFrame = frame;
            EXPECT_FALSE(busyBefore); // both were done when the update that returned it ran
        } else if (frame > 1) {
            EXPECT_TRUE(busyBefore) << "frame " << frame; // it waited only while something ran
        }
    }
    ASSERT_GE(returnedAtFrame, 0);
    EXPECT_TRUE(particlesEndedFirst); // the sound held it after its particles died
    // The sound's 0.7 s is 42 frames; the tolerance of 0.05 s allows three frames either way.
    EXPECT_NEAR(returnedAtFrame / 60.f, 0.7f, 0.05f);
    EXPECT_TRUE(InPool(*fx));
    EXPECT_FALSE(fx->GetGameObject().ActiveSelf());
    EXPECT_FALSE(fx->IsAlive);
}

TEST_F(Effects, TimedUseStopsEmittingThenReturnsAfterItsTimesOfGameTime) {
    SetEffectRow(EffectType::WindUp, 1, ProbeEffect({true, 0.3f}));
    SpecialEffect* fx = Make(EffectType::WindUp, 2.f, 3.f);
    ASSERT_NE(fx, nullptr);
    // The probe allows an automatic end, but this looping use with given times does not take it.
    EXPECT_FALSE(fx->UseAutoDestroy());
    EXPECT_FLOAT_EQ(fx->TimeStop(), 2.f);
    Seconds(1.9f);
    EXPECT_TRUE(Particles(*fx).IsEmitting());
    // The flag is true while the stop is pending and is cleared once the stop has happened.
    EXPECT_TRUE(fx->isWantedStop);
    Seconds(0.2f);
    EXPECT_FALSE(Particles(*fx).IsEmitting());
    EXPECT_FALSE(fx->isWantedStop);
    // Both times count from the start of the use. The return is due at 3 s, not 3 s after the
    // stop: the effect is still out at 2.9 s and back at 3.1 s.
    Seconds(0.8f); // 2.9 s
    EXPECT_FALSE(InPool(*fx));
    EXPECT_TRUE(fx->isWantedDestroy);
    Seconds(0.2f);
    EXPECT_TRUE(InPool(*fx));
    EXPECT_TRUE(fx->IsReadyToRestart());
    EXPECT_EQ(fx->GetTransform().Parent(), fx->TsfmParentInit()); // back under its pool
}

TEST_F(Effects, AUseThatCannotEndByItselfWithoutTimesStopsAtOnceAndStaysOut) {
    // Looping particles, no automatic end and no times from either side: nothing could ever finish
    // this use.
    SetEffectRow(EffectType::EnterFever, 1, ProbeEffect({true, 0.3f, SoundRef::None, false}));
    ScopedLogCapture log;
    SpecialEffect* fx = Make(EffectType::EnterFever);
    ASSERT_NE(fx, nullptr);
    // The path in the message runs from the effect up to its parent.
    EXPECT_EQ(log->Count(LogLevel::Error,
                         "[SpecialEffect] Init not auto destroy but no time to stop! [GFX] name: "
                         "Core_EnterFever_0 path: Core_EnterFever_0/SpecialEffects"),
              1);
    EXPECT_FALSE(Particles(*fx).IsEmitting());
    // Stopping the particles does not return the effect: it stays out, and its pool is one element
    // short, until someone asks for its end.
    Seconds(5.f);
    EXPECT_FALSE(InPool(*fx));
    EXPECT_TRUE(fx->IsAlive);
    // The caller ends it.
    fx->AskDestroy(0.f);
    EXPECT_TRUE(InPool(*fx));
}

TEST_F(Effects, TheEffectsDefaultTimesServeWhenTheCallerGivesNone) {
    SetEffectRow(EffectType::TouchAStar, 1, ProbeEffect({true, 0.2f, SoundRef::None, false, 0.5f, 1.f}));
    // With no times from the caller, the effect's own 0.5 s and 1 s apply: it has stopped at 0.6 s
    // and is back at 1.1 s.
    SpecialEffect* fx = Make(EffectType::TouchAStar);
    Seconds(0.6f);
    EXPECT_FALSE(Particles(*fx).IsEmitting());
    EXPECT_FALSE(InPool(*fx));
    Seconds(0.5f);
    EXPECT_TRUE(InPool(*fx));
}

TEST_F(Effects, ANewUseCancelsTheTimedEndsOfTheLastOne) {
    SetEffectRow(EffectType::Blink, 1, ProbeEffect({true, 0.2f, SoundRef::None, false}));
    SpecialEffect* fx = Make(EffectType::Blink, 0.5f, 1.f);
    Seconds(0.25f);
    // The restart comes at 0.25 s, before the first use's stop at 0.5 s and return at 1 s. Both
    // must be dropped, or they would cut the new use short.
    fx->Restart({0.f, 0.f, 0.f}, Quaternion(1.f, 0.f, 0.f, 0.f), false, 2.f, 3.f);
    Seconds(1.f); // past the first use's stop and return
    EXPECT_TRUE(Particles(*fx).IsEmitting());
    EXPECT_FALSE(InPool(*fx));
    // Now 3.1 s after the restart, just past the new return time of 3 s.
    Seconds(2.1f);
    EXPECT_TRUE(InPool(*fx));
}

TEST_F(Effects, ARequestMadeWhileInactiveWaitsForTheObjectToBeEnabled) {
    SetEffectRow(EffectType::Blink, 1, ProbeEffect({true, 0.2f, SoundRef::None, false}));
    SpecialEffect* fx = Make(EffectType::Blink, 5.f, 5.f);
    GameObject& holder = scene->CreateGameObject("Holder");
    // Anchoring makes the effect a child of the holder, so switching the holder off makes the
    // effect inactive as well.
    fx->AnchorToTsfm(holder.GetTransform(), false);
    EXPECT_EQ(fx->GetTransform().LocalPosition(), Vector3(0.f));
    holder.SetActive(false); // its routines stop with it
    fx->AskDestroy(0.1f);
    // Longer than both the 0.1 s asked for and the effect's own 5 s, so neither timer ran while
    // the object was inactive.
    Seconds(6.f);
    EXPECT_FALSE(InPool(*fx));
    EXPECT_TRUE(fx->isWantedDestroy);
    // Enabling carries out the waiting request inside SetActive; no frame is stepped before the
    // check.
    holder.SetActive(true);
    EXPECT_TRUE(InPool(*fx));
    // The effect leaves the holder on its return; otherwise it would be switched off or destroyed
    // together with it later.
    EXPECT_EQ(fx->GetTransform().Parent(), fx->TsfmParentInit());
}

TEST_F(Effects, ANewGameTakesEveryEffectBack) {
    SetEffectRow(EffectType::Blink, 2, ProbeEffect({true, 0.2f, SoundRef::None, false}));
    SpecialEffect* a = Make(EffectType::Blink, 10.f, 10.f);
    SpecialEffect* b = Make(EffectType::Blink, 10.f, 10.f);
    // Both effects are far from their 10 s, so it is the reset that brings them back.
    catalogue->Reset();
    EXPECT_TRUE(InPool(*a));
    EXPECT_TRUE(InPool(*b));
    // A later use is whole: the stale return of the last one does not end it.
    SpecialEffect* again = Make(EffectType::Blink, 2.f, 3.f);
    ASSERT_NE(again, nullptr);
    Seconds(1.f);
    EXPECT_FALSE(InPool(*again));
    EXPECT_TRUE(Particles(*again).IsEmitting());
}

TEST_F(Effects, AFollowingEffectTracksItsTransformUntilItGoesAway) {
    SetEffectRow(EffectType::Blink, 1, ProbeEffect({true, 0.2f, SoundRef::None, false}));
    SpecialEffect* fx = Make(EffectType::Blink, 5.f, 5.f);
    GameObject& target = scene->CreateGameObject("Target");
    fx->FollowTsfmNoAnchor(&target.GetTransform());
    target.GetTransform().SetPosition({4.f, 5.f, 6.f});
    StepFrames(1);
    EXPECT_EQ(fx->GetTransform().Position(), Vector3(4.f, 5.f, 6.f));
    // Following copies the position and leaves the parent alone, so destroying the target does not
    // destroy the effect with it.
    EXPECT_NE(fx->GetTransform().Parent(), &target.GetTransform());
    Destroy(target);
    StepFrames(2); // no longer followed, and nothing read from the freed transform
    EXPECT_EQ(fx->GetTransform().Position(), Vector3(4.f, 5.f, 6.f));
}

TEST_F(Effects, TheParticleHelpers) {
    // A lifetime of 5 s keeps the particles alive for the whole test, so the counts below are
    // stable.
    SetEffectRow(EffectType::Blink, 1, ProbeEffect({true, 5.f, SoundRef::None, false}));
    SpecialEffect* fx = Make(EffectType::Blink, 5.f, 5.f);
    ParticleSystem& ps = Particles(*fx);
    // The effect already emitted when it was made; clearing lets the count start from zero.
    ps.Clear();
    fx->SetParticlePosition({{1.f, 0.f, 0.f}, {2.f, 0.f, 0.f}, {3.f, 0.f, 0.f}});
    ASSERT_EQ(ps.ParticleCount(), 3);
    EXPECT_EQ(ps.LiveParticles()[2].position, Vector3(3.f, 0.f, 0.f));
    // Fewer points than live particles: those there are are placed, the gap reported.
    ScopedLogCapture log;
    fx->SetParticlePosition({{9.f, 0.f, 0.f}});
    // A call emits one particle for each point before placing them: 0 + 3 = 3 above and 3 + 1 = 4
    // here. The single point goes to the first particle, and the other three keep their places.
    EXPECT_EQ(ps.ParticleCount(), 4);
    EXPECT_EQ(ps.LiveParticles()[0].position, Vector3(9.f, 0.f, 0.f));
    EXPECT_EQ(log->Count(LogLevel::Error, "[SpecialEffect] SetParticlePosition with 1 positions for 4 live"),
              1);

    fx->SetParticleStartColor({1.f, 0.f, 0.f, 1.f});
    EXPECT_EQ(ps.main.startColor, Color(1.f, 0.f, 0.f, 1.f));
    EXPECT_FALSE(fx->hasWorldParticle());
    EXPECT_EQ(fx->PartSystem(), &ps);
    // PartSystem answers only when there is exactly one system; a second entry, even the same one
    // again, makes it give null and log an error.
    fx->particlesNow.push_back(&ps);
    EXPECT_EQ(fx->PartSystem(), nullptr);
    EXPECT_EQ(log->Count(LogLevel::Error, "[SpecialEffect] PartSystem but no particles!"), 1);
}

TEST_F(Effects, MaterialsAndDecalsTakeTheirColours) {
    SetEffectRow(EffectType::Blink, 1, ProbeEffect({true, 0.2f, SoundRef::None, false}));
    SpecialEffect* fx = Make(EffectType::Blink, 5.f, 5.f);
    GameObject& mesh = scene->CreateGameObject("Mesh", &fx->GetTransform());
    auto& renderer = mesh.AddComponent<MeshRenderer>();
    auto shared = Material::Create("shared", Color::White());
    // Two materials on the renderer provoke the warning; the colour is still set on the first.
    renderer.SetSharedMaterials({shared, Material::Create("second", Color::White())});
    fx->allMeshRenderers = {&renderer};
    ScopedLogCapture log;
    fx->setMaterialColor("_TintColor", {0.f, 1.f, 0.f, 1.f});
    EXPECT_EQ(renderer.GetMaterial().GetColor("_TintColor"), Color(0.f, 1.f, 0.f, 1.f));
    // Colouring the shared material would tint every object that uses it.
    EXPECT_FALSE(shared->HasColor("_TintColor")); // the renderer's own instance took it
    EXPECT_EQ(
        log->Count("[SpecialEffect] WARNING setMaterialColor but mesh: Mesh/Core_Blink_0/SpecialEffects has "
                   "multiple materials?"),
        1);
}

// --- The framework's templates -----------------------------------------------------------------

class Templates : public Effects {};

TEST_F(Templates, EveryNamedTemplateBuildsAnEffectAndAnUnknownNameNone) {
    for (const std::string& name : EffectTemplateNames()) {
        SCOPED_TRACE(name);
        const Template t = EffectTemplateNamed(name);
        ASSERT_TRUE(t);
        // The template is called directly with no parent, so this checks the build alone, without
        // a pool or a running use.
        GameObject& built = t(*scene, nullptr);
        EXPECT_EQ(built.Name(), name);
        ASSERT_NE(built.GetComponent<SpecialEffect>(), nullptr);
    }
    EXPECT_FALSE(EffectTemplateNamed("NoSuchEffect"));
}

TEST_F(Templates, ABurstPlaysItsSoundAndEndsByItself) {
    SetSoundRow(SoundRef::Core_GatherRuby1, {{"coin", 1.f}});
    SetEffectRow(EffectType::GetCoin, 1, EffectTemplateNamed("GetCoin"));
    SpecialEffect* fx = Make(EffectType::GetCoin, -1.f, -1.f, true);
    ASSERT_NE(fx, nullptr);
    ASSERT_EQ(Played().size(), 1u);
    EXPECT_EQ(Played()[0].clip, "coin");
    Seconds(2.f);
    EXPECT_TRUE(InPool(*fx));
}

TEST_F(Templates, AShortFlyingText3DLivesItsTimeAboveItsPointAndKeepsItsRotation) {
    SetEffectRow(EffectType::FlyingText3D, 2, EffectTemplateNamed("FlyingText3D"));
    // The camera is turned 40 degrees and the text 90, so a text that wrongly faced the camera
    // would fail the rotation check.
    cameraObject->GetTransform().SetRotation(math::Euler(0.f, 40.f, 0.f));
    const Quaternion rotation = math::Euler(0.f, 90.f, 0.f);
    const Vector3 at(2.f, 1.f, 5.f);
    auto* text = dynamic_cast<EffectText3D*>(effectManager->MakeNewEffectAndSetup(
        EffectType::FlyingText3D, at, rotation, "+10", Color::White(), false));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->txt3DFlying->text, "+10");
    EXPECT_FALSE(text->IsBillboard());
    StepFrames(1);
    EXPECT_NEAR(glm::distance(text->GetTransform().Position(), at + Vector3(0.f, 0.5f, 0.f)), 0.f, 0.01f);
    // Two quaternions of opposite sign are the same rotation, so the absolute value of their dot
    // product is compared with 1.
    EXPECT_GT(std::fabs(glm::dot(text->GetTransform().Rotation(), rotation)), 1.f - 1e-5f);
    Seconds(1.f);
    EXPECT_GT(text->GetTransform().Position().y, at.y + 0.5f + 0.3f); // it rose
    EXPECT_LT(text->txt3DFlying->color.a, 1.f);                       // and fades
    Seconds(0.32f);                                                   // 1.35 s
    EXPECT_FALSE(InPool(*text));
    Seconds(0.1f);
    EXPECT_TRUE(InPool(*text));

    // With jitter: within 0.1 of the same start.
    for (int i = 0; i < 10; ++i) {
        SpecialEffect* jittered = effectManager->MakeNewEffectAndSetup(EffectType::FlyingText3D, at, rotation,
                                                                       "+1", Color::White(), true);
        ASSERT_NE(jittered, nullptr);
        EXPECT_LE(glm::distance(jittered->PosInitUse(), at), 0.1f + 1e-5f);
        // Returning each text at once lets a pool of two serve ten requests; otherwise the third
        // would get null.
        jittered->DestroyFinal();
    }
}

TEST_F(Templates, AFlyingText2DSitsAtTheCameraPointOfItsAnchor) {
    SetEffectRow(EffectType::FlyingTextScoreSmall, 1, EffectTemplateNamed("FlyingTextScoreSmall"));
    const Vector3 at(0.f, 0.f, 10.f); // straight ahead of the camera: the centre of the screen
    auto* text = dynamic_cast<EffectText2D*>(Make(EffectType::FlyingTextScoreSmall));
    ASSERT_NE(text, nullptr);
    // This text lives under the canvas and not under the root for effects in the world, since it
    // is placed in screen space.
    EXPECT_EQ(&text->GetTransform().Parent()->GetGameObject(), &uiCanvas->GetGameObject());
    // Make put the effect at its own fixed point, so it is restarted at the point under test
    // before the setup reads it.
    text->Restart(at, Quaternion(1.f, 0.f, 0.f, 0.f), false, -1.f, -1.f);
    // With this at 0 the text is expected exactly at its anchor's screen point, which for the 1000
    // x 1000 screen is (500, 500).
    text->fUpDown = 0.f;
    text->SetupFlyFromSky("+5", Color::White(), false);
    EXPECT_EQ(text->txtFlying->text, "+5");
    auto* rect = text->GetGameObject().GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    const Rect onScreen = RectTransformUtility::ScreenRect(*rect);
    EXPECT_NEAR(onScreen.Center().x, 500.f, 1.f);
    EXPECT_NEAR(onScreen.Center().y, 500.f, 1.f);
    // No frame has been stepped since the restart, so the whole 1.45 s belongs to this use.
    Seconds(1.45f);
    EXPECT_TRUE(InPool(*text));
}

} // namespace
