/*
 * Checks a camera's projections, rays, frustum planes and main-camera lookup against values worked
 * out by hand. The fixture gives the tests one camera, tagged as the main one, on a screen 1080
 * wide and 1920 high, and the tests pose it through its object's transform. The screen size is
 * static state shared by all cameras, so it is set before and put back after a test. Viewport
 * points run from 0 to 1 from the bottom left, and their z is the distance in front of the camera.
 */
#include "EngineFixture.h"

#include "engine/base/Log.h"
#include "engine/render/Camera.h"

#include <cmath>

using namespace engine;

namespace {

// An absolute tolerance; checks on pixels or far points pass a larger one, since float error grows
// with the size of the numbers.
constexpr float kEps = 1e-4f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

class Cameras : public test::EngineFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, because the scene used below comes from it.
        EngineFixture::SetUp();
        Camera::SetScreenSize(1080, 1920);
        camObject = &scene->CreateGameObject("Main Camera");
        camObject->SetTag(Camera::kMainCameraTag);
        cam = &camObject->AddComponent<Camera>();
    }
    void TearDown() override {
        // Some tests change the screen size, and it would otherwise carry over into whatever test
        // runs next.
        Camera::SetScreenSize(1080, 1920);
        EngineFixture::TearDown();
    }
    GameObject* camObject = nullptr;
    Camera* cam = nullptr;
};

} // namespace

TEST_F(Cameras, PerspectiveViewportOfPointsOnTheViewEdges) {
    cam->SetFieldOfView(60.f);
    // Half the vertical field of view at depth 10: 10 * tan(30 degrees) is about 5.77, and the
    // aspect of 0.5625 makes the half width about 3.25.
    const float halfHeight = 10.f * std::tan(30.f * math::kDeg2Rad);
    const float halfWidth = halfHeight * 1080.f / 1920.f;
    ExpectNear(cam->WorldToViewportPoint({0.f, 0.f, 10.f}), {0.5f, 0.5f, 10.f});
    ExpectNear(cam->WorldToViewportPoint({halfWidth, halfHeight, 10.f}), {1.f, 1.f, 10.f});
    ExpectNear(cam->WorldToViewportPoint({-halfWidth, -halfHeight, 10.f}), {0.f, 0.f, 10.f});
    ExpectNear(cam->WorldToScreenPoint({halfWidth, 0.f, 10.f}), {1080.f, 960.f, 10.f}, 1e-2f);
}

TEST_F(Cameras, OrthographicViewportFollowsSizeAndAspect) {
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(5.f);
    // The size is half the view's height, so the half width is 5 * 0.5625 = 2.8125.
    const float halfWidth = 5.f * 1080.f / 1920.f;
    // Depth does not change an orthographic projection.
    for (float z : {1.f, 50.f}) {
        ExpectNear(cam->WorldToViewportPoint({halfWidth, 5.f, z}), {1.f, 1.f, z});
        ExpectNear(cam->WorldToViewportPoint({0.f, -5.f, z}), {0.5f, 0.f, z});
    }
    // A square screen widens the half width to 5. The camera is not told of the change, so it must
    // not go on using an aspect taken earlier.
    Camera::SetScreenSize(1000, 1000);
    ExpectNear(cam->WorldToViewportPoint({5.f, 5.f, 3.f}), {1.f, 1.f, 3.f});
}

TEST_F(Cameras, ViewportAndWorldRoundTripUnderAnyPose) {
    struct Case {
        bool orthographic;
        Vector3 position;
        Vector3 euler;
    };
    const Case cases[] = {
        {false, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}},      {false, {3.f, 8.f, -12.f}, {30.f, -40.f, 0.f}},
        {false, {-1.f, 2.f, 5.f}, {10.f, 170.f, 25.f}}, {true, {4.f, 20.f, -3.f}, {90.f, 0.f, 0.f}},
        {true, {0.f, 1.f, 2.f}, {-15.f, 60.f, 5.f}},
    };
    // The depths are positive and differ, so a perspective point lies in front of the camera and
    // can be brought back from the world unambiguously.
    const Vector3 viewportPoints[] = {{0.5f, 0.5f, 5.f}, {0.f, 1.f, 2.f}, {0.9f, 0.2f, 40.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ortho " << c.orthographic << " euler " << c.euler.x << ","
                                        << c.euler.y << "," << c.euler.z);
        cam->SetOrthographic(c.orthographic);
        camObject->GetTransform().SetPosition(c.position);
        camObject->GetTransform().SetEulerAngles(c.euler);
        for (const Vector3& v : viewportPoints) {
            const Vector3 world = cam->ViewportToWorldPoint(v);
            ExpectNear(cam->WorldToViewportPoint(world), v, 1e-3f);
            // Half a pixel of a 1920-pixel height is about 0.00026 of the viewport, so this is a
            // tighter check in y than the one above.
            ExpectNear(cam->WorldToScreenPoint(world), cam->ViewportToScreenPoint(v), 0.5f);
            ExpectNear(cam->ScreenToWorldPoint(cam->ViewportToScreenPoint(v)), world, 1e-3f);
        }
    }
}

