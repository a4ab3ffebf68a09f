// Every ray of the racers' movement and of the rival's detection, against a small authored track:
// flat ground, a ramp (mesh), ice, a ceiling, a wall, a breakable wall, a pool with its water
// surface and volume, and the finish volume tagged "End".
#include "PhysicsTestSupport.h"

#include <algorithm>

using namespace engine;

namespace {

// The track, left to right (x), all 4 deep (z in -2..2):
//   flat ground   x -10..10, top y 0          ceiling (Ground) x -4..-2, y 3..3.5
//   ramp (mesh)   x 10..14, from y 0 to y 2   ice (Ground, "Ice") x 14..20, top y 2
//   ground        x 20..40, top y 0           wall (Wall) x 24..25, y 0..4
//   breakable wall (Destructible) x 30..30.5, y 0..3, with two kinematic pieces
//   pool          x 40..50: water surface (Water) y -0.1..0, volume (trigger, "Water") y -3..-0.05,
//                 floor (Ground) top y -3
//   finish ground x 50..60, top y 0; finish volume (trigger, Ground, "End") x 55..56, y 0..5
class TrackRays : public test::PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        Box("Flat", {0.f, -0.5f, 0.f}, {20.f, 1.f, 4.f}, "Ground");
        Box("Ceiling", {-3.f, 3.25f, 0.f}, {2.f, 0.5f, 4.f}, "Ground");

        auto ramp = std::make_shared<CollisionMesh>();
        ramp->vertices = {{10.f, 0.f, -2.f}, {10.f, 0.f, 2.f}, {14.f, 2.f, 2.f}, {14.f, 2.f, -2.f}};
        ramp->triangles = {0, 1, 2, 0, 2, 3}; // facing up the slope
        GameObject& rampObject = scene->CreateGameObject("Ramp");
        rampObject.SetLayer(LayerMask::NameToLayer("Ground"));
        rampObject.AddComponent<MeshCollider>().SetSharedMesh(ramp);

        Box("Ice", {17.f, 1.5f, 0.f}, {6.f, 1.f, 4.f}, "Ground", "Ice");
        Box("Ground2", {30.f, -0.5f, 0.f}, {20.f, 1.f, 4.f}, "Ground");
        Box("Wall", {24.5f, 2.f, 0.f}, {1.f, 4.f, 4.f}, "Wall");

        GameObject& breakable = Box("Breakable", {30.25f, 1.5f, 0.f}, {0.5f, 3.f, 4.f}, "Destructible");
        detection = breakable.GetComponent<BoxCollider>();
        for (int i = 0; i < 2; ++i) {
            GameObject& piece =
                Box("Piece" + std::to_string(i), {30.25f, 0.75f + 1.5f * static_cast<float>(i), 0.f},
                    {0.4f, 1.5f, 4.f}, "Destructible", "Untagged", false, &breakable.GetTransform());
            Body(piece, true, false);
        }

        Box("WaterSurface", {45.f, -0.05f, 0.f}, {10.f, 0.1f, 4.f}, "Water");
        Box("WaterVolume", {45.f, -1.525f, 0.f}, {10.f, 2.95f, 4.f}, "Default", "Water", true);
        Box("PoolFloor", {45.f, -3.5f, 0.f}, {10.f, 1.f, 4.f}, "Ground");
        Box("FinishGround", {55.f, -0.5f, 0.f}, {10.f, 1.f, 4.f}, "Ground");
        Box("Finish", {55.5f, 2.5f, 0.f}, {1.f, 5.f, 4.f}, "Ground", "End", true);
    }

    BoxCollider* detection = nullptr;
};

const Vector3 kDown{0.f, -1.f, 0.f};
const Vector3 kUp{0.f, 1.f, 0.f};
const Vector3 kRight{1.f, 0.f, 0.f};

struct RayCase {
    const char* name;
    Vector3 racer;  // the racer's position
    Vector3 offset; // ray origin relative to it
    Vector3 direction;
    float length;
    std::vector<const char*> layers;
    bool hits;
    const char* object = ""; // expected: name of the object hit,
    const char* tag = "";    // its tag,
    float distance = 0.f;
    float angleFromUp = 0.f; // and the angle of the normal from up, in degrees
};

