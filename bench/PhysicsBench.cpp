// The physics world at level size: 305 static colliders (ground segments, walls, ceilings, ramps,
// water surfaces and volumes, coins), two kinematic racers moved by their transforms, 20 dynamic
// wall pieces. Measures one ray cast (the ground ray and the front ray of the movement code, a long
// ray) and one physics step with the pieces resting and with them kept awake; heap allocations per
// steady iteration are reported as counters (they must be 0).
#include "AllocationCounter.h"

#include "engine/object/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Runtime.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

constexpr float kLevelLength = 600.f;

struct Level {
    std::vector<Transform*> racers;
    std::vector<Rigidbody*> pieces;
    int statics = 0;
};

GameObject& Box(Scene& scene, const char* name, const Vector3& center, const Vector3& size, const char* layer,
                bool trigger = false, const char* tag = "Untagged") {
    GameObject& o = scene.CreateGameObject(name);
    o.GetTransform().SetPosition(center);
    o.SetLayer(LayerMask::NameToLayer(layer));
    o.SetTag(tag);
    auto& box = o.AddComponent<BoxCollider>();
    box.SetSize(size);
    box.SetIsTrigger(trigger);
    return o;
}

// The level's static colliders along 600 m from `x0`: ground, walls, ceilings, coins, water and
// ramps.
void AddStatics(Scene& scene, float x0) {
    for (int i = 0; i < 200; ++i) { // ground, 3 m segments, alternating in height
        const float x = x0 + 1.5f + 3.f * static_cast<float>(i);
        Box(scene, "Ground", {x, (i % 7 == 0 ? 0.5f : -0.5f), 0.f}, {3.f, 1.f, 4.f}, "Ground");
    }
    for (int i = 0; i < 40; ++i) {
        Box(scene, "Wall", {x0 + 7.f + 15.f * static_cast<float>(i), 2.f, 0.f}, {1.f, 4.f, 4.f}, "Wall");
    }
    for (int i = 0; i < 20; ++i) {
        Box(scene, "Ceiling", {x0 + 12.f + 30.f * static_cast<float>(i), 4.f, 0.f}, {4.f, 0.5f, 4.f}, "Ground");
        Box(scene, "Coin", {x0 + 14.f + 30.f * static_cast<float>(i), 1.f, 0.f}, {0.5f, 0.5f, 0.5f}, "Default",
            true);
    }
    for (int i = 0; i < 10; ++i) {
        const float x = x0 + 25.f + 60.f * static_cast<float>(i);
        Box(scene, "WaterSurface", {x, -0.05f, 0.f}, {6.f, 0.1f, 4.f}, "Water");
        Box(scene, "WaterVolume", {x, -1.5f, 0.f}, {6.f, 2.9f, 4.f}, "Default", true, "Water");
    }
    auto ramp = std::make_shared<CollisionMesh>();
    ramp->vertices = {{0.f, 0.f, -2.f}, {0.f, 0.f, 2.f}, {4.f, 2.f, 2.f}, {4.f, 2.f, -2.f}};
    ramp->triangles = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 5; ++i) {
        GameObject& o = scene.CreateGameObject("Ramp");
        o.GetTransform().SetPosition({x0 + 40.f + 120.f * static_cast<float>(i), 0.f, 0.f});
        o.SetLayer(LayerMask::NameToLayer("Ground"));
        o.AddComponent<MeshCollider>().SetSharedMesh(ramp);
    }
}
constexpr int kStaticsPerCopy = 200 + 40 + 40 + 20 + 5;

// Pieces stacked as an intact wall, or scattered on the ground as after an explosion. `copies` lays
// the static colliders that many times end to end (the racers and the pieces stay in the first
// copy): what a longer level costs a step when nothing near the racers is different.
Level BuildLevel(bool stacked = true, int copies = 1) {
    Runtime::Instance().ResetWorld();
    SceneManager::ClearRegistry();
    SceneManager::Register(0, {"Bench", {}});
    Scene& scene = SceneManager::LoadSceneNow(0);
    Level level;
    for (int copy = 0; copy < copies; ++copy) {
        AddStatics(scene, kLevelLength * static_cast<float>(copy));
    }
    level.statics = kStaticsPerCopy * copies;
    for (int i = 0; i < 2; ++i) {
        GameObject& racer = Box(scene, "Racer", {2.f, 0.5f, -1.f + 2.f * static_cast<float>(i)},
                                {0.5f, 1.f, 0.5f}, "Character", false, i == 0 ? "Player" : "Ai");
        racer.AddComponent<Rigidbody>().SetIsKinematic(true);
        level.racers.push_back(&racer.GetTransform());
    }
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 4; ++column) {
            const float r = static_cast<float>(row);
            const float c = static_cast<float>(column);
            // Scattered on a clear stretch of ground (x 88..96) between the racers' lanes (z -1
            // and 1), so that they lie where they fell.
            const int i = row * 4 + column;
            // Stacked: a wall 1.2 wide, clear of the racers too.
            const Vector3 at =
                stacked ? Vector3(30.25f, 0.25f + 0.5f * r, -0.45f + 0.3f * c)
                        : Vector3(88.5f + 0.8f * static_cast<float>(i / 2), 0.25f, i % 2 == 0 ? -0.3f : 0.3f);
            GameObject& piece = Box(scene, "Piece", at, {0.5f, 0.5f, stacked ? 0.3f : 0.5f}, "Destructible");
            level.pieces.push_back(&piece.AddComponent<Rigidbody>());
        }
    }
    PhysicsWorld::Instance().SyncTransforms();
    for (int i = 0; i < 200; ++i) { // the pieces settle and fall asleep
        PhysicsWorld::Instance().Step(0.02f);
    }
    return level;
}

