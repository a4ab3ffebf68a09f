// Rigid bodies and colliders: gravity, force modes, drag, kinematic bodies, hand-placed bodies,
// compound bodies from child colliders, bad settings and bad meshes, and the debug lines.
#include "PhysicsTestSupport.h"

using namespace engine;

namespace {

class Bodies : public test::PhysicsFixture {
protected:
    Rigidbody& Ball(const Vector3& at, bool kinematic, bool gravity, float mass = 1.f) {
        GameObject& o = scene->CreateGameObject("Ball");
        o.GetTransform().SetPosition(at);
        o.AddComponent<SphereCollider>();
        return Body(o, kinematic, gravity, mass);
    }
};

TEST_F(Bodies, GravityPullsOnlyBodiesThatUseIt) {
    Rigidbody& falling = Ball({0.f, 0.f, 0.f}, false, true);
    Rigidbody& floating = Ball({5.f, 0.f, 0.f}, false, false);
    Rigidbody& kinematic = Ball({10.f, 0.f, 0.f}, true, true);
    StepFrames(60); // 1 s
    EXPECT_NEAR(falling.GetTransform().Position().y, -0.5f * 9.81f, 0.15f);
    EXPECT_NEAR(falling.Velocity().y, -9.81f, 0.05f);
    EXPECT_EQ(floating.GetTransform().Position().y, 0.f);
    EXPECT_EQ(kinematic.GetTransform().Position().y, 0.f);

    Physics::SetGravity({0.f, 0.f, 0.f});
    const float v = falling.Velocity().y;
    StepFrames(30);
    EXPECT_NEAR(falling.Velocity().y, v, 1e-4f);
    floating.SetUseGravity(true);
    Physics::SetGravity({0.f, -9.81f, 0.f});
    StepFrames(30);
    EXPECT_LT(floating.Velocity().y, -4.f);
}

struct ForceCase {
    ForceMode mode;
    float immediate; // velocity x right after AddForce(10, 0, 0) on a body of mass 2
    float afterStep; // and after one step of 0.02 s
};

TEST_F(Bodies, ForceModes) {
    const std::vector<ForceCase> cases = {
        {ForceMode::Force, 0.f, 10.f / 2.f * 0.02f},
        {ForceMode::Acceleration, 0.f, 10.f * 0.02f},
        {ForceMode::Impulse, 5.f, 5.f},
        {ForceMode::VelocityChange, 10.f, 10.f},
    };
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rigidbody& rb = Ball({0.f, 0.f, 0.f}, false, false, 2.f);
        rb.AddForce({10.f, 0.f, 0.f}, c.mode);
        EXPECT_NEAR(rb.Velocity().x, c.immediate, 1e-5f);
        PhysicsSteps(1);
        EXPECT_NEAR(rb.Velocity().x, c.afterStep, 1e-5f);
        PhysicsSteps(1); // forces last one step
        EXPECT_NEAR(rb.Velocity().x, c.afterStep, 1e-5f);
        Destroy(rb.GetGameObject());
        StepFrames(1);
    }
}

TEST_F(Bodies, DragScalesVelocityEachStep) {
    Rigidbody& rb = Ball({0.f, 0.f, 0.f}, false, false);
    rb.SetDrag(2.f);
    rb.SetVelocity({10.f, 0.f, 0.f});
    PhysicsSteps(25);
    EXPECT_NEAR(rb.Velocity().x, 10.f * std::pow(1.f - 2.f * 0.02f, 25.f), 0.01f);
}