// Names follow the movement code: ground ray (+0.1 down 0.25, ground), water ray (+0.3 down 0.5),
// front ray (+0.5 right 0.8, ground + destructible + wall; the breaker leaves out destructible),
// block ray (+0.5 right 0.2), punch ray (+1 right 1.5, destructible), flyer rays (down 0.8, up 1),
// and the rival's water (down 1), destructable (+1 right 2), wall (+1 right 3) and ice rays.
const std::vector<RayCase> kRayCases = {
    {"ground ray on flat ground",
     {0.f, 0.f, 0.f},
     {0.f, 0.1f, 0.f},
     kDown,
     0.25f,
     {"Ground"},
     true,
     "Flat",
     "Untagged",
     0.1f,
     0.f},
    {"ground ray in the air", {0.f, 1.f, 0.f}, {0.f, 0.1f, 0.f}, kDown, 0.25f, {"Ground"}, false},
    {"ground ray on the ramp",
     {12.f, 1.f, 0.f},
     {0.f, 0.1f, 0.f},
     kDown,
     0.25f,
     {"Ground"},
     true,
     "Ramp",
     "Untagged",
     0.1f,
     26.565f},
    {"ground ray on ice",
     {17.f, 2.f, 0.f},
     {0.f, 0.1f, 0.f},
     kDown,
     0.25f,
     {"Ground"},
     true,
     "Ice",
     "Ice",
     0.1f,
     0.f},
    {"ground ray over the pool misses the water",
     {45.f, 0.f, 0.f},
     {0.f, 0.1f, 0.f},
     kDown,
     0.25f,
     {"Ground"},
     false},
    {"water ray over the pool",
     {45.f, 0.1f, 0.f},
     {0.f, 0.3f, 0.f},
     kDown,
     0.5f,
     {"Water"},
     true,
     "WaterSurface",
     "Untagged",
     0.4f,
     0.f},
    {"water ray over dry ground", {0.f, 0.f, 0.f}, {0.f, 0.3f, 0.f}, kDown, 0.5f, {"Water"}, false},
    {"water ray inside the volume misses it",
     {45.f, -1.f, 0.f},
     {0.f, 0.3f, 0.f},
     kDown,
     0.5f,
     {"Water"},
     false},
    {"front ray at a wall",
     {23.5f, 0.f, 0.f},
     {0.f, 0.5f, 0.f},
     kRight,
     0.8f,
     {"Ground", "Destructible", "Wall"},
     true,
     "Wall",
     "Untagged",
     0.5f,
     90.f},
    {"front ray short of a wall",
     {23.f, 0.f, 0.f},
     {0.f, 0.5f, 0.f},
     kRight,
     0.8f,
     {"Ground", "Destructible", "Wall"},
     false},
    {"block ray at a wall",
     {23.85f, 0.f, 0.f},
     {0.f, 0.5f, 0.f},
     kRight,
     0.2f,
     {"Ground", "Destructible", "Wall"},
     true,
     "Wall",
     "Untagged",
     0.15f,
     90.f},
    {"block ray short of a wall",
     {23.5f, 0.f, 0.f},
     {0.f, 0.5f, 0.f},
     kRight,
     0.2f,
     {"Ground", "Destructible", "Wall"},
     false},
    {"front ray at a breakable wall",
     {29.5f, 0.f, 0.f},
     {0.f, 0.5f, 0.f},
     kRight,
     0.8f,
     {"Ground", "Destructible", "Wall"},
     true,
     "Breakable",
     "Untagged",
     0.5f,
     90.f},
    {"breaker's front ray passes a breakable wall",
     {29.5f, 0.f, 0.f},
     {0.f, 0.5f, 0.f},
     kRight,
     0.8f,
     {"Ground", "Wall"},
     false},
    {"punch ray at a breakable wall",
     {29.f, 0.f, 0.f},
     {0.f, 1.f, 0.f},
     kRight,
     1.5f,
     {"Destructible"},
     true,
     "Breakable",
     "Untagged",
     1.f,
     90.f},
    {"punch ray passes a solid wall",
     {23.f, 0.f, 0.f},
     {0.f, 1.f, 0.f},
     kRight,
     1.5f,
     {"Destructible"},
     false},
    {"front ray at the finish",
     {54.5f, 0.f, 0.f},
     {0.f, 0.5f, 0.f},
     kRight,
     0.8f,
     {"Ground", "Destructible", "Wall"},
     true,
     "Finish",
     "End",
     0.5f,
     90.f},
    {"flyer's down ray on the ramp",
     {12.f, 1.5f, 0.f},
     {0.f, 0.f, 0.f},
     kDown,
     0.8f,
     {"Ground"},
     true,
     "Ramp",
     "Untagged",
     0.5f,
     26.565f},
    {"flyer's top ray under the ceiling",
     {-3.f, 2.5f, 0.f},
     {0.f, 0.f, 0.f},
     kUp,
     1.f,
     {"Ground"},
     true,
     "Ceiling",
     "Untagged",
     0.5f,
     180.f},
    {"flyer's top ray in the open", {3.f, 2.5f, 0.f}, {0.f, 0.f, 0.f}, kUp, 1.f, {"Ground"}, false},
    {"rival's water ray",
     {45.f, 0.5f, 0.f},
     {0.f, 0.f, 0.f},
     kDown,
     1.f,
     {"Water"},
     true,
     "WaterSurface",
     "Untagged",
     0.5f,
     0.f},
    {"rival's destructable ray",
     {28.5f, 0.f, 0.f},
     {0.f, 1.f, 0.f},
     kRight,
     2.f,
     {"Destructible"},
     true,
     "Breakable",
     "Untagged",
     1.5f,
     90.f},
    {"rival's wall ray",
     {21.5f, 0.f, 0.f},
     {0.f, 1.f, 0.f},
     kRight,
     3.f,
     {"Wall"},
     true,
     "Wall",
     "Untagged",
     2.5f,
     90.f},
    {"rival's wall ray ignores a breakable wall",
     {28.5f, 0.f, 0.f},
     {0.f, 1.f, 0.f},
     kRight,
     3.f,
     {"Wall"},
     false},
    {"rival's ice ray on flat ground",
     {0.f, 0.f, 0.f},
     {0.f, 0.1f, 0.f},
     kDown,
     0.25f,
     {"Ground"},
     true,
     "Flat",
     "Untagged",
     0.1f,
     0.f},
};

