#pragma once
// Base of every behaviour placed on a game object. The engine calls, in its frame order:
// Awake (first activation), OnEnable, Start (before the first Update), FixedUpdate (each physics
// step), Update, LateUpdate, OnDisable, OnDestroy; and the physics notices. Only enabled components
// on objects active in the hierarchy get the per-frame calls.

#include <cstdint>
#include <string>

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& GetGameObject() const { return *_gameObject; }
    Transform& GetTransform() const;
    const std::string& Name() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy: the component takes engine calls.
    bool IsActiveAndEnabled() const { return _registered; }
    bool IsDestroyed() const { return _destroyed; }
    bool HearsTriggerStay() const { return _hearsTriggerStay; }

    // Engine calls; the defaults do nothing. The per-frame defaults (FixedUpdate, Update,
    // LateUpdate) also note that the component's class has no such call of its own, and the engine
    // stops making it: an override must never call these defaults.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() { _frameCalls &= ~kFixedUpdateCall; }
    virtual void Update() { _frameCalls &= ~kUpdateCall; }
    virtual void LateUpdate() { _frameCalls &= ~kLateUpdateCall; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Physics notices, delivered in the physics step to every component of both objects. The
    // default OnTriggerStay (the notice of every step) also notes that the class has none of its
    // own, and the physics stops sending it: an override must never call it.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) { _hearsTriggerStay = false; }
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

private:
    friend class GameObject;
    friend class ObjectWorld;

    GameObject* _gameObject = nullptr; // owner; set before Awake, valid for the component's life
    bool _enabled = true;              // the component's own flag
    bool _awoken = false;
    bool _started = false;
    bool _registered = false; // in the per-frame list (enabled and active in hierarchy)
    bool _destroyed = false;
    int _activeIndex = -1; // slot in the per-frame list while registered
    uint64_t _pendingSerial = 0; // its entry in the world's list of components waiting for Start
    static constexpr unsigned char kFixedUpdateCall = 1;
    static constexpr unsigned char kUpdateCall = 2;
    static constexpr unsigned char kLateUpdateCall = 4;
    // The per-frame calls the engine still makes (a default, once called, clears its bit).
    unsigned char _frameCalls = kFixedUpdateCall | kUpdateCall | kLateUpdateCall;
    bool _hearsTriggerStay = true;
};

} // namespace engine