// A body without a collider is moved by the engine's joint chains instead of Bullet's world: in
// the open air it must follow exactly the path a ball in Bullet's world follows.
TEST_F(Bodies, BodyWithoutAColliderMovesAsABallInTheAirDoes) {
    struct Case {
        const char* name;
        bool gravity;
        float drag;
        Vector3 velocity;
        Vector3 force;  // added before every step while `forceSteps` last
        int forceSteps;
        bool sleepAtStart; // put to sleep, then woken after 10 steps
    };
    const Case cases[] = {
        {"falls", true, 0.f, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 0, false},
        {"thrown, with drag", true, 1.5f, {4.f, 6.f, -2.f}, {0.f, 0.f, 0.f}, 0, false},
        {"pushed for ten steps, then coasting", false, 0.f, {0.f, 0.f, 0.f}, {30.f, 0.f, 5.f}, 10, false},
        {"asleep, then woken", true, 0.f, {1.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rigidbody& ball = Ball({0.f, 50.f, 0.f}, false, c.gravity, 2.f);
        GameObject& bareObject = scene->CreateGameObject("Bare");
        bareObject.GetTransform().SetPosition({10.f, 50.f, 0.f});
        Rigidbody& bare = Body(bareObject, false, c.gravity, 2.f);
        StepFrames(1); // both enter the world
        for (Rigidbody* rb : {&ball, &bare}) {
            rb->SetDrag(c.drag);
            rb->SetVelocity(c.velocity);
            if (c.sleepAtStart) {
                rb->Sleep();
            }
        }
        for (int step = 0; step < 60; ++step) {
            if (c.sleepAtStart && step == 10) {
                EXPECT_TRUE(bare.IsSleeping());
                EXPECT_EQ(bareObject.GetTransform().Position(), Vector3(10.f, 50.f, 0.f));
                ball.WakeUp();
                bare.WakeUp();
            }
            if (step < c.forceSteps) {
                ball.AddForce(c.force);
                bare.AddForce(c.force);
            }
            PhysicsSteps(1);
            const Vector3 offset = bareObject.GetTransform().Position() - ball.GetTransform().Position();
            ASSERT_NEAR(offset.x, 10.f, 1e-3f) << "step " << step;
            ASSERT_NEAR(offset.y, 0.f, 1e-3f) << "step " << step;
            ASSERT_NEAR(offset.z, 0.f, 1e-3f) << "step " << step;
            ASSERT_NEAR(glm::length(bare.Velocity() - ball.Velocity()), 0.f, 1e-3f) << "step " << step;
        }
        EXPECT_GT(glm::length(ball.GetTransform().Position() - Vector3(0.f, 50.f, 0.f)), 1.f); // it moved
        Destroy(ball.GetGameObject());
        Destroy(bareObject);
        StepFrames(1);
    }
}

TEST_F(Bodies, KinematicBodyFollowsItsTransformAndIgnoresForces) {
    Rigidbody& rb = Ball({0.f, 0.f, 0.f}, true, true);
    rb.AddForce({100.f, 0.f, 0.f}, ForceMode::Impulse);
    rb.GetTransform().SetPosition({3.f, 1.f, 0.f});
    StepFrames(5);
    EXPECT_EQ(rb.GetTransform().Position(), Vector3(3.f, 1.f, 0.f));
    EXPECT_EQ(rb.Position(), Vector3(3.f, 1.f, 0.f));
    EXPECT_FALSE(rb.IsSleeping());
}

TEST_F(Bodies, KinematicPlatformPushesADynamicBox) {
    GameObject& platform = Box("Platform", {0.f, -0.5f, 0.f}, {4.f, 1.f, 4.f});
    Body(platform, true);
    GameObject& crate = Box("Crate", {0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f});
    Body(crate, false, true);
    StepFrames(30);
    for (int frame = 0; frame < 60; ++frame) {
        platform.GetTransform().Translate({0.f, 1.f / 60.f, 0.f});
        StepFrames(1);
    }
    EXPECT_NEAR(crate.GetTransform().Position().y, 1.5f, 0.05f); // lifted a metre with the platform
}

// A kinematic body that stands still lets what rests on it fall asleep; moved again after a long
// rest, it wakes what it carries and pushes as before, and still enters triggers.
TEST_F(Bodies, StillKinematicPlatformLetsACrateSleepAndWakesItWhenMoved) {
    GameObject& platform = Box("Platform", {0.f, -0.5f, 0.f}, {4.f, 1.f, 4.f});
    Body(platform, true);
    GameObject& crate = Box("Crate", {0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f});
    Rigidbody& crateBody = Body(crate, false, true);
    GameObject& zone = Box("Zone", {0.f, -0.5f, 10.f}, {2.f, 2.f, 2.f}, "Default", "Untagged", true);
    auto& journal = zone.AddComponent<test::ContactJournal>();
    StepFrames(300); // 5 s standing still
    EXPECT_TRUE(crateBody.IsSleeping());
    for (int frame = 0; frame < 60; ++frame) {
        platform.GetTransform().Translate({0.f, 1.f / 60.f, 0.f});
        StepFrames(1);
    }
    EXPECT_FALSE(crateBody.IsSleeping());
    EXPECT_NEAR(crate.GetTransform().Position().y, 1.5f, 0.05f);
    StepFrames(300); // still again: the platform at rest, then a jump into the trigger
    platform.GetTransform().SetPosition({0.f, -0.5f, 10.f});
    StepFrames(2);
    ASSERT_EQ(journal.Count("enter"), 1);
    EXPECT_EQ(journal.First("enter")->other, "Platform");
}

TEST_F(Bodies, PlacingADynamicBodyByHandMovesIt) {
    Rigidbody& rb = Ball({0.f, 0.f, 0.f}, false, false);
    rb.SetVelocity({1.f, 0.f, 0.f});
    StepFrames(10);
    rb.GetTransform().SetPosition({-20.f, 3.f, 0.f});
    EXPECT_EQ(rb.Position(), Vector3(-20.f, 3.f, 0.f));
    PhysicsSteps(1);
    EXPECT_NEAR(rb.GetTransform().Position().x, -20.f + 0.02f, 1e-4f); // and it keeps its velocity
    EXPECT_NEAR(rb.GetTransform().Position().y, 3.f, 1e-5f);
}

TEST_F(Bodies, ChildCollidersMoveWithTheirBody) {
    GameObject& root = scene->CreateGameObject("Root");
    Rigidbody& rb = Body(root, false, false);
    GameObject& arm =
        Box("Arm", {2.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, "Default", "Untagged", false, &root.GetTransform());
    Collider& armCollider = *arm.GetComponent<BoxCollider>();
    EXPECT_EQ(armCollider.AttachedRigidbody(), &rb);
    rb.SetVelocity({0.f, 2.f, 0.f});
    PhysicsSteps(50); // 1 s
    EXPECT_NEAR(arm.GetTransform().Position().y, 2.f, 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({2.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 20.f, Physics::kAllLayers, hit));
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
    EXPECT_EQ(hit.collider, &armCollider);
    EXPECT_EQ(hit.GetRigidbody(), &rb);
    EXPECT_EQ(&hit.GetTransform(), &root.GetTransform());

    // Without the body the collider stays where it is, static.
    Destroy(rb);
    StepFrames(1);
    EXPECT_EQ(armCollider.AttachedRigidbody(), nullptr);
    EXPECT_TRUE(armCollider.IsInWorld());
    const Vector3 at = arm.GetTransform().Position();
    StepFrames(10);
    EXPECT_EQ(arm.GetTransform().Position(), at);
    EXPECT_TRUE(Physics::Raycast({2.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 20.f, Physics::kAllLayers));
}

TEST_F(Bodies, AMovedBodyIsSeenByRaysOfTheLayerItWasMovedTo) {
    // A query brings up to date only the moved bodies on its layers; a body whose collider changed
    // layer must be brought up to date for the new one.
    GameObject& crate = Box("Crate", {0.f, 0.5f, 0.f}, {1.f, 1.f, 1.f}, "Ground");
    Body(crate, true, false);
    StepFrames(1);
    const Vector3 kDown{0.f, -1.f, 0.f};
    crate.GetTransform().SetPosition({1.f, 0.5f, 0.f});
    EXPECT_FALSE(Physics::Raycast({1.f, 5.f, 0.f}, kDown, 10.f, LayerMask::GetMask("Wall")));
    crate.SetLayer(LayerMask::NameToLayer("Wall"));
    crate.GetTransform().SetPosition({5.f, 0.5f, 0.f});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({5.f, 5.f, 0.f}, kDown, 10.f, LayerMask::GetMask("Wall"), hit));
    EXPECT_NEAR(hit.point.y, 1.f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({1.f, 5.f, 0.f}, kDown, 10.f, LayerMask::GetMask("Wall")));
}

// A body without a collider touches nothing; one that gets its first collider later meets the
// floor and triggers like any other, and one whose last collider goes falls through again.
TEST_F(Bodies, BodyMeetsThingsOnlyWhileItHasACollider) {
    Box("Floor", {0.f, -0.5f, 0.f}, {10.f, 1.f, 10.f});
    GameObject& zone = Box("Zone", {0.f, 1.f, 0.f}, {2.f, 0.5f, 2.f}, "Default", "Untagged", true);
    auto& journal = zone.AddComponent<test::ContactJournal>();
    GameObject& root = scene->CreateGameObject("Root");
    root.GetTransform().SetPosition({0.f, 3.f, 0.f});
    Body(root, false, true);
    StepFrames(2);
    GameObject& part =
        Box("Part", {0.f, 3.f, 0.f}, {1.f, 1.f, 1.f}, "Default", "Untagged", false, &root.GetTransform());
    StepFrames(120);
    EXPECT_NEAR(root.GetTransform().Position().y, 0.5f, 0.05f); // resting on the floor
    EXPECT_EQ(journal.Count("enter"), 1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-5.f, 0.5f, 0.f}, {1.f, 0.f, 0.f}, 10.f, Physics::kAllLayers, hit));
    EXPECT_EQ(&hit.collider->GetGameObject(), &part);

    Destroy(*part.GetComponent<BoxCollider>());
    StepFrames(2);
    root.GetComponent<Rigidbody>()->WakeUp();
    StepFrames(60);
    EXPECT_LT(root.GetTransform().Position().y, -2.f);
}

TEST_F(Bodies, BadSettingsAreRefused) {
    Rigidbody& rb = Ball({0.f, 0.f, 0.f}, false, false);
    ScopedLogCapture log;
    rb.SetMass(0.f);
    rb.SetMass(-1.f);
    rb.SetDrag(-1.f);
    EXPECT_EQ(rb.Mass(), 1.f);
    EXPECT_EQ(rb.Drag(), 0.f);
    EXPECT_EQ(log->Count(LogLevel::Error, "refused mass"), 2);
    EXPECT_EQ(log->Count(LogLevel::Error, "refused drag"), 1);
    GameObject& o = scene->CreateGameObject("Capsule");
    EXPECT_THROW(o.AddComponent<CapsuleCollider>().SetDirection(3), std::out_of_range);
}

TEST_F(Bodies, BadMeshIsLoggedAndKeptOut) {
    GameObject& o = scene->CreateGameObject("Slope");
    auto& collider = o.AddComponent<MeshCollider>();
    auto bad = std::make_shared<CollisionMesh>();
    bad->vertices = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}};
    bad->triangles = {0, 2, 7};
    {
        ScopedLogCapture log;
        collider.SetSharedMesh(bad);
        EXPECT_FALSE(collider.IsInWorld());
        EXPECT_EQ(log->Count(LogLevel::Error,
                             "mesh collider /Slope: triangle index 2 is 7, outside the 3 vertices"),
                  1);
    }
    auto good = std::make_shared<CollisionMesh>(*bad);
    good->triangles = {0, 2, 1};
    collider.SetSharedMesh(good);
    EXPECT_TRUE(collider.IsInWorld());
    EXPECT_TRUE(Physics::Raycast({0.2f, 1.f, 0.2f}, {0.f, -1.f, 0.f}, 2.f, Physics::kAllLayers));
    {
        ScopedLogCapture log;
        EXPECT_FALSE(o.AddComponent<MeshCollider>().IsInWorld()); // no mesh at all
        EXPECT_EQ(log->Count(LogLevel::Error, "has no mesh"), 1);
    }
}

