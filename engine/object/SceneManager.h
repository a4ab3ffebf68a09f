#pragma once
// Scenes by build index: each index has a registered definition whose stages build the scene.
// A synchronous load takes effect at the end of the frame; an asynchronous load runs one stage per
// frame with its progress, then activates the scene (Awake/OnEnable of its objects). Unloading by
// name destroys the scene's objects at the end of the frame.

#include "engine/object/Scene.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class LoadSceneMode { Single, Additive };

struct SceneDefinition {
    std::string name;
    // Each stage builds part of the scene; an asynchronous load runs one stage per frame.
    std::vector<std::function<void(Scene&)>> stages;
};

class AsyncOperation {
public:
    // 0 to 0.9 while loading, 1 once done (as a gauge expects).
    float Progress() const { return _progress; }
    bool IsDone() const { return _done; }

    // --- for the scene manager ---
    void SetProgress(float progress) { _progress = progress; }
    void Complete() {
        _progress = 1.f;
        _done = true;
    }

private:
    float _progress = 0.f;
    bool _done = false;
};

class SceneManager {
public:
    static void Register(int buildIndex, SceneDefinition definition);
    static void ClearRegistry();
    static int SceneCountInBuild();

    // Loads at the end of this frame. Single mode first destroys every loaded scene except the
    // objects kept by DontDestroyOnLoad.
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode);
    // nullptr (and logged) when no loaded scene has that name.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
    // Builds and activates a scene at once, outside the frame loop (start-up and tests).
    static Scene& LoadSceneNow(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);

    static int SceneCount();
    static Scene& GetSceneAt(int index);
    static Scene* GetSceneByName(const std::string& name);
    static Scene* GetActiveScene();
    static void SetActiveScene(Scene& scene);
    // The scene holding objects that survive single loads; created on first use.
    static Scene& DontDestroyOnLoadScene();

    // First component of that type on an active object of any loaded scene.
    template <class T>
    static T* FindObjectOfType() {
        for (int i = 0; i < SceneCount(); ++i) {
            for (const auto& o : GetSceneAt(i).Objects()) {
                if (o->ActiveInHierarchy() && !o->IsDestroyed()) {
                    if (T* t = o->template GetComponent<T>()) {
                        return t;
                    }
                }
            }
        }
        return nullptr;
    }
    static GameObject* Find(std::string_view name);

    // Advances loads and unloads; the runtime calls it once per frame, after destruction.
    static void Update();
    // Destroys every scene now, including the kept objects (tests and shutdown).
    static void UnloadAllNow();
};

} // namespace engine
