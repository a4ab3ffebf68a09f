/*
 * Owns a scene's game objects in a list of slots and keeps each object's _sceneSlot equal to its
 * place there, so that giving one up needs no search. Release empties a slot, Compact closes the
 * gaps later, and Objects() compacts before handing the list out, so its readers meet no null
 * entries. Destruction goes through ObjectWorld::DestroyNow, which calls back into Release for the
 * object and its descendants.
 */
#include "engine/object/Scene.h"

#include "engine/object/ObjectWorld.h"

#include <stdexcept>

namespace engine {

Scene::~Scene() { DestroyAllNow(); }

GameObject& Scene::CreateGameObject(std::string name, Transform* parent) {
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& ref = *object;
    ref._sceneSlot = _objects.size();
    _objects.push_back(std::move(object));
    if (parent != nullptr) {
        ref.GetTransform().SetParent(parent, false);
    }
    return ref;
}

const std::vector<std::unique_ptr<GameObject>>& Scene::Objects() const {
    Compact();
    return _objects;
}

void Scene::Compact() const {
    if (_emptySlots == 0) {
        return;
    }
    size_t out = 0;
    // Slides the remaining objects forward and renumbers them. Before the first gap an object is
    // move-assigned to itself, which a unique_ptr survives with its pointer kept.
    for (auto& o : _objects) {
        if (o) {
            o->_sceneSlot = out;
            _objects[out++] = std::move(o);
        }
    }
    _objects.resize(out);
    _emptySlots = 0;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& o : Objects()) {
        if (o->GetTransform().Parent() == nullptr) {
            roots.push_back(o.get());
        }
    }
    return roots;
}

GameObject* Scene::Find(std::string_view name) const {
    for (const auto& o : Objects()) {
        if (o->Name() == name) {
            return o.get();
        }
    }
    return nullptr;
}

void Scene::Activate() {
    if (_activated) {
        return;
    }
    // Set first, so that a nested call returns at once.
    _activated = true;
    // Roots in creation order; each brings its subtree.
    for (GameObject* root : RootObjects()) {
        if (root->ActiveSelf()) {
            root->PropagateActivation(true);
        }
    }
}

void Scene::DestroyAllNow() {
    while (!_objects.empty()) {
        // Release drops empty slots from the end, so back() holds an object. Starting at the root
        // lets DestroyNow disable the whole tree before its first OnDestroy.
        GameObject& root = _objects.back()->GetTransform().Root().GetGameObject();
        ObjectWorld::Instance().DestroyNow(root);
    }
}

std::unique_ptr<GameObject> Scene::Release(GameObject& object) {
    if (object._sceneSlot >= _objects.size() || _objects[object._sceneSlot].get() != &object) {
        throw std::logic_error("Scene " + _name + ": " + object.Name() + " is not one of its objects");
    }
    std::unique_ptr<GameObject> owned = std::move(_objects[object._sceneSlot]);
    ++_emptySlots;
    while (!_objects.empty() && !_objects.back()) {
        _objects.pop_back();
        --_emptySlots;
    }
    // With 4 slots, emptying 0 and 1 changes nothing (2 * 2 is not over 4); emptying slot 2 as
    // well gives 3 * 2 > 4, and the list shrinks to 1.
    if (_emptySlots * 2 > _objects.size()) {
        Compact();
    }
    return owned;
}

void Scene::Adopt(std::unique_ptr<GameObject> object) {
    object->_scene = this;
    object->_sceneSlot = _objects.size();
    _objects.push_back(std::move(object));
}

GameObject& Instantiate(const Template& objectTemplate, Scene& scene, Transform* parent) {
    return objectTemplate(scene, parent);
}

GameObject& Instantiate(const Template& objectTemplate, Scene& scene, const Vector3& position,
                        const Quaternion& rotation, Transform* parent) {
    GameObject& o = objectTemplate(scene, parent);
    o.GetTransform().SetPositionAndRotation(position, rotation);
    return o;
}

} // namespace engine
