/*
 * Owns objects in one flat list, in which children sit beside their parents; the hierarchy itself
 * lives in the transforms. Objects enter through CreateGameObject or Adopt and leave through
 * Release, which hands ownership to the caller. Activate starts the calls of a finished scene, and
 * DestroyAllNow empties the list through ObjectWorld::DestroyNow, which calls back into Release.
 */
#include "engine/object/Scene.h"

#include "engine/object/ObjectWorld.h"

#include <algorithm>
#include <iterator>

namespace engine {

Scene::~Scene() { DestroyAllNow(); }

GameObject& Scene::CreateGameObject(std::string name, Transform* parent) {
    // Uses new because the constructor is private: Scene is a friend, std::make_unique is not.
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& ref = *object;
    _objects.push_back(std::move(object));
    if (parent != nullptr) {
        ref.GetTransform().SetParent(parent, false);
    }
    return ref;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& o : _objects) {
        if (o->GetTransform().Parent() == nullptr) {
            roots.push_back(o.get());
        }
    }
    return roots;
}

GameObject* Scene::Find(std::string_view name) const {
    for (const auto& o : _objects) {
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
    // Set before the walk, since ActiveInHierarchy is false until then and OnEnable would be
    // skipped.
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
        // Starts from the root so that a whole tree goes at once, children's OnDestroy before the
        // parent's.
        GameObject& root = _objects.back()->GetTransform().Root().GetGameObject();
        ObjectWorld::Instance().DestroyNow(root);
    }
}

std::unique_ptr<GameObject> Scene::Release(GameObject& object) {
    // From the back: what goes away during play (effects, pooled pieces) was mostly made lately,
    // behind the scene's thousands of built objects.
    auto back = std::find_if(_objects.rbegin(), _objects.rend(), [&](const auto& p) { return p.get() == &object; });
    // A reverse iterator's base is one past its element: for a match at index 3, base() is 4 and
    // the next one's base() is 3. The object must be in this scene.
    auto it = std::next(back).base();
    std::unique_ptr<GameObject> owned = std::move(*it);
    _objects.erase(it);
    return owned;
}

// Changes the owner only; no activation calls run here.
void Scene::Adopt(std::unique_ptr<GameObject> object) {
    object->_scene = this;
    _objects.push_back(std::move(object));
}

GameObject& Instantiate(const Template& objectTemplate, Scene& scene, Transform* parent) {
    return objectTemplate(scene, parent);
}

GameObject& Instantiate(const Template& objectTemplate, Scene& scene, const Vector3& position,
                        const Quaternion& rotation, Transform* parent) {
    // In an activated scene, components the template adds to active objects have had Awake before
    // the pose is set.
    GameObject& o = objectTemplate(scene, parent);
    o.GetTransform().SetPositionAndRotation(position, rotation);
    return o;
}

} // namespace engine