TEST_F(Bodies, ConvexMeshIsSolidInside) {
    // A wedge (a ramp's block) as a convex collider: a ray from inside misses, a sphere inside
    // overlaps, and the slope's normal is exact.
    auto wedge = std::make_shared<CollisionMesh>();
    wedge->vertices = {{0.f, 0.f, -1.f}, {4.f, 0.f, -1.f}, {4.f, 2.f, -1.f},
                       {0.f, 0.f, 1.f},  {4.f, 0.f, 1.f},  {4.f, 2.f, 1.f}};
    GameObject& o = scene->CreateGameObject("Wedge");
    auto& collider = o.AddComponent<MeshCollider>();
    collider.SetConvex(true);
    collider.SetSharedMesh(wedge);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({2.f, 5.f, 0.f}, {0.f, -1.f, 0.f}, 10.f, Physics::kAllLayers, hit));
    EXPECT_NEAR(hit.point.y, 1.f, 1e-4f);
    EXPECT_NEAR(test::AngleFromUp(hit.normal), 26.565f, 0.01f);
    EXPECT_FALSE(Physics::Raycast({3.f, 0.5f, 0.f}, {0.f, 1.f, 0.f}, 10.f, Physics::kAllLayers));
    EXPECT_TRUE(Physics::CheckSphere({3.f, 0.5f, 0.f}, 0.1f, Physics::kAllLayers));
    EXPECT_FALSE(Physics::CheckSphere({1.f, 1.5f, 0.f}, 0.1f, Physics::kAllLayers));
}

