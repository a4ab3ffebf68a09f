// The framework's per-frame work on things: the pools' update (10 pools of 100 things, every thing
// updated, one released and one taken per pool each frame) and the game-wide culling (1,500 bounding
// spheres tested against a camera that sweeps, so that things are shown and hidden every frame).
// The work runs inside headless engine frames, as the central game manager runs it from its Update
// (the frame's own cost for the 2,500 components is included). Time per frame, and heap
// allocations per steady frame (must be 0).
#include "AllocationCounter.h"

#include "core/BaseGameManager.h"
#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/Options.h"
#include "core/things/BaseCameraManager.h"
#include "core/things/BaseThing.h"
#include "core/things/CullingManager.h"
#include "core/things/Pool.h"

#include "engine/base/Log.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/CullingGroup.h"
#include "engine/runtime/Runtime.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace engine;

class BenchGameManager : public BaseGameManager {
public:
    BaseUIManager* GetUIManager() override { return nullptr; }
    BaseCameraManager* GetCameraManager() override { return cameraManager; }
    Routine ctrn_NewGame() override { co_return; }
    int GetNbMaxLevel() const override { return 1; }
    void DoUpdate() override {}
    BaseCameraManager* cameraManager = nullptr;
};

// A thing with a little per-frame work; one per pool releases itself each frame.
class Mover : public BaseThing {
public:
    bool DoUpdate() override {
        _phase += 0.01f;
        if (releaseNow) {
            releaseNow = false;
            SetActive(false, false);
        }
        return true;
    }
    float _phase = 0.f;
    bool releaseNow = false;
};

Template MoverTemplate(bool culled) {
    return [culled](Scene& scene, Transform* parent) -> GameObject& {
        GameObject& o = scene.CreateGameObject("mover", parent);
        o.AddComponent<Mover>().hasCullingBoundingSphere = culled;
        return o;
    };
}

constexpr int kPools = 10;
constexpr int kThingsPerPool = 100;
constexpr int kSpheres = 1500;

// The game shell the things reach, on an inactive object so that no start-up runs.
struct World {
    World() {
        Runtime::Instance().ResetWorld();
        SceneManager::ClearRegistry();
        SceneManager::Register(0, {"Bench", {}});
        scene = &SceneManager::LoadSceneNow(0);
        Camera::SetScreenSize(1080, 1920);

        GameObject& shell = scene->CreateGameObject("Game");
        shell.SetActive(false);
        game = &shell.AddComponent<CoreGameManager>();
        options = &shell.AddComponent<Options>();
        options->isRelease = true;
        game->SetGameOptions(options);
        catalogue = &shell.AddComponent<CoreData>();
        game->CoreData = catalogue;
        BenchGameManager& specific = shell.AddComponent<BenchGameManager>();
        game->GameManagerSpecific = &specific;
        culling = &shell.AddComponent<CullingManager>();
        game->CullingManager = culling;

        cameraObject = &scene->CreateGameObject("Camera");
        camera = &cameraObject->AddComponent<Camera>();
        BaseCameraManager& cameraManager = cameraObject->AddComponent<BaseCameraManager>();
        cameraManager.CamCurrent = camera;
        specific.cameraManager = &cameraManager;
        culling->Init(game, -1);
    }
    ~World() { Runtime::Instance().ResetWorld(); }

    void MakePools() {
        for (int p = 0; p < kPools; ++p) {
            Pool& pool = scene->CreateGameObject("pool").AddComponent<Pool>();
            pool.Name = "movers" + std::to_string(p);
            pool.NbElementsMax = kThingsPerPool;
            pool.allTemplates = {MoverTemplate(false)};
            pool.isUpdateAllActive = true;
            pools.push_back(&pool);
        }
        catalogue->InitAllPools();
        for (Pool* pool : pools) {
            // All but one in use, so that one can be taken each frame.
            for (int i = 0; i < kThingsPerPool - 1; ++i) {
                pool->NextInactiveElement();
            }
        }
    }

