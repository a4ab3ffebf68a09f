// Track objects on their own, in a bare physics world: the breakable wall's explosion and reset,
// the perfect zone's reaction window and the coin's collection by each racer.
#include "EngineFixture.h"

#include "game/manager/Coin.h"
#include "game/manager/Destructables.h"
#include "game/manager/PerfectTrigger.h"

#include "game/race/Controller.h"
#include "game/race/RacerPresentation.h"

#include "core/data/InfoGamestat.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/sdk/Haptics.h"
#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>

namespace {

using engine::GameObject;
using engine::Vector3;

class TrackObjectsTest : public test::EngineFixture {
protected:
    void SetUp() override {
        test::EngineFixture::SetUp();
        engine::PhysicsWorld::InstallInRuntime();
    }
    void TearDown() override {
        engine::Time::SetFixedDeltaTime(0.02f);
        test::EngineFixture::TearDown();
    }

    // A racer stand-in: a kinematic capsule with the racer's tag and a controller.
    GameObject& MakeRacer(const char* tag, const Vector3& at) {
        GameObject& racer = scene->CreateGameObject(tag);
        racer.SetTag(tag);
        racer.GetTransform().SetPosition(at);
        auto& body = racer.AddComponent<engine::Rigidbody>();
        body.SetIsKinematic(true);
        body.SetUseGravity(false);
        auto& capsule = racer.AddComponent<engine::CapsuleCollider>();
        capsule.SetRadius(0.3f);
        capsule.SetHeight(1.6f);
        capsule.SetCenter({0.f, 0.8f, 0.f});
        racer.AddComponent<Controller>();
        return racer;
    }
};

// ---------------------------------------------------------------------------------------------
// Breakable wall

struct WallParts {
    Destructables* wall = nullptr;
    engine::BoxCollider* detection = nullptr;
    std::vector<engine::Rigidbody*> pieces;
    std::vector<Vector3> poses;
};

WallParts MakeWall(engine::Scene& scene) {
    WallParts parts;
    GameObject& root = scene.CreateGameObject("BreakableWall");
    root.GetTransform().SetPosition({10.f, 0.f, 0.f});
    parts.wall = &root.AddComponent<Destructables>();
    parts.detection = &root.AddComponent<engine::BoxCollider>();
    parts.detection->SetCenter({0.5f, 2.f, 0.f});
    parts.detection->SetSize({1.f, 4.f, 2.f});
    parts.wall->detectionCollider = parts.detection;
    for (int i = 0; i < 4; ++i) {
        GameObject& piece = scene.CreateGameObject("Piece" + std::to_string(i), &root.GetTransform());
        piece.GetTransform().SetLocalPosition({0.5f, 0.5f + static_cast<float>(i), 0.f});
        piece.GetTransform().SetLocalRotation(engine::math::Euler(0.f, 10.f * static_cast<float>(i), 0.f));
        piece.SetLayer(engine::LayerMask::NameToLayer("Obstacles"));
        auto& body = piece.AddComponent<engine::Rigidbody>();
        body.SetUseGravity(false);
        piece.AddComponent<engine::BoxCollider>().SetSize({0.9f, 0.9f, 1.9f});
        parts.pieces.push_back(&body);
        parts.poses.push_back(piece.GetTransform().Position());
    }
    return parts;
}

TEST_F(TrackObjectsTest, WallInitRecordsThePiecesAndMakesThemKinematic) {
    WallParts parts = MakeWall(*scene);
    parts.pieces[2]->GetGameObject().SetActive(false); // an inactive piece is still a piece
    parts.wall->Init();
    ASSERT_EQ(parts.wall->_rigidbodies.size(), 4u);
    ASSERT_EQ(parts.wall->childsInitPos.size(), 4u);
    ASSERT_EQ(parts.wall->childInitRot.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(parts.pieces[i]->IsKinematic());
        EXPECT_EQ(parts.wall->childsInitPos[i], parts.poses[i]);
    }
}

TEST_F(TrackObjectsTest, WallExplodesOnceUntilTheNextReset) {
    WallParts parts = MakeWall(*scene);
    parts.wall->Init();
    parts.wall->Explode(999.f, {9.f, 1.f, 0.f});
    EXPECT_TRUE(parts.wall->alreadyUsed);
    EXPECT_FALSE(parts.detection->Enabled());
    const int shrinking = engine::TweenManager::Instance().ActiveCount();
    EXPECT_EQ(shrinking, 4); // one shrink per piece
    for (engine::Rigidbody* piece : parts.pieces) {
        EXPECT_FALSE(piece->IsKinematic());
        EXPECT_TRUE(piece->UseGravity());
    }
    StepFrames(6);
    const Vector3 velocityAfterFirst = parts.pieces[0]->Velocity();
    EXPECT_GT(velocityAfterFirst.x, 0.f); // blown away from the punch and pushed along the course

    // A second punch before the next new game changes nothing.
    parts.wall->Explode(999.f, {9.f, 1.f, 0.f});
    EXPECT_EQ(engine::TweenManager::Instance().ActiveCount(), shrinking);

    // The pieces shrink away after 0.7 to 1 s, over 0.3 to 6 s, and are then put away.
    StepFrames(60 * 8);
    for (engine::Rigidbody* piece : parts.pieces) {
        EXPECT_FALSE(piece->GetGameObject().ActiveSelf());
        EXPECT_TRUE(piece->IsKinematic());
        EXPECT_FALSE(piece->UseGravity());
    }
}

TEST_F(TrackObjectsTest, WallResetMidExplosionPutsEveryPieceBackWhole) {
    WallParts parts = MakeWall(*scene);
    parts.wall->Init();
    parts.wall->Explode(250.f, {9.f, 1.f, 0.f});
    StepFrames(90); // pieces flying, some shrinking
    {
        engine::ScopedLogCapture log;
        parts.wall->Reset();
        EXPECT_EQ(log->Count("Resettting Wall"), 1);
    }
    auto expectWhole = [&] {
        EXPECT_FALSE(parts.wall->alreadyUsed);
        EXPECT_TRUE(parts.detection->Enabled());
        for (size_t i = 0; i < parts.pieces.size(); ++i) {
            engine::Rigidbody& piece = *parts.pieces[i];
            const engine::Transform& t = piece.GetTransform();
            EXPECT_TRUE(piece.GetGameObject().ActiveSelf());
            EXPECT_EQ(t.LocalScale(), Vector3(1.f));
            EXPECT_NEAR(glm::distance(t.Position(), parts.poses[i]), 0.f, 1e-5f);
            EXPECT_NEAR(engine::math::Angle(t.Rotation(), parts.wall->childInitRot[i]), 0.f, 1e-3f);
            EXPECT_TRUE(piece.IsKinematic());
            EXPECT_FALSE(piece.UseGravity());
        }
    };
    expectWhole();
    // The shrink tweens were ended without their callbacks: nothing hides the pieces later.
    EXPECT_EQ(engine::TweenManager::Instance().ActiveCount(), 0);
    StepFrames(60 * 8);
    expectWhole();

    // And it can be blown up again.
    parts.wall->Explode(250.f, {9.f, 1.f, 0.f});
    EXPECT_TRUE(parts.wall->alreadyUsed);
    EXPECT_EQ(engine::TweenManager::Instance().ActiveCount(), 4);
}

// ---------------------------------------------------------------------------------------------
// Perfect zone

struct ZoneCase {
    const char* name;
    float fixedStep;    // seconds per physics step
    int stepsInside;    // physics steps the player stays inside after entering, before switching
    CharacterType form; // the switch
    bool perfect;
};

class PerfectZoneTest : public TrackObjectsTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(PerfectZoneTest, OnlyTheWantedFormWithinTheWindowIsPerfect) {
    const ZoneCase& c = GetParam();
    engine::Time::SetFixedDeltaTime(c.fixedStep);
    GameObject& zoneObject = scene->CreateGameObject("PerfectZone");
    zoneObject.GetTransform().SetPosition({0.f, 1.f, 0.f});
    auto& box = zoneObject.AddComponent<engine::BoxCollider>();
    box.SetSize({4.f, 3.f, 3.f});
    box.SetIsTrigger(true);
    auto& zone = zoneObject.AddComponent<PerfectTrigger>();
    zone.wantedType = CharacterType::swim;
    zone.Init();

    GameObject& player = MakeRacer("Player", {0.f, 0.f, 0.f});
    auto& controller = *player.GetComponent<Controller>();
    // Frames of one physics step each: the first step is the racer's entry, every later step it
    // stays adds the step's duration.
    engine::HeadlessDriver stepper(c.fixedStep);
    stepper.Step(1 + c.stepsInside);
    EXPECT_NEAR(zone.timer, static_cast<float>(c.stepsInside) * c.fixedStep, 1e-5f);
    ASSERT_TRUE(zone.alreadyUsed);
    ASSERT_EQ(controller.CurrentPerfectTrigger, &zone);
    EXPECT_EQ(zone.onSwitchPerfect(c.form, &controller), c.perfect) << c.name << " timer " << zone.timer;
}

INSTANTIATE_TEST_SUITE_P(
    Window, PerfectZoneTest,
    ::testing::Values(ZoneCase{"0.5 s in, wanted form", 0.02f, 25, CharacterType::swim, true},
                      ZoneCase{"0.5 s in by 0.01 s steps", 0.01f, 50, CharacterType::swim, true},
                      ZoneCase{"0.51 s in", 0.01f, 51, CharacterType::swim, false},
                      ZoneCase{"at once, wrong form", 0.02f, 0, CharacterType::fly, false}),
    [](const ::testing::TestParamInfo<ZoneCase>& param) { return "Case" + std::to_string(param.index); });

TEST_F(TrackObjectsTest, ZoneIsArmedOnceByThePlayerOnlyAndShowsTheWantedIcons) {
    GameObject& zoneObject = scene->CreateGameObject("PerfectZone");
    zoneObject.GetTransform().SetPosition({0.f, 1.f, 0.f});
    auto& box = zoneObject.AddComponent<engine::BoxCollider>();
    box.SetSize({4.f, 3.f, 3.f});
    box.SetIsTrigger(true);
    auto& zone = zoneObject.AddComponent<PerfectTrigger>();
    zone.wantedType = CharacterType::fly;
    for (int i = 0; i < kCharacterTypeCount; ++i) {
        zone.iconesLeft.push_back(&scene->CreateGameObject("L", &zoneObject.GetTransform()).GetTransform());
        zone.iconesRight.push_back(&scene->CreateGameObject("R", &zoneObject.GetTransform()).GetTransform());
    }
    zone.Init();
    for (int i = 0; i < kCharacterTypeCount; ++i) {
        const bool wanted = i == static_cast<int>(CharacterType::fly);
        EXPECT_EQ(zone.iconesLeft[static_cast<size_t>(i)]->GetGameObject().ActiveSelf(), wanted);
        EXPECT_EQ(zone.iconesRight[static_cast<size_t>(i)]->GetGameObject().ActiveSelf(), wanted);
    }

    GameObject& rival = MakeRacer("Ai", {0.f, 0.f, 0.f});
    StepFrames(3);
    EXPECT_FALSE(zone.alreadyUsed);
    EXPECT_EQ(zone.timer, 0.f);
    EXPECT_EQ(rival.GetComponent<Controller>()->CurrentPerfectTrigger, nullptr);

    GameObject& player = MakeRacer("Player", {0.f, 0.f, 0.f});
    StepFrames(3);
    auto& controller = *player.GetComponent<Controller>();
    EXPECT_TRUE(zone.alreadyUsed);
    EXPECT_EQ(controller.CurrentPerfectTrigger, &zone);
    // Leaving and entering again does not arm it again.
    controller.CurrentPerfectTrigger = nullptr;
    player.GetTransform().SetPosition({20.f, 0.f, 0.f});
    StepFrames(3);
    player.GetTransform().SetPosition({0.f, 0.f, 0.f});
    StepFrames(3);
    EXPECT_EQ(controller.CurrentPerfectTrigger, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Coin

class CoinTest : public TrackObjectsTest {
protected:
    // What paying a coin logs when no game (and so no statistics catalogue) is running.
    static constexpr const char* kPayment = "no data catalogue: HardCurrency";

    Coin& MakeCoin(const Vector3& at) {
        GameObject& object = scene->CreateGameObject("Coin");
        object.GetTransform().SetPosition(at);
        auto& coin = object.AddComponent<Coin>();
        auto& sphere = object.AddComponent<engine::SphereCollider>();
        sphere.SetIsTrigger(true);
        coin.collider = &sphere;
        coin.renderer = &object.AddComponent<RacerRenderer>();
        coin.speed = 90.f;
        coin.Init();
        return coin;
    }
    int Impacts() {
        return static_cast<engine::sdk::DesktopHaptics&>(engine::sdk::GetHaptics()).LightImpacts();
    }
};

TEST_F(CoinTest, RivalTakesTheCoinAwayWithoutPayingAndResetBringsItBack) {
    Coin& coin = MakeCoin({5.f, 1.f, 0.f});
    const int impacts = Impacts();
    engine::ScopedLogCapture log;
    GameObject& rival = MakeRacer("Ai", {5.f, 0.5f, 0.f});
    StepFrames(12);
    // Without a game the payment would reach for the missing catalogue: the rival makes none.
    EXPECT_EQ(log->Count(kPayment), 0);
    EXPECT_TRUE(coin.IsTaken());
    EXPECT_FALSE(coin.renderer->Enabled());
    EXPECT_FALSE(coin.collider->Enabled());
    EXPECT_NEAR(coin.GetTransform().Position().y, 2.f, 1e-5f); // rose by one unit
    EXPECT_EQ(Impacts(), impacts);

    rival.SetActive(false);
    coin.Reset();
    EXPECT_FALSE(coin.IsTaken());
    EXPECT_TRUE(coin.renderer->Enabled());
    EXPECT_TRUE(coin.collider->Enabled());
    EXPECT_EQ(coin.GetTransform().Position(), coin.startPos);
}

TEST_F(CoinTest, PlayerTakesItOnceWithAHapticAndOthersDoNothing) {
    Coin& coin = MakeCoin({5.f, 1.f, 0.f});
    MakeRacer("Untagged", {5.f, 0.5f, 0.f});
    StepFrames(6);
    EXPECT_FALSE(coin.IsTaken());
    const int impacts = Impacts();
    engine::ScopedLogCapture log;
    MakeRacer("Player", {5.f, 0.5f, 0.f});
    MakeRacer("Player", {5.f, 0.6f, 0.f}); // a second collider of the same step takes nothing more
    StepFrames(12);
    EXPECT_TRUE(coin.IsTaken());
    EXPECT_EQ(Impacts(), impacts + 1);
    EXPECT_EQ(log->Count(kPayment), 1); // one unit of hard currency, reaching for the (missing) catalogue
}

TEST_F(CoinTest, SpinsAboutItsOwnXAxis) {
    Coin& coin = MakeCoin({5.f, 10.f, 0.f});
    StepFrames(60);
    const Vector3 up = coin.GetTransform().Up();
    // 90 degrees a second for one second about x: up turns onto +z or -z, x stays.
    EXPECT_NEAR(std::fabs(up.z), 1.f, 1e-3f);
    EXPECT_NEAR(coin.GetTransform().Right().x, 1.f, 1e-4f);

    // A new speed turns it by its own steps from the next frame: back the other way, up again.
    coin.speed = -90.f;
    StepFrames(60);
    EXPECT_NEAR(coin.GetTransform().Up().y, 1.f, 1e-3f);
}

} // namespace
