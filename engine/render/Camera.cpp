/*
 * Turns a camera's pose and lens settings into matrices, point conversions, rays and frustum
 * planes, and keeps the list of enabled cameras that Main searches. Matrices are rebuilt from the
 * current transform and screen size at each call, so no cached value can go stale. Conversions
 * between world and screen pass through viewport coordinates, where z stays the distance along the
 * camera's forward axis. The screen size and the camera list are statics shared by all cameras.
 */
#include "engine/render/Camera.h"

#include "engine/object/GameObject.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct ScreenSize {
    int width = 1080;
    int height = 1920;
};
ScreenSize& Screen() {
    static ScreenSize size;
    return size;
}

// Cameras active and enabled, in order of activation: Main() takes the first tagged one.
std::vector<Camera*>& ActiveCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

// Row i of a column-major matrix.
Vector4 Row(const Matrix4& m, int i) {
    return {m[0][i], m[1][i], m[2][i], m[3][i]};
}

// The whole row is divided by the length of its normal, so that distance comes out in world units:
// (0, 0, 2, 6) becomes normal (0, 0, 1) and distance 3. A row without a normal gets a fixed plane
// instead of a division by zero.
Plane PlaneFromRow(const Vector4& r) {
    const Vector3 n(r.x, r.y, r.z);
    const float length = glm::length(n);
    if (length <= 0.f) {
        return Plane(Vector3(0.f, 0.f, 1.f), 0.f);
    }
    return Plane(n / length, r.w / length);
}

} // namespace

// The distance must use the normalised normal too. Normal (0, 2, 0) through (0, 3, 0) gives
// distance -3, so a point at y = 5 lies 2 in front.
Plane::Plane(const Vector3& inNormal, const Vector3& point)
    : normal(math::Normalized(inNormal)), distance(-glm::dot(math::Normalized(inNormal), point)) {}

const char* const Camera::kMainCameraTag = "MainCamera";

Camera* Camera::Main() {
    for (Camera* c : ActiveCameras()) {
        if (c->GetGameObject().CompareTag(kMainCameraTag)) {
            return c;
        }
    }
    return nullptr;
}

void Camera::SetScreenSize(int width, int height) {
    // At least one pixel each way keeps the divisions in Aspect and ScreenToViewportPoint away
    // from zero.
    Screen().width = std::max(1, width);
    Screen().height = std::max(1, height);
}
int Camera::ScreenWidth() {
    return Screen().width;
}
int Camera::ScreenHeight() {
    return Screen().height;
}

float Camera::Aspect() const {
    return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight());
}

Matrix4 Camera::WorldToCameraMatrix() const {
    const Transform& t = GetTransform();
    const Matrix4 rotationInverse = glm::mat4_cast(glm::inverse(t.Rotation()));
    // glm::translate multiplies on the right, so a point is first moved by minus the position and
    // then turned. An unrotated camera at z = -10 sees the world's origin at z = 10.
    return glm::translate(rotationInverse, -t.Position());
}

Matrix4 Camera::ProjectionMatrix() const {
    if (_orthographic) {
        const float halfHeight = _orthographicSize;
        // On the default 1080 x 1920 screen a size of 5 gives a half width of 5 * 0.5625 = 2.8125.
        const float halfWidth = halfHeight * Aspect();
        return glm::orthoLH_NO(-halfWidth, halfWidth, -halfHeight, halfHeight, _nearClipPlane, _farClipPlane);
    }
    return glm::perspectiveLH_NO(_fieldOfView * math::kDeg2Rad, Aspect(), _nearClipPlane, _farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector4 cameraSpace = WorldToCameraMatrix() * Vector4(world, 1.f);
    const Vector4 clip = ProjectionMatrix() * cameraSpace;
    // A point in the camera's own plane has no projection; report the view centre at depth 0.
    const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // The z returned is the camera-space distance, not clip depth, which lets ViewportToWorldPoint
    // reverse the conversion. Behind a perspective camera w is negative and x and y come out
    // mirrored, so check z first.
    return {(clip.x / w + 1.f) * 0.5f, (clip.y / w + 1.f) * 0.5f, cameraSpace.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    float halfHeight = _orthographicSize;
    if (!_orthographic) {
        // A perspective view widens with distance: at 60 degrees and z = 10 the half height is 10
        // * tan(30) = 5.77. At z = 0 every viewport point falls on the camera's position.
        halfHeight = viewport.z * std::tan(_fieldOfView * 0.5f * math::kDeg2Rad);
    }
    const float halfWidth = halfHeight * Aspect();
    const Vector3 cameraSpace((viewport.x * 2.f - 1.f) * halfWidth, (viewport.y * 2.f - 1.f) * halfHeight,
                              viewport.z);
    const Transform& t = GetTransform();
    return t.Position() + t.Rotation() * cameraSpace;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
    return {screen.x / static_cast<float>(PixelWidth()), screen.y / static_cast<float>(PixelHeight()),
            screen.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
    return {viewport.x * static_cast<float>(PixelWidth()), viewport.y * static_cast<float>(PixelHeight()),
            viewport.z};
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    Ray ray;
    ray.origin = ViewportToWorldPoint(Vector3(viewport.x, viewport.y, _nearClipPlane));
    if (_orthographic) {
        ray.direction = GetTransform().Forward();
    } else {
        const Vector3 away = ray.origin - GetTransform().Position();
        // A near plane at 0 puts every origin on the camera: use the direction at distance 1.
        ray.direction = glm::length(away) > 0.f
                            ? glm::normalize(away)
                            : math::Normalized(ViewportToWorldPoint(Vector3(viewport.x, viewport.y, 1.f)) -
                                               GetTransform().Position());
    }
    return ray;
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

Camera::FrustumPlanes Camera::CalculateFrustumPlanes() const {
    FrustumPlanes planes;
    CalculateFrustumPlanes(planes);
    return planes;
}

// Inside the left plane clip x >= -w, so the row sum r3 + r0 times the point is at least 0. The
// positive side is thus the inside for all six planes, and culling relies on that sign.
void Camera::CalculateFrustumPlanes(FrustumPlanes& out) const {
    // Planes read off the rows of the view-projection matrix: clip-space -w <= x, y, z <= w.
    const Matrix4 m = ViewProjectionMatrix();
    const Vector4 r0 = Row(m, 0);
    const Vector4 r1 = Row(m, 1);
    const Vector4 r2 = Row(m, 2);
    const Vector4 r3 = Row(m, 3);
    out[Left] = PlaneFromRow(r3 + r0);
    out[Right] = PlaneFromRow(r3 - r0);
    out[Bottom] = PlaneFromRow(r3 + r1);
    out[Top] = PlaneFromRow(r3 - r1);
    // This sum fits a clip depth starting at -1, as ProjectionMatrix produces; a depth range of 0
    // to 1 would need r2 alone.
    out[Near] = PlaneFromRow(r3 + r2);
    out[Far] = PlaneFromRow(r3 - r2);
}

void Camera::OnEnable() {
    if (!_listed) {
        // A camera enabled again joins at the end, so another camera with the main tag may now
        // come before it in Main.
        ActiveCameras().push_back(this);
        _listed = true;
    }
}

void Camera::OnDisable() {
    if (_listed) {
        std::erase(ActiveCameras(), this);
        _listed = false;
    }
}

void Camera::OnDestroy() {
    OnDisable();
}

// A camera freed without its engine calls (a world torn down) must not stay listed.
Camera::~Camera() {
    // Within a destructor this call resolves to Camera's own OnDisable, and it does nothing if the
    // camera has already left the list.
    OnDisable();
}

} // namespace engine
