/*
 * Keeps the loaded scenes, with the active and the kept one, in a single state behind S().
 * LoadScene, LoadSceneAsync and UnloadSceneAsync just queue a request; Update then does the
 * unloads first and the loads after them. A load goes through BeginScene, which lists an empty
 * scene, then the definition's stages, then FinishScene, which activates the scene and completes
 * the operation if there is one. LoadSceneNow takes the same path in one go, without the queue.
 */
#include "engine/object/SceneManager.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/object/ObjectWorld.h"

#include <algorithm>
#include <map>

namespace engine {

namespace {

struct PendingLoad {
    int buildIndex;
    LoadSceneMode mode;
    std::shared_ptr<AsyncOperation> op; // nullptr for a synchronous load
    Scene* scene = nullptr;            // being built
    size_t nextStage = 0;
};
struct PendingUnload {
    Scene* scene;
    std::shared_ptr<AsyncOperation> op;
};

// The scenes vector owns the scenes, in the order they were begun; active and kept point at
// entries of it, and RemoveScene replaces or clears them when their scene goes.
struct SceneState {
    std::map<int, SceneDefinition> registry;
    std::vector<std::unique_ptr<Scene>> scenes;
    Scene* active = nullptr;
    Scene* kept = nullptr;
    std::vector<PendingLoad> loads;
    std::vector<PendingUnload> unloads;
};

SceneState& S() {
    static SceneState state;
    return state;
}

void RemoveScene(Scene* scene) {
    SceneState& s = S();
    auto it = std::find_if(s.scenes.begin(), s.scenes.end(), [&](const auto& p) { return p.get() == scene; });
    if (it == s.scenes.end()) {
        return;
    }
    // The scene leaves the list, and active and kept move on, before its objects are destroyed: an
    // OnDestroy that looks up scenes does not find the dying one.
    std::unique_ptr<Scene> owned = std::move(*it);
    s.scenes.erase(it);
    if (s.active == scene) {
        s.active = nullptr;
        // The oldest remaining scene takes over; when just the kept one is left, there is no
        // active scene.
        for (const auto& other : s.scenes) {
            if (other.get() != s.kept) {
                s.active = other.get();
                break;
            }
        }
    }
    if (s.kept == scene) {
        s.kept = nullptr;
    }
    owned->DestroyAllNow();
}

void UnloadAllButKept() {
    SceneState& s = S();
    // Collected first, because RemoveScene erases from the list being walked.
    std::vector<Scene*> victims;
    for (const auto& scene : s.scenes) {
        if (scene.get() != s.kept) {
            victims.push_back(scene.get());
        }
    }
    for (Scene* v : victims) {
        RemoveScene(v);
    }
}

Scene* BeginScene(PendingLoad& load) {
    SceneState& s = S();
    const SceneDefinition& def = s.registry.at(load.buildIndex);
    auto scene = std::make_unique<Scene>(def.name, load.buildIndex);
    Scene* raw = scene.get();
    // Listed before its stages run, so SceneCount and GetSceneByName include a scene that is still
    // being built.
    s.scenes.push_back(std::move(scene));
    return raw;
}

void FinishScene(PendingLoad& load) {
    SceneState& s = S();
    // An additive load becomes the active scene just when there is none. This comes before
    // Activate, so that Awake and OnEnable find the active scene already set.
    if (load.mode == LoadSceneMode::Single || s.active == nullptr) {
        s.active = load.scene;
    }
    load.scene->Activate();
    Time::MarkLevelLoaded();
    if (load.op) {
        // Last, so that whoever sees IsDone finds the objects already activated.
        load.op->Complete();
    }
}

} // namespace

void SceneManager::Register(int buildIndex, SceneDefinition definition) {
    S().registry[buildIndex] = std::move(definition);
}

void SceneManager::ClearRegistry() { S().registry.clear(); }

int SceneManager::SceneCountInBuild() { return static_cast<int>(S().registry.size()); }

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    if (S().registry.count(buildIndex) == 0) {
        Log::Error("[SceneManager] no scene with build index " + std::to_string(buildIndex));
        return;
    }
    S().loads.push_back({buildIndex, mode, nullptr});
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (S().registry.count(buildIndex) == 0) {
        Log::Error("[SceneManager] no scene with build index " + std::to_string(buildIndex));
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    S().loads.push_back({buildIndex, mode, op});
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
    Scene* scene = GetSceneByName(name);
    if (scene == nullptr) {
        Log::Error("[SceneManager] cannot unload " + name + ": no such scene is loaded");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    S().unloads.push_back({scene, op});
    return op;
}

Scene& SceneManager::LoadSceneNow(int buildIndex, LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single) {
        UnloadAllButKept();
    }
    const double traceStart = trace::Now();
    PendingLoad load{buildIndex, mode, nullptr};
    load.scene = BeginScene(load);
    // A new Scene counts as activated, and Activate returns at once on such a scene; clearing the
    // flag makes the call in FinishScene take effect.
    load.scene->SetActivated(false);
    for (const auto& stage : S().registry.at(buildIndex).stages) {
        stage(*load.scene);
    }
    FinishScene(load);
    if (trace::Enabled()) {
        trace::Complete("scene load " + load.scene->Name(), "scene", traceStart);
    }
    return *load.scene;
}

void SceneManager::Update() {
    SceneState& s = S();
    for (PendingUnload& u : s.unloads) {
        RemoveScene(u.scene);
        u.op->Complete();
    }
    s.unloads.clear();

    // Loads run in request order; a synchronous load completes in this call, an asynchronous one
    // builds one stage per call. Loads queued while running wait for the next call.
    std::vector<PendingLoad> loads;
    loads.swap(s.loads);
    std::vector<PendingLoad> still;
    for (PendingLoad& load : loads) {
        if (s.registry.count(load.buildIndex) == 0) {
            continue;
        }
        const auto& stages = s.registry.at(load.buildIndex).stages;
        if (!load.op) {
            LoadSceneNow(load.buildIndex, load.mode);
            continue;
        }
        // First turn of this load: a Single load destroys the other scenes here, before its first
        // stage, and not when it finishes.
        if (load.scene == nullptr) {
            if (load.mode == LoadSceneMode::Single) {
                UnloadAllButKept();
            }
            load.scene = BeginScene(load);
            load.scene->SetActivated(false);
        }
        // With 3 stages, three calls report 0.3, 0.6 and 0.9, and a fourth finishes the scene.
        // With no stages the first call finishes it, and the division by stages.size() is not
        // reached.
        if (load.nextStage < stages.size()) {
            const double traceStart = trace::Now();
            stages[load.nextStage++](*load.scene);
            if (trace::Enabled()) {
                trace::Complete("scene load " + load.scene->Name() + " stage " + std::to_string(load.nextStage),
                                "scene", traceStart);
            }
            load.op->SetProgress(0.9f * static_cast<float>(load.nextStage) / static_cast<float>(stages.size()));
            still.push_back(std::move(load));
        } else {
            FinishScene(load);
        }
    }
    // Requests made during this call go behind the unfinished ones, which keeps the request order.
    for (PendingLoad& l : s.loads) {
        still.push_back(std::move(l));
    }
    s.loads.swap(still);
}

int SceneManager::SceneCount() { return static_cast<int>(S().scenes.size()); }
// A negative index turns into a huge size_t, so at() throws std::out_of_range for it just as for
// one past the end.
Scene& SceneManager::GetSceneAt(int index) { return *S().scenes.at(static_cast<size_t>(index)); }

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (const auto& scene : S().scenes) {
        if (scene->Name() == name) {
            return scene.get();
        }
    }
    return nullptr;
}

