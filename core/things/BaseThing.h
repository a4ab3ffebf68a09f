#pragma once
// The base component of every pooled or culled scene object of the framework (effects, sprites,
// puppets, UI elements, the options object, the race's characters): one life cycle driven by its
// owner (Init once, Reset per use, DoUpdate / DoFixedUpdate, SetActive, Show, Hide), a cached
// position, a size and an optional bounding sphere for visibility culling.
//
// A pooled thing belongs to its Pool and takes a culling slot from the pool's culling manager each
// time it is taken; a thing without a pool takes one slot of the game-wide culling manager in Init.

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/render/CullingGroup.h"

#include <string>

class Pool;
class CullingManager;

class BaseThing : public engine::Component {
public:
    BaseThing() = default;
    ~BaseThing() override;

    // Builds the template's object, takes its component of type T, runs its Init and returns it;
    // nullptr (logged) when the object has no such component.
    template <class T>
    static T* CreateAndInit(const engine::Template& objectTemplate, engine::Scene& scene,
                            engine::Transform* parent = nullptr);

    // Radius of the thing before scaling.
    float Size = 0.4f;
    // Editor-set: the thing takes part in visibility culling.
    bool hasCullingBoundingSphere = false;
    // Its slot in the culling manager that holds it; -1 when it got none.
    int idxBoundingSphere = -1;
    engine::BoundingSphere boundingSphere;

    engine::Vector3 PosInit() const { return _posInit; }
    void SetPosInit(const engine::Vector3& p) { _posInit = p; }
    engine::Vector3 PosLocalInit() const { return _posLocalInit; }
    void SetPosLocalInit(const engine::Vector3& p) { _posLocalInit = p; }
    // The pool that owns the thing, or nullptr.
    ::Pool* Pool() const { return _pool; }
    void SetPool(::Pool* pool) { _pool = pool; }
    // In use: taken from its pool, or activated.
    bool IsActive() const { return _isActive; }
    void SetIsActive(bool isActive) { _isActive = isActive; }

    // The cached world position. Setting it moves the object and refreshes the culling sphere.
    engine::Vector3 Position() const { return _pos; }
    void SetPosition(const engine::Vector3& value);

    // Closeness test on squared distances against sums of square roots of sizes (as authored
    // data was tuned against; see the .cpp).
    bool IsInRange(const BaseThing& other, float marginFactor_) const;
    bool IsInRange(const engine::Vector3& point, float marginFactor_) const;

    // The culling manager that holds (or would hold) this thing's sphere: its pool's, else the
    // game-wide one. nullptr when there is none.
    CullingManager* HoldingCullingManager() const;

    // --- Overridable life cycle, in this order ---
    virtual std::string ToString() const;
    // Editor hook; nothing in the base.
    virtual void SaveAndSerializeEditor() {}
    virtual void Init();
    virtual void Reset();
    // Per-frame and per-physics-step work; the base does nothing and returns true.
    virtual bool DoUpdate() { return true; }
    virtual bool DoFixedUpdate() { return true; }
    virtual void SetActive(bool isActive_, bool isFromPool);
    // The base activates the object and returns true.
    virtual bool Show();
    // The base deactivates the object and returns true; the flag is for subclasses.
    virtual bool Hide(bool isNeedRememberAlreadyHidden_);
    // The base: the object is active in the hierarchy.
    virtual bool IsVisible() const;
    // Editor debug drawing; this engine has no editor, so the base draws nothing.
    virtual void DoGizmo(bool /*isSelected_*/) {}
    virtual std::string InfoEditor() const;

    void OnDestroy() override;

protected:
    // Writes the sphere (centre _pos, radius Size x world scale x).
    void RefreshBoundingSphere();

    engine::Vector3 _pos{0.f}; // cached world position; written by Reset and SetPosition
    float _sizeSqrt = 0.f;     // square root of Size, computed by Init

private:
    engine::Vector3 _posInit{0.f};
    engine::Vector3 _posLocalInit{0.f};
    ::Pool* _pool = nullptr;
    bool _isActive = false;
    int _idxInPool = -1;              // its index among its pool's elements, set by the pool
    bool _hasHeldCullingSlot = false; // some culling manager may name it as a slot's owner
    friend class ::Pool;
    friend class CullingManager;
};

namespace detail {
void LogCreateAndInitMissing(const engine::GameObject& object);
} // namespace detail

template <class T>
T* BaseThing::CreateAndInit(const engine::Template& objectTemplate, engine::Scene& scene,
                            engine::Transform* parent) {
    engine::GameObject& object = engine::Instantiate(objectTemplate, scene, parent);
    T* thing = object.GetComponent<T>();
    if (thing == nullptr) {
        detail::LogCreateAndInitMissing(object);
        return nullptr;
    }
    thing->Init();
    return thing;
}
