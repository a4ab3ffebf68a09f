// Trigger and contact notices: a kinematic racer translated through a volume, colliders going away
// inside it, who may trigger whom, and contact begin for a falling box.
#include "PhysicsTestSupport.h"

using namespace engine;

namespace {

// Moves its object along x every frame, as the movement behaviours do (no forces).
class Runner : public Component {
public:
    explicit Runner(float speed) : _speed(speed) {}
    void Update() override { GetTransform().Translate({_speed * Time::DeltaTime(), 0.f, 0.f}); }

private:
    float _speed;
};

// A volume x 4..6, y 0..1, z -1..1; a kinematic racer 0.5 wide, 1 high.
class Triggers : public test::PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        volume = &Box("Volume", {5.f, 0.5f, 0.f}, {2.f, 1.f, 2.f}, "Default", "Water", true);
        volumeJournal = &volume->AddComponent<test::ContactJournal>();
    }

    GameObject& Racer(float x) {
        GameObject& racer = Box("Racer", {x, 0.5f, 0.f}, {0.5f, 1.f, 0.5f}, "Character", "Player");
        Body(racer, true);
        racerJournal = &racer.AddComponent<test::ContactJournal>();
        return racer;
    }

    GameObject* volume = nullptr;
    test::ContactJournal* volumeJournal = nullptr;
    test::ContactJournal* racerJournal = nullptr;
};

// The racer's shape: a box, a sphere, or a capsule off its object's origin as the racers have,
// inside a compound; each meets the box volume through its own overlap test.
enum class RacerShape { Box, Sphere, OffsetCapsule };

class TriggersByShape : public Triggers, public ::testing::WithParamInterface<RacerShape> {
protected:
    GameObject& ShapedRacer(float x) {
        if (GetParam() == RacerShape::Box) {
            return Racer(x);
        }
        GameObject& racer = scene->CreateGameObject("Racer");
        racer.SetLayer(LayerMask::NameToLayer("Character"));
        racer.SetTag("Player");
        if (GetParam() == RacerShape::Sphere) {
            racer.GetTransform().SetPosition({x, 0.5f, 0.f});
            racer.AddComponent<SphereCollider>().SetRadius(0.25f);
        } else {
            racer.GetTransform().SetPosition({x, 0.f, 0.f});
            auto& capsule = racer.AddComponent<CapsuleCollider>();
            capsule.SetRadius(0.25f);
            capsule.SetHeight(1.f);
            capsule.SetCenter({0.f, 0.5f, 0.f});
        }
        Body(racer, true);
        racerJournal = &racer.AddComponent<test::ContactJournal>();
        return racer;
    }
};