Scene* SceneManager::GetActiveScene() { return S().active; }
void SceneManager::SetActiveScene(Scene& scene) { S().active = &scene; }

Scene& SceneManager::DontDestroyOnLoadScene() {
    SceneState& s = S();
    if (s.kept == nullptr) {
        // A Scene starts out activated, so this one needs no Activate call. It is counted by
        // SceneCount like the others.
        s.scenes.push_back(std::make_unique<Scene>("DontDestroyOnLoad", -1));
        s.kept = s.scenes.back().get();
    }
    return *s.kept;
}

GameObject* SceneManager::Find(std::string_view name) {
    for (const auto& scene : S().scenes) {
        for (const auto& o : scene->Objects()) {
            // Unlike Scene::Find, this passes over objects that are inactive or report
            // IsDestroyed, and goes on to the next match.
            if (o->Name() == name && o->ActiveInHierarchy() && !o->IsDestroyed()) {
                return o.get();
            }
        }
    }
    return nullptr;
}

void SceneManager::UnloadAllNow() {
    SceneState& s = S();
    // The queues hold raw pointers to scenes about to be freed, so they are emptied first.
    s.loads.clear();
    s.unloads.clear();
    while (!s.scenes.empty()) {
        RemoveScene(s.scenes.back().get());
    }
    s.active = nullptr;
    s.kept = nullptr;
}

void DontDestroyOnLoad(GameObject& object) {
    Transform& root = object.GetTransform().Root();
    GameObject& rootObject = root.GetGameObject();
    Scene& kept = SceneManager::DontDestroyOnLoadScene();
    if (&rootObject.GetScene() == &kept) {
        return;
    }
    // Move the whole subtree into the kept scene.
    std::vector<Transform*> stack{&root};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        for (Transform* c : t->Children()) {
            stack.push_back(c);
        }
        GameObject& o = t->GetGameObject();
        // Adopt takes a single object, so descendants are moved one by one. Just the owner
        // changes: the Transform links stay as they are, and neither Release nor Adopt runs
        // OnDisable or OnEnable.
        kept.Adopt(o._scene->Release(o));
    }
}

} // namespace engine
