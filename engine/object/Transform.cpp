/*
 * Stores a local position, rotation and scale and derives the world pose from them and the parent
 * chain on demand. The pose setters end in Changed, which stamps the transform from one global
 * counter; Version takes the largest stamp on the way to the root, and World rebuilds its cached
 * pose when that differs from the version it was built at. Moving a parent thus writes nothing to
 * its children. Watch counts are kept up the chain as well, so that Changed calls the watcher just
 * when this transform or a descendant is watched.
 */
#include "engine/object/Transform.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {
uint64_t g_transformStamp = 0; // global, so a later change anywhere has a larger stamp
Transform::ChangeWatcher g_watcher = nullptr;
constexpr float kUnitTolerance = 4e-7f; // about three units in the last place of 1
}

void Transform::SetChangeWatcher(ChangeWatcher watcher) {
    g_watcher = watcher;
}

void Transform::AddWatch() {
    ++_watches;
    AddWatchedBelow(1);
}

void Transform::RemoveWatch() {
    // An unmatched call is ignored; going on would wrap the unsigned counts here and up the chain.
    if (_watches == 0) {
        return;
    }
    --_watches;
    AddWatchedBelow(-1);
}

void Transform::AddWatchedBelow(int64_t delta) {
    for (Transform* t = this; t != nullptr; t = t->_parent) {
        // The count covers a transform's own watches plus those of its descendants. It is added up
        // as int64_t so that a negative delta works on the unsigned field.
        t->_watchedBelow = static_cast<uint32_t>(static_cast<int64_t>(t->_watchedBelow) + delta);
    }
}

void Transform::Changed() {
    _version = ++g_transformStamp;
    if (_watchedBelow != 0 && g_watcher != nullptr) {
        g_watcher(*this);
    }
}

void Transform::SetLocalPosition(const Vector3& p) {
    _localPosition = p;
    Changed();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    // A rotation that is already of unit length (to a few units in the last place, as a product
    // of unit rotations is) is kept as it is: the square root and division of normalising it are
    // the whole cost of turning a spinning object every frame. Longer drift is normalised away.
    const float lengthSquared = glm::dot(q, q);
    _localRotation = std::fabs(lengthSquared - 1.f) <= kUnitTolerance ? q : glm::normalize(q);
    Changed();
}

void Transform::SetLocalScale(const Vector3& s) {
    _localScale = s;
    Changed();
}

uint64_t Transform::Version() const {
    // Say this transform has stamp 5 and its parent 3: the version is 5. Moving the parent stamps
    // it 6, and the version becomes 6. With a counter per transform the parent would go from 3 to
    // 4, the maximum would stay 5, and a stale pose would be kept.
    uint64_t v = _version;
    for (const Transform* t = _parent; t != nullptr; t = t->_parent) {
        v = std::max(v, t->_version);
    }
    return v;
}

const Transform::WorldPose& Transform::World() const {
    const uint64_t version = Version();
    // Stamps start at 1, so version 0 means that nothing in the chain was stamped yet; the pose is
    // then built again on each call.
    if (_world.at == version && version != 0) {
        return _world;
    }
    // Translation * rotation * scale, built directly: the rotation's columns scaled, the
    // translation as the last column (the same numbers as the three products give).
    Matrix4 local = glm::mat4_cast(_localRotation);
    local[0] *= _localScale.x;
    local[1] *= _localScale.y;
    local[2] *= _localScale.z;
    local[3] = Vector4(_localPosition, 1.f);
    if (_parent != nullptr) {
        const WorldPose& parent = _parent->World();
        _world.matrix = parent.matrix * local;
        _world.rotation = parent.rotation * _localRotation;
    } else {
        _world.matrix = local;
        _world.rotation = _localRotation;
    }
    _world.at = version;
    return _world;
}

Matrix4 Transform::LocalToWorldMatrix() const {
    return World().matrix;
}