TEST_F(TrackRays, EachRayOfTheMovementCode) {
    for (const RayCase& c : kRayCases) {
        SCOPED_TRACE(c.name);
        int mask = 0;
        for (const char* layer : c.layers) {
            mask |= LayerMask::GetMask(layer);
        }
        RaycastHit hit;
        const Vector3 origin = c.racer + c.offset;
        const bool hits = Physics::Raycast(origin, c.direction, c.length, mask, hit);
        ASSERT_EQ(hits, c.hits);
        EXPECT_EQ(Physics::Raycast(origin, c.direction, c.length, mask), c.hits);
        if (!hits) {
            continue;
        }
        EXPECT_EQ(hit.GetGameObject().Name(), c.object);
        EXPECT_TRUE(hit.collider->GetGameObject().CompareTag(c.tag));
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(test::AngleFromUp(hit.normal), c.angleFromUp, 0.01f);
        EXPECT_NEAR(glm::length(hit.normal), 1.f, 1e-5f);
        EXPECT_LT(glm::length(hit.point - (origin + c.direction * c.distance)), 1e-4f);
        // Short and long rays walk the bounds differently: a long one finds the same nearest hit.
        RaycastHit far;
        ASSERT_TRUE(Physics::Raycast(origin, c.direction, 1000.f, mask, far));
        EXPECT_EQ(far.collider, hit.collider);
        EXPECT_NEAR(far.distance, hit.distance, 1e-4f);
    }
}

TEST_F(TrackRays, FlatGroundNormalIsExactlyUp) {
    // The speed rule tells a slope from flat ground by an angle above 0: it must be 0 exactly.
    for (float x : {-9.5f, -3.3f, 0.f, 4.7f, 9.9f}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({x, 0.1f, 1.3f}, kDown, 0.25f, LayerMask::GetMask("Ground"), hit));
        EXPECT_EQ(hit.normal, Vector3(0.f, 1.f, 0.f));
        EXPECT_EQ(test::AngleFromUp(hit.normal), 0.f);
    }
}

TEST_F(TrackRays, PunchRayGivesTheWallsDetectionCollider) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({29.f, 1.f, 0.f}, kRight, 1.5f, LayerMask::GetMask("Destructible"), hit));
    EXPECT_EQ(hit.collider, detection);
    EXPECT_EQ(hit.GetRigidbody(), nullptr);
}