TEST_F(Cameras, PerspectiveRaysStartOnTheNearPlaneAndSpreadFromTheCamera) {
    camObject->GetTransform().SetPosition({1.f, 2.f, 3.f});
    camObject->GetTransform().SetEulerAngles({0.f, 90.f, 0.f}); // looks along +X
    cam->SetNearClipPlane(0.5f);
    // The z of 123 must have no effect: the ray starts on the near plane, 0.5 along +X from the
    // camera at x = 1, hence 1.5.
    const Ray centre = cam->ViewportPointToRay({0.5f, 0.5f, 123.f});
    ExpectNear(centre.origin, {1.5f, 2.f, 3.f});
    ExpectNear(centre.direction, {1.f, 0.f, 0.f});

    // A ray through a corner passes through that corner at every depth.
    const Ray corner = cam->ViewportPointToRay({1.f, 0.f, 0.f});
    EXPECT_NEAR(glm::length(corner.direction), 1.f, kEps);
    const Vector3 far = cam->ViewportToWorldPoint({1.f, 0.f, 20.f});
    const Vector3 along = glm::normalize(far - corner.origin);
    ExpectNear(along, corner.direction);

    // Pixel (1080, 0) is viewport (1, 0), the bottom right corner, so both ways of asking must
    // give the same ray.
    const Ray fromScreen = cam->ScreenPointToRay({1080.f, 0.f, 0.f});
    ExpectNear(fromScreen.origin, corner.origin);
    ExpectNear(fromScreen.direction, corner.direction);
}

TEST_F(Cameras, OrthographicRaysAreParallel) {
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(4.f);
    camObject->GetTransform().SetEulerAngles({90.f, 0.f, 0.f}); // looks down
    const Ray a = cam->ViewportPointToRay({0.f, 0.f, 0.f});
    const Ray b = cam->ViewportPointToRay({1.f, 1.f, 0.f});
    ExpectNear(a.direction, {0.f, -1.f, 0.f});
    ExpectNear(b.direction, a.direction);
    // The origins are opposite corners of the view rectangle: 8 high and 8 * 0.5625 = 4.5 wide, so
    // about 9.18 apart. Looking down, the height of the view lies along world Z.
    EXPECT_NEAR(glm::length(b.origin - a.origin), glm::length(Vector3(8.f * 1080.f / 1920.f, 0.f, 8.f)),
                1e-3f);
}

TEST_F(Cameras, FrustumPlanesFaceInwardAndBoundTheView) {
    Camera::SetScreenSize(1000, 1000);
    cam->SetFieldOfView(90.f);
    cam->SetNearClipPlane(1.f);
    cam->SetFarClipPlane(100.f);
    const Camera::FrustumPlanes planes = cam->CalculateFrustumPlanes();
    // With 90 degrees and a square screen the side planes stand at 45 degrees, so their unit
    // normals have two equal parts of about 0.707.
    const float s = std::sqrt(0.5f);
    ExpectNear(planes[Camera::Left].normal, {s, 0.f, s});
    ExpectNear(planes[Camera::Right].normal, {-s, 0.f, s});
    ExpectNear(planes[Camera::Bottom].normal, {0.f, s, s});
    ExpectNear(planes[Camera::Top].normal, {0.f, -s, s});
    ExpectNear(planes[Camera::Near].normal, {0.f, 0.f, 1.f});
    // The distance is the offset in normal · point + distance = 0: at z = 1 that gives 1 - 1, and
    // on the far plane -100 + 100.
    EXPECT_NEAR(planes[Camera::Near].distance, -1.f, 1e-3f);
    ExpectNear(planes[Camera::Far].normal, {0.f, 0.f, -1.f});
    EXPECT_NEAR(planes[Camera::Far].distance, 100.f, 1e-2f);

    struct Probe {
        Vector3 point;
        bool inside;
    };
    const Probe probes[] = {{{0.f, 0.f, 50.f}, true},   {{9.f, 0.f, 10.f}, true},
                            {{11.f, 0.f, 10.f}, false}, {{0.f, -11.f, 10.f}, false},
                            {{0.f, 0.f, 0.5f}, false},  {{0.f, 0.f, 101.f}, false}};
    for (const Probe& p : probes) {
        bool inside = true;
        for (const Plane& plane : planes) {
            // A point on a plane counts as inside. For (9, 0, 10) the right plane gives (10 - 9) *
            // 0.707, for (11, 0, 10) the same amount below zero.
            inside = inside && plane.GetDistanceToPoint(p.point) >= 0.f;
        }
        EXPECT_EQ(inside, p.inside) << p.point.x << "," << p.point.y << "," << p.point.z;
    }
}

TEST_F(Cameras, MainIsTheFirstActiveTaggedCamera) {
    EXPECT_EQ(Camera::Main(), cam);
    GameObject& other = scene->CreateGameObject("Other");
    // This camera comes before the second tagged one, so finding that one later shows that the tag
    // decides and not just the order.
    Camera& untagged = other.AddComponent<Camera>();
    GameObject& second = scene->CreateGameObject("Second");
    second.SetTag(Camera::kMainCameraTag);
    Camera& tagged = second.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), cam);

    camObject->SetActive(false);
    EXPECT_EQ(Camera::Main(), &tagged);
    // The first camera's object is still inactive and the remaining enabled camera has no tag, so
    // nothing qualifies.
    tagged.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    (void)untagged;

    camObject->SetActive(true);
    EXPECT_EQ(Camera::Main(), cam);
    // The second tagged camera is still disabled, so null is expected once the frame has carried
    // out the destruction.
    Destroy(*camObject);
    StepFrames(1);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(Cameras, ScreenSizeBelowOnePixelIsClamped) {
    // Zero and negative sizes both become 1, which also keeps the aspect from dividing by zero.
    Camera::SetScreenSize(0, -5);
    EXPECT_EQ(cam->PixelWidth(), 1);
    EXPECT_EQ(cam->PixelHeight(), 1);
    EXPECT_FLOAT_EQ(cam->Aspect(), 1.f);
}
