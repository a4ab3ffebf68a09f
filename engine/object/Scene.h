#pragma once
// A scene owns its game objects. Scenes are made by builders registered with the scene manager.

#include "engine/object/GameObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scene {
public:
    Scene(std::string name, int buildIndex) : _name(std::move(name)), _buildIndex(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return _name; }
    int BuildIndex() const { return _buildIndex; }
    // Objects of a scene that is still loading asynchronously get their engine calls only once
    // the scene is activated.
    bool IsActivated() const { return _activated; }

    // A new object at the root (or under `parent`), active, with its Awake/OnEnable run once
    // components are added (when the scene is activated).
    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);

    // In creation order (adopted ones last).
    const std::vector<std::unique_ptr<GameObject>>& Objects() const;
    std::vector<GameObject*> RootObjects() const;
    // First object with that name, at any depth; nullptr when none.
    GameObject* Find(std::string_view name) const;

    // --- for the scene manager ---
    void SetActivated(bool activated) { _activated = activated; }
    // Runs Awake/OnEnable of every object, once loading has built them all.
    void Activate();
    // Destroys the objects now, running OnDisable/OnDestroy. Used on unload.
    void DestroyAllNow();
    // Hands over the object (in constant time: a scene's thousands of objects go one by one).
    std::unique_ptr<GameObject> Release(GameObject& object);
    void Adopt(std::unique_ptr<GameObject> object);

private:
    // Closes the slots Release left empty, keeping the order.
    void Compact() const;

    std::string _name;
    int _buildIndex;
    bool _activated = true;
    // Each object knows its slot (GameObject::_sceneSlot). A released object leaves its slot empty
    // until the list is next read or half of it is empty; the last slot is never empty.
    mutable std::vector<std::unique_ptr<GameObject>> _objects;
    mutable size_t _emptySlots = 0;
};

// A template: code that builds one object (with children and components) in a scene. Pools and
// effects make their things from templates.
using Template = std::function<GameObject&(Scene& scene, Transform* parent)>;

// Builds a copy of the template under `parent` (or at the scene root) at the given world pose.
GameObject& Instantiate(const Template& objectTemplate, Scene& scene, Transform* parent = nullptr);
GameObject& Instantiate(const Template& objectTemplate, Scene& scene, const Vector3& position,
                        const Quaternion& rotation, Transform* parent = nullptr);

} // namespace engine