TEST_F(TrackRays, TriggersCanBeLeftOut) {
    const int idle = LayerMask::GetMask("Ground", "Destructible", "Wall");
    EXPECT_TRUE(Physics::Raycast({54.5f, 0.5f, 0.f}, kRight, 0.8f, idle, QueryTriggerInteraction::Collide));
    EXPECT_FALSE(Physics::Raycast({54.5f, 0.5f, 0.f}, kRight, 0.8f, idle, QueryTriggerInteraction::Ignore));
    Physics::SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics::Raycast({54.5f, 0.5f, 0.f}, kRight, 0.8f, idle));
    EXPECT_TRUE(Physics::Raycast({54.5f, 0.5f, 0.f}, kRight, 0.8f, idle, QueryTriggerInteraction::Collide));
}

TEST_F(TrackRays, RaysMissWhatTheyStartInAndMeshBackFaces) {
    EXPECT_FALSE(Physics::Raycast({0.f, -0.5f, 0.f}, kDown, 10.f, Physics::kAllLayers)); // inside the ground
    EXPECT_FALSE(
        Physics::Raycast({12.f, 0.5f, 0.f}, kUp, 5.f, LayerMask::GetMask("Ground"))); // under the ramp
    EXPECT_FALSE(Physics::Raycast({0.f, 1.f, 0.f}, Vector3(0.f), 10.f, Physics::kAllLayers)); // no direction
    EXPECT_FALSE(Physics::Raycast({0.f, 1.f, 0.f}, kDown, -1.f, Physics::kAllLayers));        // no reach
}

TEST_F(TrackRays, RaycastAllListsEachColliderOnceNearestFirst) {
    std::vector<RaycastHit> hits;
    ASSERT_EQ(Physics::RaycastAll({45.f, 5.f, 0.f}, kDown, 20.f, Physics::kAllLayers, hits), 3);
    EXPECT_EQ(hits[0].GetGameObject().Name(), "WaterSurface");
    EXPECT_EQ(hits[1].GetGameObject().Name(), "WaterVolume");
    EXPECT_EQ(hits[2].GetGameObject().Name(), "PoolFloor");
    EXPECT_NEAR(hits[0].distance, 5.f, 1e-4f);
    EXPECT_NEAR(hits[1].distance, 5.05f, 1e-4f);
    EXPECT_NEAR(hits[2].distance, 8.f, 1e-4f);
    // The vector is reused: a second call replaces what was there.
    EXPECT_EQ(Physics::RaycastAll({45.f, 5.f, 0.f}, kDown, 20.f, LayerMask::GetMask("Ground"), hits), 1);
    EXPECT_EQ(hits[0].GetGameObject().Name(), "PoolFloor");
}

TEST_F(TrackRays, HeadSphereTestUnderTheCeiling) {
    const int ground = LayerMask::GetMask("Ground");
    // The head sphere: radius 0.3 at +(0, 1.2, 0); the ceiling starts at y 3.
    EXPECT_TRUE(Physics::CheckSphere(Vector3(-3.f, 1.6f, 0.f) + Vector3(0.f, 1.2f, 0.f), 0.3f, ground));
    EXPECT_FALSE(Physics::CheckSphere(Vector3(-3.f, 1.4f, 0.f) + Vector3(0.f, 1.2f, 0.f), 0.3f, ground));
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::OverlapSphere({12.f, 1.2f, 0.f}, 0.3f, ground, found), 1); // the ramp's triangles
    EXPECT_EQ(found[0]->GetGameObject().Name(), "Ramp");
    EXPECT_EQ(Physics::OverlapSphere({12.f, 1.5f, 0.f}, 0.3f, ground, found), 0);
    EXPECT_TRUE(found.empty());
}

TEST_F(TrackRays, LayerAndEnabledChangesCountAtOnce) {
    GameObject& wall = *scene->Find("Wall");
    const int wallMask = LayerMask::GetMask("Wall");
    wall.SetLayer(LayerMask::NameToLayer("Ground"));
    EXPECT_FALSE(Physics::Raycast({21.5f, 1.f, 0.f}, kRight, 3.f, wallMask));
    wall.SetLayer(LayerMask::NameToLayer("Wall"));
    EXPECT_TRUE(Physics::Raycast({21.5f, 1.f, 0.f}, kRight, 3.f, wallMask));
    wall.GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({21.5f, 1.f, 0.f}, kRight, 3.f, wallMask));
    wall.GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast({21.5f, 1.f, 0.f}, kRight, 3.f, wallMask));
}