Matrix4 Transform::WorldToLocalMatrix() const {
    const WorldPose& world = World();
    // World() has just brought world.at up to date. The inverse is worked out when first asked for
    // after a change, then reused until the next one.
    if (_world.inverseAt != world.at) {
        _world.inverse = glm::inverse(world.matrix);
        _world.inverseAt = world.at;
    }
    return _world.inverse;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(World().matrix * Vector4(local, 1.f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(WorldToLocalMatrix() * Vector4(world, 1.f));
}

Vector3 Transform::Position() const {
    // Goes through the parent's pose, so this transform's own matrix need not be rebuilt.
    return _parent != nullptr ? _parent->TransformPoint(_localPosition) : _localPosition;
}

Quaternion Transform::Rotation() const {
    return _parent != nullptr ? World().rotation : _localRotation;
}

Vector3 Transform::LossyScale() const {
    // Multiplies the scales per axis and leaves rotations out, so under a turned, unevenly scaled
    // parent it is an approximation.
    return _parent != nullptr ? _parent->LossyScale() * _localScale : _localScale;
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(_parent != nullptr ? _parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    // The world rotation is parent * local, so the local one is inverse(parent) * world.
    SetLocalRotation(_parent != nullptr ? glm::inverse(_parent->Rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent != nullptr) {
        t = t->_parent;
    }
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->_parent) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

void Transform::DetachFromParent() {
    if (_parent != nullptr) {
        // Takes the subtree's watches off the old ancestors while _parent still leads to them.
        if (_watchedBelow != 0) {
            _parent->AddWatchedBelow(-static_cast<int64_t>(_watchedBelow));
        }
        auto& siblings = _parent->_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        _parent = nullptr;
    }
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) {
        return;
    }
    // IsChildOf counts a transform as its own child, so parenting to itself is refused here too.
    if (parent != nullptr && parent->IsChildOf(*this)) {
        Log::Error("[Transform] cannot parent " + _gameObject->Name() + " under its own descendant");
        return;
    }
    // Read before detaching, since these are derived through the old parent.
    const Vector3 worldPos = Position();
    const Quaternion worldRot = Rotation();
    const Vector3 worldScale = LossyScale();
    const bool wasActive = _gameObject->ActiveInHierarchy();
    DetachFromParent();
    _parent = parent;
    if (parent != nullptr) {
        parent->_children.push_back(this);
        if (_watchedBelow != 0) {
            parent->AddWatchedBelow(_watchedBelow);
        }
    }
    if (worldPositionStays) {
        const Vector3 parentScale = parent != nullptr ? parent->LossyScale() : Vector3(1.f);
        // Per axis: a world scale of 2 under a parent of scale 4 gives a local 0.5. The field is
        // written without Changed because the next call stamps the transform.
        _localScale = worldScale / glm::max(parentScale, Vector3(1e-6f));
        SetPositionAndRotation(worldPos, worldRot);
    } else {
        // Needed although no local value changed: without a new stamp the version could be the
        // same under the new parent, and World would return the pose from the old one.
        Changed();
    }
    const bool nowActive = _gameObject->ActiveInHierarchy();
    // Done last, so that callbacks run by the activation see the new parent and pose.
    if (wasActive != nowActive) {
        _gameObject->PropagateActivation(nowActive);
    }
}

int Transform::GetSiblingIndex() const {
    if (_parent == nullptr) {
        return 0;
    }
    const auto& siblings = _parent->_children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (_parent == nullptr) {
        return;
    }
    auto& siblings = _parent->_children;
    // Taken out first, so the index counts the other siblings: with A, B, C, moving A to 2 gives
    // B, C, A. A larger index also ends last, a negative one first.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    const auto at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(siblings.size())));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), this);
}

Transform* Transform::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Transform* child : _children) {
        if (child->_gameObject->Name() == head) {
            if (slash == std::string_view::npos) {
                return child;
            }
            // A failed match does not end the search: for "Arm/Hand" with two children named Arm,
            // the second is tried when the first has no Hand.
            if (Transform* found = child->Find(path.substr(slash + 1))) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace engine
