#pragma once
// Position, rotation and scale of a game object relative to its parent, and the hierarchy.
// World values are composed from the parent chain when first asked for after a change of this
// transform or of an ancestor, and kept until the next change.

#include "engine/base/Math.h"

#include <string_view>
#include <vector>

namespace engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : _gameObject(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& GetGameObject() const { return *_gameObject; }

    Vector3 LocalPosition() const { return _localPosition; }
    Quaternion LocalRotation() const { return _localRotation; }
    Vector3 LocalScale() const { return _localScale; }
    Vector3 LocalEulerAngles() const { return math::ToEuler(_localRotation); }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(math::Euler(degrees)); }

    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 EulerAngles() const { return math::ToEuler(Rotation()); }
    // Scale in world space, ignoring any skew from rotated parents.
    Vector3 LossyScale() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& degrees) { SetRotation(math::Euler(degrees)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    void Translate(const Vector3& worldDelta) { SetPosition(Position() + worldDelta); }

    Vector3 Right() const { return Rotation() * math::Right(); }
    Vector3 Up() const { return Rotation() * math::Up(); }
    Vector3 Forward() const { return Rotation() * math::Forward(); }

    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const { return glm::inverse(Rotation()) * world; }

    Transform* Parent() const { return _parent; }
    Transform& Root();
    // Re-parents (nullptr: to the scene root). With worldPositionStays the world pose is kept.
    // Moving an object under one of its own descendants is refused (logged).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(_children.size()); }
    // Place among the parent's children (layout and drawing order); clamped to the last place.
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    Transform& GetChild(int index) const { return *_children.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& Children() const { return _children; }
    // Direct child by name, or a path of names separated by '/'; nullptr when absent.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;

    // Increases on every change of this transform or of any ancestor's; lets followers (physics)
    // notice movement cheaply.
    uint64_t Version() const;

    // A follower of movement (the physics world) watches the transforms it mirrors. A watched
    // transform, and every transform above a watched one, tells the watcher of each of its own
    // changes (a change above moves everything below it), so that the follower visits what moved
    // instead of everything it follows. Watches are counted: each AddWatch has its RemoveWatch.
    using ChangeWatcher = void (*)(Transform& changed);
    static void SetChangeWatcher(ChangeWatcher watcher);
    void AddWatch();
    void RemoveWatch();
    bool IsWatched() const { return _watches != 0; }
    // Watched itself or somewhere below.
    bool IsWatchedBelow() const { return _watchedBelow != 0; }

private:
    friend class GameObject;
    friend class ObjectWorld;
    void DetachFromParent();
    // A new version, told to the watcher when this transform or one below it is watched.
    void Changed();
    // Adds `delta` to the watched-below count of this transform and every ancestor.
    void AddWatchedBelow(int64_t delta);

    GameObject* _gameObject;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition{0.f};
    Quaternion _localRotation{1.f, 0.f, 0.f, 0.f};
    Vector3 _localScale{1.f};
    uint64_t _version = 0;
    uint32_t _watches = 0;      // AddWatch calls on this transform not yet removed
    uint32_t _watchedBelow = 0; // watches on this transform and every descendant

    // The world pose as of the chain's version `_worldAt` (0: never composed). Versions are stamps
    // of one global counter, so any later change in the chain gives a larger version.
    struct WorldPose {
        uint64_t at = 0;
        uint64_t inverseAt = 0;
        Matrix4 matrix{1.f};
        Matrix4 inverse{1.f};
        Quaternion rotation{1.f, 0.f, 0.f, 0.f};
    };
    const WorldPose& World() const;
    mutable WorldPose _world;
};

} // namespace engine