TEST_F(TrackRays, KinematicRacerIsHitWhereItsTransformIs) {
    GameObject& racer = Box("Racer", {0.f, 0.5f, 0.f}, {0.5f, 1.f, 0.5f}, "Character", "Player");
    Body(racer, true);
    const int character = LayerMask::GetMask("Character");
    StepFrames(3);
    for (float x : {1.f, 2.5f, 7.f}) {
        racer.GetTransform().SetPosition({x, 0.5f, 0.f}); // no physics step in between
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({x, 5.f, 0.f}, kDown, 10.f, character, hit));
        EXPECT_NEAR(hit.point.y, 1.f, 1e-4f);
        EXPECT_TRUE(hit.GetGameObject().CompareTag("Player"));
        EXPECT_EQ(&hit.GetTransform(), &racer.GetTransform());
        EXPECT_FALSE(Physics::Raycast({x - 1.f, 5.f, 0.f}, kDown, 10.f, character));
    }
}

// Rays on other layers leave a moved body alone; the first ray that can see it, or one of its
// trigger children on a layer of their own, finds it where its transform is.
TEST_F(TrackRays, AMovedBodyIsFoundByTheFirstRayOnItsLayersAfterRaysOnOthers) {
    GameObject& racer = Box("Racer", {0.f, 0.5f, 0.f}, {0.5f, 1.f, 0.5f}, "Character", "Player");
    Body(racer, true);
    GameObject& sensor = Box("Sensor", {0.f, 2.f, 0.f}, {0.5f, 0.5f, 0.5f}, "Default", "Untagged", true,
                             &racer.GetTransform());
    const int character = LayerMask::GetMask("Character");
    const int ground = LayerMask::GetMask("Ground");
    const int sensorMask = LayerMask::GetMask("Default");
    StepFrames(3);
    for (float x : {2.f, 6.f, 8.f}) {
        racer.GetTransform().SetPosition({x, 0.5f, 0.f});
        ASSERT_TRUE(Physics::Raycast({x, 5.f, 0.f}, kDown, 10.f, ground)); // the flat ground, not the racer
        EXPECT_FALSE(
            Physics::Raycast({x, 5.f, 0.f}, kDown, 10.f, sensorMask, QueryTriggerInteraction::Ignore));
        RaycastHit hit;
        ASSERT_TRUE(
            Physics::Raycast({x, 5.f, 0.f}, kDown, 10.f, sensorMask, hit, QueryTriggerInteraction::Collide));
        EXPECT_EQ(hit.collider, sensor.GetComponent<BoxCollider>());
        EXPECT_NEAR(hit.point.y, 2.25f, 1e-4f);
        ASSERT_TRUE(Physics::Raycast({x, 1.5f, 0.f}, kDown, 10.f, character | ground, hit));
        EXPECT_EQ(&hit.GetTransform(), &racer.GetTransform());
        EXPECT_NEAR(hit.point.y, 1.f, 1e-4f);
        EXPECT_FALSE(Physics::Raycast({x - 1.f, 5.f, 0.f}, kDown, 10.f, character));
    }
}

// Rays in a row with nothing moved in between reuse the first one's preparation; a body moved
// onto a layer that a ray has already looked at must still be found where it now is.
TEST_F(TrackRays, AMovedBodyPutOnAQueriedLayerIsFoundWhereItIs) {
    GameObject& racer = Box("Racer", {0.f, 0.5f, 0.f}, {0.5f, 1.f, 0.5f}, "Character", "Player");
    Body(racer, true);
    const int character = LayerMask::GetMask("Character");
    const int wall = LayerMask::GetMask("Wall");
    StepFrames(3);
    racer.GetTransform().SetPosition({6.f, 0.5f, 0.f});
    EXPECT_FALSE(Physics::Raycast({6.f, 5.f, 0.f}, kDown, 4.5f, wall)); // prepares the Wall layer
    racer.SetLayer(LayerMask::NameToLayer("Wall"));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({6.f, 5.f, 0.f}, kDown, 10.f, wall, hit));
    EXPECT_EQ(&hit.GetTransform(), &racer.GetTransform());
    EXPECT_NEAR(hit.point.y, 1.f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({0.f, 5.f, 0.f}, kDown, 10.f, wall | character));
}