    // Things on a ring around the camera: a sweeping camera sees a changing part of them.
    void MakeCulledThings() {
        for (int i = 0; i < kSpheres; ++i) {
            GameObject& o = scene->CreateGameObject("culled");
            const float angle = 6.2831853f * static_cast<float>(i) / kSpheres;
            o.GetTransform().SetPosition(Vector3(std::sin(angle) * 30.f, 0.f, std::cos(angle) * 30.f));
            Mover& m = o.AddComponent<Mover>();
            m.hasCullingBoundingSphere = true;
            m.Reset();
            m.Init();
            culled.push_back(&m);
        }
        culling->UpdateCullingGroup();
    }

    // One frame of the pools: one element per pool releases itself during the update, one is taken.
    void PoolsFrame() {
        for (Pool* pool : pools) {
            BaseThing* e = pool->Elements()[static_cast<size_t>(frame % kThingsPerPool)];
            if (e->IsActive()) {
                static_cast<Mover*>(e)->releaseNow = true;
            }
        }
        catalogue->DoUpdate();
        for (Pool* pool : pools) {
            pool->NextInactiveElement();
        }
    }

    // One frame of culling: the camera turns, a few things move, the group is told the count and
    // tests every sphere.
    void CullingFrame() {
        cameraObject->GetTransform().SetEulerAngles(Vector3(0.f, static_cast<float>(frame % 360), 0.f));
        for (int k = 0; k < 15; ++k) {
            Mover* m = culled[static_cast<size_t>((frame * 15 + k) % kSpheres)];
            m->SetPosition(m->Position() + Vector3(0.f, 0.01f, 0.f));
        }
        culling->UpdateCullingGroup();
        CullingGroup::UpdateAll();
    }

    Scene* scene = nullptr;
    CoreGameManager* game = nullptr;
    Options* options = nullptr;
    CoreData* catalogue = nullptr;
    CullingManager* culling = nullptr;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    std::vector<Pool*> pools;
    std::vector<Mover*> culled;
    int frame = 0;
};

// Runs the frame's work from its Update, as the central game manager does.
class FrameWork : public Component {
public:
    void Update() override { work(); }
    std::function<void()> work;
};

template <class Step> void RunFrames(benchmark::State& state, World& world, Step step) {
    FrameWork& host = world.scene->CreateGameObject("Frame").AddComponent<FrameWork>();
    host.work = [&world, step] {
        step();
        ++world.frame;
    };
    HeadlessDriver driver;
    driver.Step(400); // warm up: every list at its steady size
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        driver.Step(1);
        allocations += bench::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

void BM_PoolsUpdate(benchmark::State& state) {
    World world;
    world.MakePools();
    RunFrames(state, world, [&] { world.PoolsFrame(); });
    state.counters["things_updated"] = kPools * (kThingsPerPool - 1);
}
BENCHMARK(BM_PoolsUpdate)->Unit(benchmark::kMicrosecond);

void BM_CullingUpdate(benchmark::State& state) {
    World world;
    world.MakeCulledThings();
    int shown = 0;
    RunFrames(state, world, [&] { world.CullingFrame(); });
    for (const Mover* m : world.culled) {
        shown += m->GetGameObject().ActiveSelf() ? 1 : 0;
    }
    state.counters["spheres"] = world.culling->NbSpheres();
    state.counters["shown_at_end"] = shown;
}
BENCHMARK(BM_CullingUpdate)->Unit(benchmark::kMicrosecond);

void BM_CoreFrameThings(benchmark::State& state) {
    World world;
    world.MakePools();
    world.MakeCulledThings();
    RunFrames(state, world, [&] {
        world.PoolsFrame();
        world.CullingFrame();
    });
}
BENCHMARK(BM_CoreFrameThings)->Unit(benchmark::kMicrosecond);

// The same world with no framework work: what the headless frame itself costs for these objects.
void BM_CoreFrameBaseline(benchmark::State& state) {
    World world;
    world.MakePools();
    world.MakeCulledThings();
    RunFrames(state, world, [] {});
}
BENCHMARK(BM_CoreFrameBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
