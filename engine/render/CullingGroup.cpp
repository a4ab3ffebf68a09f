#include "engine/render/CullingGroup.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"

#include <algorithm>

namespace engine {

namespace {

// Live groups in order of creation. While UpdateAll walks the list, disposed groups leave holes
// (nullptr) that are swept afterwards, so a callback may dispose any group.
struct Registry {
    std::vector<CullingGroup*> groups;
    int walking = 0;
    bool holes = false;
};
Registry& Groups() {
    static Registry registry;
    return registry;
}

bool SphereInFrustum(const BoundingSphere& s, const Camera::FrustumPlanes& planes) {
    for (const Plane& p : planes) {
        if (p.GetDistanceToPoint(s.position) < -s.radius) {
            return false;
        }
    }
    return true;
}

} // namespace

CullingGroup::CullingGroup() {
    Groups().groups.push_back(this);
}

CullingGroup::~CullingGroup() {
    Dispose();
}

void CullingGroup::SetTargetCamera(Camera* camera) {
    _camera = camera;
    _cameraObject = camera != nullptr ? camera->GetGameObject().Handle() : ObjectHandle{};
}

Camera* CullingGroup::TargetCamera() const {
    return _cameraObject.IsAlive() ? _camera : nullptr;
}

Camera* CullingGroup::ResolveCamera() {
    GameObject* owner = _cameraObject.Get();
    if (_camera == nullptr || owner == nullptr) {
        _camera = nullptr;
        return nullptr;
    }
    // The object may outlive its camera component (a component can be destroyed alone).
    for (const auto& c : owner->Components()) {
        if (c.get() == _camera) {
            return _camera->IsDestroyed() ? nullptr : _camera;
        }
    }
    _camera = nullptr;
    return nullptr;
}

void CullingGroup::SetBoundingSpheres(BoundingSphere* spheres, int capacity) {
    _spheres = spheres;
    _capacity = spheres != nullptr ? std::max(0, capacity) : 0;
    _count = 0;
    _visible.assign(static_cast<size_t>(_capacity), 0);
}

void CullingGroup::SetBoundingSphereCount(int count) {
    if (count > _capacity) {
        Log::Error("[CullingGroup] sphere count " + std::to_string(count) + " above the array's " +
                   std::to_string(_capacity) + " spheres; using " + std::to_string(_capacity));
        count = _capacity;
    }
    count = std::max(0, count);
    // Dropped spheres forget that they were visible, so a new owner of the slot hears of it.
    for (int i = count; i < _count; ++i) {
        _visible[static_cast<size_t>(i)] = 0;
    }
    _count = count;
}

bool CullingGroup::IsVisible(int index) const {
    return index >= 0 && index < _count && _visible[static_cast<size_t>(index)] != 0;
}

void CullingGroup::Update() {
    if (_disposed || !_enabled || _spheres == nullptr) {
        return;
    }
    const Camera* camera = ResolveCamera();
    if (camera == nullptr) {
        return;
    }
    Camera::FrustumPlanes planes;
    camera->CalculateFrustumPlanes(planes);
    _updating = true;
    // The count is read at every step: a callback may lower it (or dispose the group).
    for (int i = 0; i < _count && !_disposed; ++i) {
        const bool now = SphereInFrustum(_spheres[i], planes);
        const bool before = _visible[static_cast<size_t>(i)] != 0;
        if (now == before) {
            continue;
        }
        _visible[static_cast<size_t>(i)] = now ? 1 : 0;
        if (_onStateChanged) {
            CullingGroupEvent e;
            e.index = i;
            e.isVisible = now;
            e.wasVisible = before;
            _onStateChanged(e);
        }
    }
    _updating = false;
    if (_disposed) {
        _onStateChanged = nullptr;
    }
}

void CullingGroup::UpdateAll() {
    Registry& r = Groups();
    ++r.walking;
    // Groups created by a callback join at the end and are updated in this pass too.
    for (size_t i = 0; i < r.groups.size(); ++i) {
        if (r.groups[i] != nullptr) {
            r.groups[i]->Update();
        }
    }
    --r.walking;
    if (r.walking == 0 && r.holes) {
        std::erase(r.groups, nullptr);
        r.holes = false;
    }
}

void CullingGroup::Dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    _camera = nullptr;
    _cameraObject = {};
    _spheres = nullptr;
    _capacity = 0;
    _count = 0;
    _visible.clear();
    if (!_updating) {
        _onStateChanged = nullptr;
    }
    Registry& r = Groups();
    auto it = std::find(r.groups.begin(), r.groups.end(), this);
    if (it != r.groups.end()) {
        if (r.walking > 0) {
            *it = nullptr;
            r.holes = true;
        } else {
            r.groups.erase(it);
        }
    }
}

} // namespace engine