// A box, and a sphere (which a turn about its centre leaves where it is, as a spinning coin).
TEST_F(TrackRays, StaticColliderFollowsItsTransform) {
    for (const bool sphere : {false, true}) {
        SCOPED_TRACE(sphere ? "sphere" : "box");
        GameObject& coin = Box("Coin", {3.f, 1.f, 0.f}, {0.5f, 0.5f, 0.5f}, "Default", "Untagged", true);
        if (sphere) {
            Destroy(*coin.GetComponent<BoxCollider>());
            auto& ball = coin.AddComponent<SphereCollider>();
            ball.SetRadius(0.25f);
            ball.SetIsTrigger(true);
        }
        const int mask = LayerMask::GetMask("Default");
        StepFrames(1);
        EXPECT_TRUE(Physics::Raycast({3.f, 5.f, 0.f}, kDown, 10.f, mask));
        for (int frame = 0; frame < 5; ++frame) {
            coin.GetTransform().SetLocalRotation(coin.GetTransform().LocalRotation() * math::Euler(0.f, 0.f, 90.f)); // a cube: the same shape
            StepFrames(1);
        }
        coin.GetTransform().SetPosition({3.f, 2.f, 0.f});
        StepFrames(2);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({3.f, 5.f, 0.f}, kDown, 10.f, mask, hit));
        EXPECT_NEAR(hit.point.y, 2.25f, 1e-3f);
        // Moved again between steps: seen at once, as it moved lately.
        coin.GetTransform().SetPosition({6.f, 2.f, 0.f});
        EXPECT_FALSE(Physics::Raycast({3.f, 5.f, 0.f}, kDown, 10.f, mask));
        EXPECT_TRUE(Physics::Raycast({6.f, 5.f, 0.f}, kDown, 10.f, mask));
        Destroy(coin);
        StepFrames(1);
    }
}

// A spinning sphere is left as placed only while nothing but its own turn changed: its parent
// moving it, or its own scale, places it again.
TEST_F(TrackRays, ASpinningSphereFollowsItsParentAndItsScale) {
    GameObject& holder = scene->CreateGameObject("Holder");
    holder.GetTransform().SetPosition({3.f, 1.f, 0.f});
    GameObject& coin = scene->CreateGameObject("Coin", &holder.GetTransform());
    auto& ball = coin.AddComponent<SphereCollider>();
    ball.SetRadius(0.25f);
    ball.SetIsTrigger(true);
    const int mask = LayerMask::GetMask("Default");
    auto spin = [&] {
        for (int frame = 0; frame < 3; ++frame) {
            coin.GetTransform().SetLocalRotation(coin.GetTransform().LocalRotation() * math::Euler(0.f, 30.f, 0.f));
            StepFrames(1);
        }
    };
    auto topAt = [&](float x) {
        RaycastHit hit;
        return Physics::Raycast({x, 5.f, 0.f}, kDown, 10.f, mask, hit) ? hit.point.y : -100.f;
    };
    spin();
    EXPECT_NEAR(topAt(3.f), 1.25f, 1e-3f);
    holder.GetTransform().SetPosition({6.f, 2.f, 0.f});
    spin();
    EXPECT_NEAR(topAt(6.f), 2.25f, 1e-3f);
    EXPECT_EQ(topAt(3.f), -100.f) << "nothing left where it was";
    coin.GetTransform().SetLocalScale({2.f, 2.f, 2.f});
    spin();
    EXPECT_NEAR(topAt(6.f), 2.5f, 1e-3f);
}