TEST_P(TriggersByShape, EnterStayExitForAKinematicRacerTranslatedThrough) {
    GameObject& racer = ShapedRacer(0.f);
    racer.AddComponent<Runner>(3.f);
    StepFrames(240); // 4 s: from x 0 to x 12

    for (test::ContactJournal* j : {racerJournal, volumeJournal}) {
        ASSERT_EQ(j->Count("enter"), 1);
        ASSERT_EQ(j->Count("exit"), 1);
    }
    EXPECT_EQ(racerJournal->First("enter")->other, "Volume");
    EXPECT_EQ(volumeJournal->First("enter")->other, "Racer");

    // Enter in the first step that finds them overlapping (right edge past x 4), exit in the first
    // step after the left edge has passed x 6.
    const test::ContactJournal::Entry& enter = *racerJournal->First("enter");
    const test::ContactJournal::Entry& exit = *racerJournal->First("exit");
    EXPECT_GT(enter.x + 0.25f, 4.f);
    // Steps come every one or two frames: the racer moves at most 0.1 between two.
    EXPECT_LT(enter.x + 0.25f, 4.f + 0.1f + 0.01f);
    EXPECT_GT(exit.x - 0.25f, 6.f);
    EXPECT_LT(exit.x - 0.25f, 6.f + 0.1f + 0.03f);

    // A stay in every step in between, and only then.
    std::vector<int64_t> stays;
    for (const auto& e : racerJournal->entries) {
        if (e.what == "stay") {
            stays.push_back(e.step);
        }
    }
    ASSERT_FALSE(stays.empty());
    EXPECT_EQ(stays.front(), enter.step + 1);
    EXPECT_EQ(stays.back(), exit.step - 1);
    EXPECT_EQ(static_cast<int64_t>(stays.size()), exit.step - enter.step - 1);
    EXPECT_EQ(volumeJournal->Count("stay"), racerJournal->Count("stay"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, TriggersByShape,
                         ::testing::Values(RacerShape::Box, RacerShape::Sphere, RacerShape::OffsetCapsule),
                         [](const ::testing::TestParamInfo<RacerShape>& param) {
                             switch (param.param) {
                             case RacerShape::Box:
                                 return "Box";
                             case RacerShape::Sphere:
                                 return "Sphere";
                             default:
                                 return "OffsetCapsule";
                             }
                         });

// A capsule racer through a sphere trigger (a coin): enter once its surface reaches the sphere's,
// exit once it has left it, in the first step that finds either.
TEST_F(Triggers, ACapsuleEntersAndLeavesASphereWhereTheirSurfacesMeet) {
    GameObject& coin = scene->CreateGameObject("Coin");
    coin.GetTransform().SetPosition({5.f, 0.5f, 10.f}); // clear of the volume
    auto& sphere = coin.AddComponent<SphereCollider>();
    sphere.SetRadius(0.3f);
    sphere.SetIsTrigger(true);
    GameObject& racer = scene->CreateGameObject("Racer");
    racer.SetTag("Player");
    auto& capsule = racer.AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.25f);
    capsule.SetHeight(1.f);
    capsule.SetCenter({0.f, 0.5f, 0.f});
    Body(racer, true);
    racer.GetTransform().SetPosition({-2.f, 0.f, 10.f});
    racerJournal = &racer.AddComponent<test::ContactJournal>();
    racer.AddComponent<Runner>(3.f);
    StepFrames(240); // x -2 to 10
    ASSERT_EQ(racerJournal->Count("enter"), 1);
    ASSERT_EQ(racerJournal->Count("exit"), 1);
    EXPECT_EQ(racerJournal->First("enter")->other, "Coin");
    const float reach = 0.25f + 0.3f;
    EXPECT_GT(racerJournal->First("enter")->x, 5.f - reach);
    EXPECT_LT(racerJournal->First("enter")->x, 5.f - reach + 0.1f + 0.01f);
    EXPECT_GT(racerJournal->First("exit")->x, 5.f + reach);
    EXPECT_LT(racerJournal->First("exit")->x, 5.f + reach + 0.1f + 0.03f);
}

TEST_F(Triggers, DisablingAColliderInsideSendsExitAtTheNextStep) {
    GameObject& racer = Racer(5.f);
    StepFrames(6);
    ASSERT_EQ(volumeJournal->Count("enter"), 1);
    ASSERT_GE(volumeJournal->Count("stay"), 2);

    racer.GetComponent<BoxCollider>()->SetEnabled(false);
    const int64_t disabledAt = PhysicsWorld::Instance().StepCount();
    EXPECT_EQ(volumeJournal->Count("exit"), 0); // not from inside SetEnabled
    const int staysBefore = volumeJournal->Count("stay");
    StepFrames(6);
    ASSERT_EQ(volumeJournal->Count("exit"), 1);
    EXPECT_EQ(racerJournal->Count("exit"), 1);
    EXPECT_EQ(volumeJournal->First("exit")->step, disabledAt + 1);
    EXPECT_EQ(volumeJournal->Count("stay"), staysBefore);

    racer.GetComponent<BoxCollider>()->SetEnabled(true);
    StepFrames(3);
    EXPECT_EQ(volumeJournal->Count("enter"), 2);
}

TEST_F(Triggers, DeactivatingTheObjectInsideSendsExit) {
    GameObject& racer = Racer(5.f);
    StepFrames(3);
    ASSERT_EQ(volumeJournal->Count("enter"), 1);
    racer.SetActive(false);
    StepFrames(3);
    EXPECT_EQ(volumeJournal->Count("exit"), 1);
    EXPECT_EQ(racerJournal->Count("exit"), 0); // an inactive object hears nothing
}

TEST_F(Triggers, DestroyingAColliderInsideSendsExitWhileItStillExists) {
    GameObject& racer = Racer(5.f);
    StepFrames(3);
    ASSERT_EQ(volumeJournal->Count("enter"), 1);
    const ObjectHandle handle = racer.Handle();
    Destroy(racer);
    StepFrames(1); // destroyed at the end of this frame
    EXPECT_FALSE(handle.IsAlive());
    ASSERT_EQ(volumeJournal->Count("exit"), 1);
    EXPECT_EQ(volumeJournal->First("exit")->other, "Racer");
    const size_t notices = volumeJournal->entries.size();
    StepFrames(5);
    EXPECT_EQ(volumeJournal->entries.size(), notices);

    // And the same for a collider disabled first and destroyed before the next step.
    GameObject& second = Racer(5.f);
    StepFrames(3);
    ASSERT_EQ(volumeJournal->Count("enter"), 2);
    second.GetComponent<BoxCollider>()->SetEnabled(false);
    Destroy(second);
    StepFrames(3);
    EXPECT_EQ(volumeJournal->Count("exit"), 2);
}

TEST_F(Triggers, NoticesReachEveryComponentAndTheBodysObject) {
    // The racer's collider sits on a child; the body is on the root.
    GameObject& root = scene->CreateGameObject("RacerRoot");
    root.GetTransform().SetPosition({5.f, 0.f, 0.f});
    Body(root, true);
    auto& rootJournal = root.AddComponent<test::ContactJournal>();
    GameObject& child = Box("RacerShape", {5.f, 0.5f, 0.f}, {0.5f, 1.f, 0.5f}, "Character", "Player", false,
                            &root.GetTransform());
    auto& childJournal = child.AddComponent<test::ContactJournal>();
    auto& secondVolumeJournal = volume->AddComponent<test::ContactJournal>();
    StepFrames(3);
    EXPECT_EQ(child.GetComponent<BoxCollider>()->AttachedRigidbody(), root.GetComponent<Rigidbody>());
    EXPECT_EQ(rootJournal.Count("enter"), 1);
    EXPECT_EQ(childJournal.Count("enter"), 1);
    EXPECT_EQ(volumeJournal->Count("enter"), 1);
    EXPECT_EQ(secondVolumeJournal.Count("enter"), 1);
    EXPECT_EQ(volumeJournal->First("enter")->other, "RacerShape");
}

TEST_F(Triggers, AComponentAddedToAnObjectThatHeardNoStaysHearsThem) {
    // The racer's object has only components without a stay notice of their own: the physics
    // stops sending it any; a listener added later must still hear every step.
    GameObject& racer = Box("Racer", {5.f, 0.5f, 0.f}, {0.5f, 1.f, 0.5f}, "Character", "Player");
    Body(racer, true);
    StepFrames(5);
    const int volumeStays = volumeJournal->Count("stay");
    EXPECT_GT(volumeStays, 0);
    auto& late = racer.AddComponent<test::ContactJournal>();
    StepFrames(5);
    EXPECT_GT(late.Count("stay"), 0);
    EXPECT_EQ(late.Count("stay"), volumeJournal->Count("stay") - volumeStays);
}

struct PairCase {
    const char* name;
    bool volumeTrigger;
    int volumeBody; // 0 none, 1 kinematic, 2 dynamic
    bool otherTrigger;
    int otherBody;
    bool notices;
};

TEST_F(Triggers, WhoTriggersWhom) {
    const std::vector<PairCase> cases = {
        {"static trigger, kinematic solid", true, 0, false, 1, true},
        {"static trigger, dynamic solid", true, 0, false, 2, true},
        {"static trigger, static solid", true, 0, false, 0, false},
        {"static trigger, static trigger", true, 0, true, 0, false},
        {"static trigger, kinematic trigger", true, 0, true, 1, true},
        {"kinematic trigger, static solid", true, 1, false, 0, true},
        {"kinematic trigger, kinematic solid", true, 1, false, 1, true},
    };
    float z = 20.f;
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        z += 10.f;
        GameObject& a = Box("A", {0.f, 0.f, z}, {2.f, 2.f, 2.f}, "Default", "Untagged", c.volumeTrigger);
        GameObject& b = Box("B", {0.5f, 0.f, z}, {1.f, 1.f, 1.f}, "Default", "Untagged", c.otherTrigger);
        if (c.volumeBody != 0) {
            Body(a, c.volumeBody == 1, false);
        }
        if (c.otherBody != 0) {
            Body(b, c.otherBody == 1, false);
        }
        auto& ja = a.AddComponent<test::ContactJournal>();
        auto& jb = b.AddComponent<test::ContactJournal>();
        StepFrames(4);
        EXPECT_EQ(ja.Count("enter"), c.notices ? 1 : 0);
        EXPECT_EQ(jb.Count("enter"), c.notices ? 1 : 0);
        EXPECT_EQ(ja.Count("collision"), 0);
        Destroy(a);
        Destroy(b);
        StepFrames(1);
    }
}

