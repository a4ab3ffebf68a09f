#pragma once
// A named object of a scene, with a transform, components, a layer (0-31) and a tag. Objects are
// owned by their scene, components by their object. Create them with Scene::CreateGameObject or
// Instantiate; end them with Destroy (deferred to the end of the frame).

#include "engine/object/Component.h"
#include "engine/object/ObjectHandle.h"
#include "engine/object/Transform.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Scene;
namespace detail {
class PhysicsEngine;
}

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    int GetInstanceID() const { return _instanceId; }
    ObjectHandle Handle() const { return _handle; }
    Scene& GetScene() const { return *_scene; }

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    int Layer() const { return _layer; }
    void SetLayer(int layer);
    // How many times any object's layer has changed: what was worked out from layers holds while
    // this stays the same.
    static uint64_t LayerChanges();
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    // "/" followed by the names from the root down to this object, joined by "/".
    std::string HierarchyPath() const;

    // Destroy() has been called (the object still exists until the end of the frame).
    bool IsDestroyed() const { return _destroyRequested; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components) {
            if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->IsDestroyed()) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (includeInactive || ActiveInHierarchy()) {
            if (T* t = GetComponent<T>()) {
                return t;
            }
        }
        for (Transform* child : _transform.Children()) {
            if (T* t = child->GetGameObject().GetComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) {
        if (includeInactive || ActiveInHierarchy()) {
            for (const auto& c : _components) {
                if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->IsDestroyed()) {
                    out.push_back(t);
                }
            }
        }
        for (Transform* child : _transform.Children()) {
            child->GetGameObject().GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // Every component is known to have no trigger-stay notice of its own (see
    // Component::OnTriggerStay): the physics skips the object's notices of every step. Learnt by
    // the physics after a delivery; a new component makes the object listen again.
    bool DeafToTriggerStay() const { return _deafToTriggerStay; }

private:
    friend class Scene;
    friend class ObjectWorld;
    friend class Component;
    friend class Transform;
    friend void DontDestroyOnLoad(GameObject&);
    friend class detail::PhysicsEngine;
    GameObject(Scene& scene, std::string name);

    void Attach(std::unique_ptr<Component> component);
    // Runs the activation calls of the subtree after its active-in-hierarchy state changed.
    void PropagateActivation(bool nowActive);

    std::string _name;
    Scene* _scene;
    size_t _sceneSlot = 0; // where its scene keeps it
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    std::string _tag = "Untagged";
    ObjectHandle _handle;
    int _instanceId;
    int _layer = 0;
    bool _activeSelf = true;
    bool _destroyRequested = false;
    bool _deafToTriggerStay = false;
};

// Marks the object (and its children) for destruction at the end of this frame, or once `delay`
// seconds of scaled time have passed. Destroying twice is harmless.
void Destroy(GameObject& object, float delay = 0.f);
// Removes one component at the end of the frame.
void Destroy(Component& component);
// Keeps a root object alive across single scene loads.
void DontDestroyOnLoad(GameObject& object);

} // namespace engine