TEST_F(Bodies, DebugLinesShowCollidersAndRecordedRays) {
    Box("Crate", {0.f, 0.f, 0.f}, {1.f, 2.f, 1.f});
    std::vector<DebugLine> lines;
    PhysicsWorld::Instance().CollectDebugLines(lines);
    ASSERT_EQ(lines.size(), 12u); // the box's edges
    for (const DebugLine& l : lines) {
        EXPECT_LE(std::fabs(l.from.y), 1.f + 1e-4f);
        EXPECT_EQ(l.color, (Color{0.6f, 0.6f, 0.6f, 1.f}));
    }

    PhysicsWorld::Instance().SetRecordRays(true);
    Physics::Raycast({0.f, 5.f, 0.f}, {0.f, -1.f, 0.f}, 10.f, Physics::kAllLayers); // hits the top at y 1
    Physics::Raycast({5.f, 5.f, 0.f}, {0.f, -1.f, 0.f}, 3.f, Physics::kAllLayers);  // misses
    lines.clear();
    PhysicsWorld::Instance().CollectDebugLines(lines);
    ASSERT_EQ(lines.size(), 12u + 3u);
    EXPECT_EQ(lines[12].to, Vector3(0.f, 1.f, 0.f));   // to the hit point
    EXPECT_EQ(lines[13].from, Vector3(0.f, 1.f, 0.f)); // its normal
    EXPECT_EQ(lines[14].to, Vector3(5.f, 2.f, 0.f));   // a miss, to its end
    lines.clear();
    PhysicsWorld::Instance().CollectDebugLines(lines);
    EXPECT_EQ(lines.size(), 12u); // rays are shown once
}

} // namespace