// The world follows only the transforms that changed: a collider long at rest is found where it is
// after a move of an ancestor several levels up, after being moved under another parent, and a
// collider destroyed after a move (before any step) leaves nothing behind.
TEST_F(TrackRays, CollidersLongAtRestFollowWhateverMovesThem) {
    GameObject& grand = scene->CreateGameObject("Grand");
    GameObject& middle = scene->CreateGameObject("Middle", &grand.GetTransform());
    GameObject& block = Box("Block", {-6.f, 6.f, 0.f}, {1.f, 1.f, 1.f}, "Default", "Untagged", false,
                            &middle.GetTransform());
    GameObject& carrier = scene->CreateGameObject("Carrier");
    const int mask = LayerMask::GetMask("Default");
    auto topAt = [&](float x) {
        RaycastHit hit;
        return Physics::Raycast({x, 20.f, 0.f}, kDown, 40.f, mask, hit) ? hit.point.y : -100.f;
    };
    StepFrames(120); // at rest for two seconds: no longer among the recent movers
    EXPECT_NEAR(topAt(-6.f), 6.5f, 1e-4f);

    grand.GetTransform().SetPosition({0.f, 2.f, 0.f});
    StepFrames(2); // a physics step, which brings still colliders up to date
    EXPECT_NEAR(topAt(-6.f), 8.5f, 1e-4f) << "the grandparent's move reaches it";

    carrier.GetTransform().SetPosition({-3.f, 0.f, 0.f});
    block.GetTransform().SetParent(&carrier.GetTransform()); // keeps its place in the world
    StepFrames(120);
    carrier.GetTransform().SetPosition({-1.f, 0.f, 0.f});
    StepFrames(2); // a physics step, which brings still colliders up to date
    EXPECT_EQ(topAt(-6.f), -100.f);
    EXPECT_NEAR(topAt(-4.f), 8.5f, 1e-4f) << "it follows its new parent";
    grand.GetTransform().SetPosition({0.f, -5.f, 0.f});
    StepFrames(2); // a physics step, which brings still colliders up to date
    EXPECT_NEAR(topAt(-4.f), 8.5f, 1e-4f) << "and no longer its old one";

    carrier.GetTransform().SetPosition({3.f, 0.f, 0.f});
    engine::Destroy(block);
    StepFrames(2);
    EXPECT_EQ(topAt(-4.f), -100.f);
    EXPECT_EQ(topAt(0.f), -100.f);
}

TEST_F(TrackRays, ScaledAndRotatedShapes) {
    GameObject& box = Box("Scaled", {-6.f, 3.f, 0.f}, {1.f, 1.f, 1.f});
    box.GetTransform().SetLocalScale({2.f, 4.f, 2.f});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-6.f, 10.f, 0.f}, kDown, 20.f, LayerMask::GetMask("Default"), hit));
    EXPECT_NEAR(hit.point.y, 5.f, 1e-4f);                // half of 4 above the centre
    box.GetTransform().SetEulerAngles({0.f, 0.f, 45.f}); // still since it was added: not watched
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({-8.f, 3.f, 0.f}, kRight, 5.f, LayerMask::GetMask("Default"), hit));
    EXPECT_NEAR(std::fabs(hit.normal.x), std::sqrt(0.5f), 1e-4f); // a face at 45 degrees
    EXPECT_NEAR(std::fabs(hit.normal.y), std::sqrt(0.5f), 1e-4f);
}

TEST(LayerMaskTable, NamesAndMasks) {
    LayerMask::ResetLayerNames();
    struct Case {
        const char* name;
        int layer;
    };
    for (const Case& c : std::vector<Case>{{"Default", 0},
                                           {"Ignore Raycast", 2},
                                           {"Water", 4},
                                           {"Character", 8},
                                           {"Obstacles", 9},
                                           {"Ground", 10},
                                           {"Destructible", 11},
                                           {"Wall", 12}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer);
        EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
        EXPECT_EQ(LayerMask::GetMask(c.name), 1 << c.layer);
    }
    EXPECT_EQ(LayerMask::GetMask("Ground", "Destructible", "Wall"), (1 << 10) | (1 << 11) | (1 << 12));
    EXPECT_EQ(LayerMask::NameToLayer("ground"), -1); // names match exactly
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_EQ(LayerMask::LayerToName(3), "");
    EXPECT_EQ(LayerMask::LayerToName(32), "");
    EXPECT_EQ(LayerMask::LayerToName(-1), "");
}

TEST(LayerMaskTable, UnknownNamesAreLoggedAndLeftOut) {
    LayerMask::ResetLayerNames();
    ScopedLogCapture log;
    EXPECT_EQ(LayerMask::GetMask("Ground", "Grond"), 1 << 10);
    EXPECT_EQ(log->Count(LogLevel::Warning, "\"Grond\""), 1);
}

TEST(LayerMaskTable, GameNamesItsLayers) {
    LayerMask::ResetLayerNames();
    LayerMask::SetLayerName(20, "Hair");
    EXPECT_EQ(LayerMask::NameToLayer("Hair"), 20);
    LayerMask::SetLayerName(20, "");
    EXPECT_EQ(LayerMask::NameToLayer("Hair"), -1);
    EXPECT_THROW(LayerMask::SetLayerName(32, "X"), std::out_of_range);
    EXPECT_THROW(LayerMask::SetLayerName(-1, "X"), std::out_of_range);
    LayerMask::ResetLayerNames();
}

} // namespace
