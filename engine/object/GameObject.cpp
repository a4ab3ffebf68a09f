/*
 * Decides when an object's components get Awake, OnEnable and OnDisable as objects and components
 * are switched on and off. SetActive walks the subtree through PropagateActivation, while Attach
 * and Component::SetEnabled deal with one component. All three ask ActiveInHierarchy first, so
 * none of them runs such a call while the scene is not activated. ObjectWorld holds the handle
 * table and call lists they share: StartCalls comes before OnEnable, and StopCalls before
 * OnDisable.
 */
#include "engine/object/GameObject.h"

#include "engine/base/Log.h"
#include "engine/object/ObjectWorld.h"
#include "engine/object/Scene.h"

namespace engine {

namespace {
uint64_t g_layerChanges = 0; // objects live on the main thread
} // namespace

GameObject::GameObject(Scene& scene, std::string name)
    : _name(std::move(name)), _scene(&scene), _transform(*this),
      _instanceId(ObjectWorld::Instance().NextInstanceId()) {
    _handle = ObjectWorld::Instance().Register(*this);
}

GameObject::~GameObject() { ObjectWorld::Instance().Unregister(_handle); }

// An object under an inactive parent is inactive even when its own flag is set; the recursion ends
// at the first false answer or at the root.
bool GameObject::ActiveInHierarchy() const {
    if (!_activeSelf || !_scene->IsActivated()) {
        return false;
    }
    const Transform* parent = _transform.Parent();
    return parent == nullptr || parent->GetGameObject().ActiveInHierarchy();
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("[GameObject] layer out of 0..31 for " + _name + ": " + std::to_string(layer));
        return;
    }
    if (layer != _layer) {
        _layer = layer;
        // Setting the layer an object already has does not count, so a reader that remembers the
        // counter redoes its work only after a real change.
        ++g_layerChanges;
    }
}

uint64_t GameObject::LayerChanges() {
    return g_layerChanges;
}

std::string GameObject::HierarchyPath() const {
    std::string path = "/" + _name;
    // Prepends on the way up: "/Gun", then "/Arm/Gun", then "/Hero/Arm/Gun".
    for (const Transform* t = _transform.Parent(); t != nullptr; t = t->Parent()) {
        path = "/" + t->GetGameObject()._name + path;
    }
    return path;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) {
        return;
    }
    // Compared before and after, because under an inactive parent the flag changes while the
    // effective state stays false, and then no call may run.
    const bool wasActive = ActiveInHierarchy();
    _activeSelf = active;
    const bool nowActive = ActiveInHierarchy();
    if (wasActive != nowActive) {
        PropagateActivation(nowActive);
    }
}

void GameObject::PropagateActivation(bool nowActive) {
    ObjectWorld& world = ObjectWorld::Instance();
    if (nowActive) {
        // Awake and OnEnable per component, then the children (that are active themselves).
        for (size_t i = 0; i < _components.size(); ++i) {
            // Stays valid if Awake adds components: the vector may move its pointers, but not the
            // components they own.
            Component& c = *_components[i];
            if (c._destroyed) {
                continue;
            }
            if (!c._awoken) {
                c._awoken = true;
                c.Awake();
            }
            // Awake may have disabled the component, deactivated the object or led to registration
            // already, so all of this is read after it.
            if (c._enabled && !c._registered && ActiveInHierarchy()) {
                world.StartCalls(c);
                c.OnEnable();
            }
        }
        for (size_t i = 0; i < _transform.Children().size(); ++i) {
            GameObject& child = _transform.Children()[i]->GetGameObject();
            if (child._activeSelf) {
                child.PropagateActivation(true);
            }
        }
    } else {
        for (size_t i = 0; i < _transform.Children().size(); ++i) {
            GameObject& child = _transform.Children()[i]->GetGameObject();
            if (child._activeSelf) {
                child.PropagateActivation(false);
            }
        }
        for (const auto& c : _components) {
            // Read before StopCalls clears it; OnDisable is due only to a component that was
            // registered.
            const bool wasRegistered = c->_registered;
            world.StopCalls(*c); // also stops the routines of disabled components
            if (wasRegistered) {
                c->OnDisable();
            }
        }
    }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c._gameObject = this;
    _components.push_back(std::move(component));
    _deafToTriggerStay = false;
    if (ActiveInHierarchy()) {
        // On an inactive object Awake is left to PropagateActivation; setting the flag before the
        // call keeps Awake from running twice.
        c._awoken = true;
        c.Awake();
        if (c._enabled && !c._destroyed && ActiveInHierarchy()) {
            ObjectWorld::Instance().StartCalls(c);
            c.OnEnable();
        }
    }
}

Transform& Component::GetTransform() const { return _gameObject->GetTransform(); }
const std::string& Component::Name() const { return _gameObject->Name(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) {
        return;
    }
    _enabled = enabled;
    if (_destroyed || !_gameObject->ActiveInHierarchy()) {
        return;
    }
    if (enabled) {
        ObjectWorld::Instance().StartCalls(*this);
        OnEnable();
    } else {
        // Passing false leaves the stopped hook uncalled, so the routines of a merely disabled
        // component go on.
        ObjectWorld::Instance().StopCalls(*this, false);
        OnDisable();
    }
}

void Destroy(GameObject& object, float delay) { ObjectWorld::Instance().QueueDestroy(object, delay); }
void Destroy(Component& component) { ObjectWorld::Instance().QueueDestroy(component); }

} // namespace engine