void MoveRacers(Level& level, float& x) {
    x += 0.2f; // 10 m/s
    if (x > kLevelLength - 2.f) {
        x = 2.f;
    }
    for (Transform* t : level.racers) {
        const Vector3 p = t->Position();
        t->SetPosition({x, p.y, p.z});
    }
}

void RayBench(benchmark::State& state, const Vector3& offset, const Vector3& direction, float length,
              std::initializer_list<std::string_view> layers) {
    Level level = BuildLevel();
    const int mask = LayerMask::GetMask(layers);
    RaycastHit hit;
    float x = 2.f;
    int hits = 0;
    // Warm up once along the whole level.
    for (int i = 0; i < 3000; ++i) {
        x = x > kLevelLength - 2.f ? 2.f : x + 0.2f;
        hits += Physics::Raycast(Vector3(x, 0.f, -1.f) + offset, direction, length, mask, hit) ? 1 : 0;
    }
    uint64_t allocations = 0;
    int64_t casts = 0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        for (int i = 0; i < 100; ++i) {
            x = x > kLevelLength - 2.f ? 2.f : x + 0.2f;
            hits += Physics::Raycast(Vector3(x, 0.f, -1.f) + offset, direction, length, mask, hit) ? 1 : 0;
        }
        allocations += bench::AllocationCount() - before;
        casts += 100;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(casts);
    state.counters["ns_per_ray"] = benchmark::Counter(
        static_cast<double>(casts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_ray"] = static_cast<double>(allocations) / static_cast<double>(casts);
    state.counters["statics"] = level.statics;
    Runtime::Instance().ResetWorld();
}

void BM_RaycastGroundRay(benchmark::State& state) {
    RayBench(state, {0.f, 0.1f, 0.f}, {0.f, -1.f, 0.f}, 0.25f, {"Ground"});
}
void BM_RaycastFrontRay(benchmark::State& state) {
    RayBench(state, {0.f, 0.5f, 0.f}, {1.f, 0.f, 0.f}, 0.8f, {"Ground", "Destructible", "Wall"});
}
void BM_RaycastLong(benchmark::State& state) {
    RayBench(state, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}, 30.f, {"Ground", "Destructible", "Wall"});
}

void StepBench(benchmark::State& state, bool keepPiecesAwake, bool stacked, int copies = 1) {
    Level level = BuildLevel(stacked, copies);
    float x = 2.f;
    for (int i = 0; i < 500; ++i) { // warm up: racers cross coins and water volumes
        MoveRacers(level, x);
        PhysicsWorld::Instance().Step(0.02f);
    }
    uint64_t allocations = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        MoveRacers(level, x);
        if (keepPiecesAwake) {
            for (Rigidbody* rb : level.pieces) {
                rb->WakeUp();
            }
        }
        const uint64_t before = bench::AllocationCount();
        PhysicsWorld::Instance().Step(0.02f);
        allocations += bench::AllocationCount() - before;
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
    state.counters["statics"] = level.statics;
    Runtime::Instance().ResetWorld();
}

// The argument is how many times the level's static colliders are laid end to end: a step with
// every piece asleep should hardly depend on how many static colliders lie far from the racers.
void BM_PhysicsStepPiecesAsleep(benchmark::State& state) {
    StepBench(state, false, true, static_cast<int>(state.range(0)));
}
// Awake: what a step costs in the seconds after an explosion, the pieces strewn on the ground...
void BM_PhysicsStepPiecesAwakeScattered(benchmark::State& state) {
    StepBench(state, true, false);
}
// ...or still piled up against each other (the worst case).
void BM_PhysicsStepPiecesAwakeStacked(benchmark::State& state) {
    StepBench(state, true, true);
}

BENCHMARK(BM_RaycastGroundRay)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RaycastFrontRay)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RaycastLong)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStepPiecesAsleep)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStepPiecesAwakeScattered)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PhysicsStepPiecesAwakeStacked)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace
