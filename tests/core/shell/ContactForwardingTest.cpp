/*
 * Drives a kinematic body into a trigger box and checks what reaches the test game through the
 * box's ColliderLink. The test game manager records enter and stay contacts together with the base
 * class's answer, act or ignore, and the tests read that list. A parameterized suite checks when
 * the base class also logs the contact, and a plain test checks that contacts are ignored behind
 * the end screen. The Game scene has to be loaded before the pair is built, because the pair is
 * created inside it.
 */
#include "GameCycleFixture.h"

#include "core/ColliderLink.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace shelltest;

namespace {

// A trigger volume with a contact link on layer `triggerLayer`, and a kinematic body on layer
// `bodyLayer` that the test moves through it.
class ContactForwarding : public GameCycleFixture {
protected:
    void SetUp() override {
        GameCycleFixture::SetUp();
        // The returned id is kept because TearDown needs it to take the physics hook out of the
        // runtime again, before the base fixture resets the world.
        hook = engine::PhysicsWorld::InstallInRuntime();
    }
    void TearDown() override {
        engine::Runtime::Instance().RemoveHook(hook);
        GameCycleFixture::TearDown();
    }
    void BuildPair(int triggerLayer, int bodyLayer) {
        engine::Scene& s = *engine::SceneManager::GetSceneByName("Game");
        engine::GameObject& zone = s.CreateGameObject("Zone");
        zone.SetLayer(triggerLayer);
        auto& box = zone.AddComponent<engine::BoxCollider>();
        box.SetIsTrigger(true);
        link = &zone.AddComponent<ColliderLink>();
        link->colliderLinked = &box;

        body = &s.CreateGameObject("Racer");
        body->SetLayer(bodyLayer);
        // Starting at x = -5 keeps the body away from the zone at the origin, so contact begins in
        // MoveIntoZone and not while the pair is being built.
        body->GetTransform().SetPosition({-5.f, 0.f, 0.f});
        body->AddComponent<engine::SphereCollider>();
        body->AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    }
    void MoveIntoZone() {
        body->GetTransform().SetPosition({0.f, 0.f, 0.f});
        StepFrames(2);
    }

    int hook = 0;
    ColliderLink* link = nullptr;
    engine::GameObject* body = nullptr;
};

} // namespace

struct DebugCase {
    int debugLayer, triggerLayer, bodyLayer;
    bool release, logged;
};

class ContactLogging : public ContactForwarding, public testing::WithParamInterface<DebugCase> {};

TEST_P(ContactLogging, OnlyContactsTouchingTheDebuggedLayerAreLoggedOutsideRelease) {
    const DebugCase& c = GetParam();
    engine::SceneManager::LoadSceneNow(1, engine::LoadSceneMode::Additive);
    // The scene is built by now, so the options exist, and they are set before the start-up frames
    // run.
    game.parts.data->templateOptions->layerColTriggerInfos = c.debugLayer;
    game.parts.data->templateOptions->isRelease = c.release;
    ASSERT_TRUE(driver.RunUntil([this] { return game.Core().HasGameLoaded(); }, 120));
    ClickPlay();
    BuildPair(c.triggerLayer, c.bodyLayer);
    // One frame passes with the body still outside, and log capture starts after it, so the count
    // covers the move alone.
    StepFrames(1);
    engine::ScopedLogCapture logs;
    MoveIntoZone();
    ASSERT_FALSE(game.specific->contacts.empty());
    EXPECT_EQ(game.specific->contacts.front(), "enter act"); // the game runs: act on it
    EXPECT_EQ(logs->Count("[BaseGameManager] OnFinalTriggerEnter \n->ColLinkTrigger_: Zone (" +
                          std::to_string(c.triggerLayer) + ") at: /Zone\n->Other:Racer (" +
                          std::to_string(c.bodyLayer) + ") at: /Racer"),
              c.logged ? 1 : 0);
}

// Layer 9 is debugged in the first two rows and matches the body, then the trigger. The next three
// rows match neither side: 9 against 8 and 8, 0 against 8 and 8, -1 against 9 and 9. The last row
// repeats the first with isRelease set, which silences the log.
INSTANTIATE_TEST_SUITE_P(Layers, ContactLogging,
                         testing::Values(DebugCase{9, 8, 9, false, true}, DebugCase{9, 9, 8, false, true},
                                         DebugCase{9, 8, 8, false, false}, DebugCase{0, 8, 8, false, false},
                                         DebugCase{-1, 9, 9, false, false}, DebugCase{9, 8, 9, true, false}));

TEST_F(ContactForwarding, NoContactIsActedOnBehindTheEndScreen) {
    StartGame();
    ClickPlay();
    BuildPair(8, 9);
    // Winning makes the test manager show the end screen. The contacts still reach its overrides
    // afterwards, but the base class answers false.
    game.Core().CompletedLevel(game.Core().RealLevel());
    MoveIntoZone();
    ASSERT_GE(game.specific->contacts.size(), 2u);
    EXPECT_EQ(game.specific->contacts[0], "enter ignore");
    EXPECT_EQ(game.specific->contacts[1], "stay ignore"); // each physics step while inside
}

TEST(ColliderLinkText, NamesTheOwnerOrSaysItIsMissing) {
    engine::Scene s("S", 0);
    engine::GameObject& wall = s.CreateGameObject("Wall");
    // The link sits on a child of Wall and gets no owner, so the text falls back to the object's
    // own path, parent first.
    auto& link = s.CreateGameObject("Col", &wall.GetTransform()).AddComponent<ColliderLink>();
    EXPECT_EQ(link.ToString(), "[ColLink] OWNER NOT SET! me: /Wall/Col");
}
