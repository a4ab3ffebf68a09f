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

    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return _objects; }
    std::vector<GameObject*> RootObjects() const;
    // First object with that name, at any depth; nullptr when none.
    GameObject* Find(std::string_view name) const;

    // --- for the scene manager ---
    void SetActivated(bool activated) { _activated = activated; }
    // Runs Awake/OnEnable of every object, once loading has built them all.
    void Activate();
    // Destroys the objects now, running OnDisable/OnDestroy. Used on unload.
    void DestroyAllNow();
    std::unique_ptr<GameObject> Release(GameObject& object);
    void Adopt(std::unique_ptr<GameObject> object);

private:

    std::string _name;
    int _buildIndex;
    bool _activated = true;
    std::vector<std::unique_ptr<GameObject>> _objects;
};

// A template: code that builds one object (with children and components) in a scene. Pools and
// effects make their things from templates.
using Template = std::function<GameObject&(Scene& scene, Transform* parent)>;

// Builds a copy of the template under `parent` (or at the scene root) at the given world pose.
GameObject& Instantiate(const Template& objectTemplate, Scene& scene, Transform* parent = nullptr);
GameObject& Instantiate(const Template& objectTemplate, Scene& scene, const Vector3& position,
                        const Quaternion& rotation, Transform* parent = nullptr);

} // namespace engine
