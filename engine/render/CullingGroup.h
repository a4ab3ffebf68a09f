#pragma once
// Bounding-sphere visibility culling. A group reads an array of spheres owned by its user, in
// place, tests the first `count` of them against its target camera's view volume at each update,
// and reports every sphere whose visibility changed since the previous update, in index order.
//
//   std::vector<BoundingSphere> spheres(500);
//   group.SetTargetCamera(&camera);
//   group.SetBoundingSpheres(spheres.data(), 500); // capacity: the sphere limit
//   group.SetBoundingSphereCount(10);
//   group.SetOnStateChanged([](const CullingGroupEvent& e) { ... });
//
// Spheres start invisible, so the first update reports every visible one. A sphere dropped by a
// lower count forgets its state at once: given back later, it is reported again when visible.
// The frame loop calls CullingGroup::UpdateAll() once per frame, before drawing. An update
// allocates nothing.

#include "engine/base/Math.h"
#include "engine/object/ObjectHandle.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Camera;

struct BoundingSphere {
    Vector3 position{0.f};
    float radius = 0.f;

    BoundingSphere() = default;
    BoundingSphere(const Vector3& inPosition, float inRadius) : position(inPosition), radius(inRadius) {}
};

struct CullingGroupEvent {
    int index = -1;
    bool isVisible = false;
    bool wasVisible = false;
    bool hasBecomeVisible() const { return isVisible && !wasVisible; }
    bool hasBecomeInvisible() const { return !isVisible && wasVisible; }
};

class CullingGroup {
public:
    using StateChanged = std::function<void(const CullingGroupEvent&)>;

    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The camera whose view volume the spheres are tested against; nullptr for none (nothing is
    // tested then). A camera that is destroyed later is noticed and dropped.
    void SetTargetCamera(Camera* camera);
    Camera* TargetCamera() const;

    // The caller's array of `capacity` spheres, read in place: changing a sphere is a plain write
    // into it. The caller keeps the array alive until it sets another one or disposes the group.
    // Forgets every visibility state and sets the count to 0. A negative capacity is taken as 0.
    void SetBoundingSpheres(BoundingSphere* spheres, int capacity);
    int Capacity() const { return _capacity; }
    // How many spheres, from index 0, take part. Clamped to 0..capacity; a count above the
    // capacity is logged.
    void SetBoundingSphereCount(int count);
    int BoundingSphereCount() const { return _count; }

    // A disabled group tests nothing and reports nothing; states are kept.
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }

    void SetOnStateChanged(StateChanged callback) { _onStateChanged = std::move(callback); }

    // Whether sphere `index` was visible at the last update (false out of range).
    bool IsVisible(int index) const;

    // Tests the spheres now. The callback may change the count, the spheres or the group's state.
    void Update();
    // Updates every live, enabled group, in order of creation.
    static void UpdateAll();

    // Stops all culling: drops the camera, the array and the callback, and leaves UpdateAll.
    // Disposing twice is harmless, and so is disposing from the callback; the destructor disposes
    // (a group must not be destroyed from its own callback).
    void Dispose();
    bool IsDisposed() const { return _disposed; }

private:
    Camera* ResolveCamera();

    Camera* _camera = nullptr;
    ObjectHandle _cameraObject;         // tells whether _camera still exists
    BoundingSphere* _spheres = nullptr; // the caller's array
    int _capacity = 0;
    int _count = 0;
    std::vector<uint8_t> _visible; // one state per sphere of the array, 1 = visible
    StateChanged _onStateChanged;
    bool _enabled = true;
    bool _disposed = false;
    bool _updating = false; // the callback is running: Dispose leaves it to Update to clear
};

} // namespace engine
