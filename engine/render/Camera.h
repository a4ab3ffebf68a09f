#pragma once
// A camera component: orthographic or perspective projection from its object's pose, the
// conversions between world, viewport and screen points, rays through viewport points and the
// six frustum planes. The camera looks along its object's forward axis (+Z, left-handed, Y up).
//
// Viewport points are (x, y) in 0..1 from the bottom left of the view, z = distance in front of the
// camera along its forward axis. Screen points are the same in pixels. Every camera renders to the
// whole screen, whose size in pixels the window (or a test) sets with SetScreenSize.

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <array>
#include <vector>

namespace engine {

// Points p with Dot(normal, p) + distance == 0; normal is of unit length.
struct Plane {
    Vector3 normal{0.f, 1.f, 0.f};
    float distance = 0.f;

    Plane() = default;
    Plane(const Vector3& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}
    // The plane through `point` facing `inNormal` (normalised here).
    Plane(const Vector3& inNormal, const Vector3& point);
    // Signed distance: positive on the side the normal points to.
    float GetDistanceToPoint(const Vector3& p) const { return glm::dot(normal, p) + distance; }
};

struct Ray {
    Vector3 origin{0.f};
    Vector3 direction{0.f, 0.f, 1.f}; // of unit length
    Vector3 GetPoint(float t) const { return origin + direction * t; }
};

class Camera : public Component {
public:
    // Frustum planes in this order; their normals point into the frustum.
    enum PlaneIndex { Left = 0, Right = 1, Bottom = 2, Top = 3, Near = 4, Far = 5 };
    using FrustumPlanes = std::array<Plane, 6>;

    // The first active, enabled camera whose object is tagged "MainCamera" (in order of
    // activation); nullptr when there is none.
    static Camera* Main();
    static const char* const kMainCameraTag; // "MainCamera"

    // Size in pixels of the screen every camera renders to; the window sets it when it opens or is
    // resized. Sizes below 1 are taken as 1. Default 1080 x 1920, a portrait phone.
    static void SetScreenSize(int width, int height);
    static int ScreenWidth();
    static int ScreenHeight();

    bool Orthographic() const { return _orthographic; }
    void SetOrthographic(bool orthographic) { _orthographic = orthographic; }
    // Half the height of the view in world units (orthographic cameras).
    float OrthographicSize() const { return _orthographicSize; }
    void SetOrthographicSize(float size) { _orthographicSize = size; }
    // Vertical field of view in degrees (perspective cameras).
    float FieldOfView() const { return _fieldOfView; }
    void SetFieldOfView(float degrees) { _fieldOfView = degrees; }
    float NearClipPlane() const { return _nearClipPlane; }
    void SetNearClipPlane(float distance) { _nearClipPlane = distance; }
    float FarClipPlane() const { return _farClipPlane; }
    void SetFarClipPlane(float distance) { _farClipPlane = distance; }

    // What the renderer needs besides the projection: the clear colour (linear RGBA), the drawing
    // order among cameras (lower first) and the layers drawn (bit i for layer i).
    Vector4 BackgroundColor() const { return _backgroundColor; }
    void SetBackgroundColor(const Vector4& rgba) { _backgroundColor = rgba; }
    float Depth() const { return _depth; }
    void SetDepth(float depth) { _depth = depth; }
    uint32_t CullingMask() const { return _cullingMask; }
    void SetCullingMask(uint32_t mask) { _cullingMask = mask; }

    int PixelWidth() const { return ScreenWidth(); }
    int PixelHeight() const { return ScreenHeight(); }
    // Width over height of the view.
    float Aspect() const;

    // World to camera space (camera at the origin looking along +Z); the object's scale is ignored.
    Matrix4 WorldToCameraMatrix() const;
    // Camera space to clip space, depth -1 (near) to 1 (far), as OpenGL expects.
    Matrix4 ProjectionMatrix() const;
    Matrix4 ViewProjectionMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }

    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // The world point at viewport (x, y) and distance z in front of the camera.
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ScreenToViewportPoint(const Vector3& screen) const;
    Vector3 ViewportToScreenPoint(const Vector3& viewport) const;

    // The ray from the near plane through viewport (x, y); z is ignored. Perspective rays spread
    // from the camera's position, orthographic rays run parallel to its forward axis.
    Ray ViewportPointToRay(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector3& screen) const;

    // The six planes of the current view volume (see PlaneIndex), computed from the current pose.
    FrustumPlanes CalculateFrustumPlanes() const;
    // Writes them into `out` (no allocation): what culling does every frame.
    void CalculateFrustumPlanes(FrustumPlanes& out) const;

    Camera() = default;
    ~Camera() override;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool _orthographic = false;
    float _orthographicSize = 5.f;
    float _fieldOfView = 60.f;
    float _nearClipPlane = 0.3f;
    float _farClipPlane = 1000.f;
    Vector4 _backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
    float _depth = -1.f;
    uint32_t _cullingMask = 0xFFFFFFFFu;
    bool _listed = false; // in the list of active cameras that Main() searches
};

} // namespace engine