TEST_F(Triggers, ContactBeginOnceForABoxLandingOnTheGround) {
    GameObject& ground = Box("Ground", {0.f, -0.5f, 10.f}, {10.f, 1.f, 4.f}, "Ground");
    auto& groundJournal = ground.AddComponent<test::ContactJournal>();
    GameObject& box = Box("Crate", {0.f, 2.f, 10.f}, {1.f, 1.f, 1.f});
    Body(box, false, true, 2.f);
    auto& boxJournal = box.AddComponent<test::ContactJournal>();
    StepFrames(180); // lands after about 0.6 s, then rests

    ASSERT_EQ(boxJournal.Count("collision"), 1);
    ASSERT_EQ(groundJournal.Count("collision"), 1);
    EXPECT_EQ(boxJournal.Count("enter"), 0);
    const Collision& seenByBox = boxJournal.collisions[0];
    EXPECT_EQ(seenByBox.GetGameObject().Name(), "Ground");
    EXPECT_EQ(seenByBox.rigidbody, nullptr);
    ASSERT_GE(seenByBox.contactCount, 1);
    EXPECT_NEAR(seenByBox.GetContact(0).normal.y, 1.f, 1e-3f);
    EXPECT_EQ(seenByBox.GetContact(0).thisCollider, box.GetComponent<BoxCollider>());
    EXPECT_GT(seenByBox.relativeVelocity.y, 4.f); // it fell about 1.5 m
    EXPECT_GT(seenByBox.impulse.y, 0.f);
    EXPECT_THROW(seenByBox.GetContact(seenByBox.contactCount), std::out_of_range);

    const Collision& seenByGround = groundJournal.collisions[0];
    EXPECT_EQ(seenByGround.GetGameObject().Name(), "Crate");
    EXPECT_EQ(seenByGround.rigidbody, box.GetComponent<Rigidbody>());
    EXPECT_NEAR(seenByGround.GetContact(0).normal.y, -1.f, 1e-3f);
    EXPECT_LT(seenByGround.relativeVelocity.y, -4.f);

    // It rests on the ground, its transform written by the simulation.
    EXPECT_NEAR(box.GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_TRUE(box.GetComponent<Rigidbody>()->IsSleeping());
}

TEST_F(Triggers, NoticesMayCastRaysAndSwitchCollidersOff) {
    // As a coin does: on entry it casts a ray (the water ray of a racer, here) and switches its own
    // collider off from inside the notice.
    struct Coin : Component {
        bool rayHit = false;
        void OnTriggerEnter(Collider&) override {
            rayHit = Physics::Raycast(GetTransform().Position() + Vector3(0.f, 2.f, 0.f), {0.f, -1.f, 0.f},
                                      3.f, LayerMask::GetMask("Default"), QueryTriggerInteraction::Collide);
            GetGameObject().GetComponent<BoxCollider>()->SetEnabled(false);
        }
    };
    auto& coin = volume->AddComponent<Coin>();
    Racer(5.f);
    StepFrames(3);
    EXPECT_TRUE(coin.rayHit);
    EXPECT_EQ(volumeJournal->Count("enter"), 1);
    EXPECT_EQ(racerJournal->Count("enter"), 1); // the rest of the step's notices still go out
    EXPECT_EQ(racerJournal->Count("exit"), 1);  // and the exit comes with the next step
    StepFrames(10);
    EXPECT_EQ(racerJournal->Count("stay"), 0);
    EXPECT_EQ(racerJournal->Count("exit"), 1);
}

TEST_F(Triggers, StepInsideANoticeIsRefused) {
    struct Restepper : Component {
        bool threw = false;
        void OnTriggerEnter(Collider&) override {
            try {
                PhysicsWorld::Instance().Step(0.02f);
            } catch (const std::logic_error&) {
                threw = true;
            }
        }
    };
    auto& restepper = volume->AddComponent<Restepper>();
    Racer(5.f);
    StepFrames(3);
    EXPECT_TRUE(restepper.threw);
}

} // namespace
