// The framework toolbox's hot paths:
//  - the single mesh generator building 10,000 ribbon segments and 10,000 quads (40,000 triangles)
//    into one mesh, with a predicted size (arrays filled in place; the counter shows whether any
//    buffer grew: it reports the allocations of one build, which are only the mesh's own copies)
//    and with growing buffers for comparison;
//  - ten human puppets: their animation update (state machine, clip sampling, bones posed), and
//    the physics step of the ten as ragdolls on their joints;
//  - the recorders with full slots: an event recorder of 32 slots, every one occupied after each
//    frame (one event expires and one is recorded), counting a streak, and a past recorder whose
//    trail is at its maximum length, appended to and read back along.
// Heap allocations per steady frame must be 0 for the puppets and the recorders.
#include "AllocationCounter.h"

#include "core/ContentPath.h"
#include "core/data/CoreData.h"
#include "core/data/DataContent.h"
#include "core/data/EventRecorder.h"
#include "core/data/PastRecorder.h"
#include "core/things/HumanPuppet.h"
#include "core/things/HumanPuppetBuilder.h"
#include "core/things/SingleMeshGenerator.h"

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletalAnimator.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/runtime/Runtime.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using engine::Color;
using engine::Vector3;

constexpr int kSegments = 10000;
constexpr int kQuads = 10000;

struct Fresh {
    Fresh() {
        engine::Runtime::Instance().ResetWorld();
        engine::SceneManager::ClearRegistry();
        engine::SceneManager::Register(0, {"Bench", {}});
        scene = &engine::SceneManager::LoadSceneNow(0);
    }
    ~Fresh() {
        engine::Runtime::Instance().ResetWorld();
        engine::SceneManager::ClearRegistry();
    }
    engine::Scene* scene = nullptr;
};

std::vector<LineElement> Ribbon() {
    std::vector<LineElement> line;
    line.reserve(kSegments);
    auto at = [](int i) {
        const float a = static_cast<float>(i) * 0.01f;
        return Vector3(std::cos(a) * (2.f + a * 0.1f), 0.f, std::sin(a) * (2.f + a * 0.1f));
    };
    for (int i = 0; i < kSegments; ++i) {
        line.emplace_back(at(i), at(i + 1), 0.2f, Color{1.f, 0.5f, 0.2f, 1.f});
    }
    return line;
}

void AddQuads(SingleMeshGenerator& gen) {
    VertexInfo v[4];
    for (int i = 0; i < kQuads; ++i) {
        const float x = static_cast<float>(i % 100), z = static_cast<float>(i / 100);
        v[0].position = {x, 1.f, z};
        v[1].position = {x, 1.f, z + 0.8f};
        v[2].position = {x + 0.8f, 1.f, z + 0.8f};
        v[3].position = {x + 0.8f, 1.f, z};
        for (VertexInfo& c : v) {
            c.normal = {0.f, 1.f, 0.f};
        }
        gen.addQuad(v[0], v[1], v[2], v[3]);
    }
}

void BM_MeshGeneratorPredicted(benchmark::State& state) {
    Fresh world;
    std::vector<LineElement> line = Ribbon();
    SingleMeshGenerator gen("Bench", engine::Material::Create("Bench", Color::White()), 0);
    gen.IsUsingVertexColor = true;
    gen.SetupWithPredictedTriangles(2 * kSegments + 2 * kQuads);
    const Vector3* fixedVertices = gen.VerticesFixed().data();
    uint64_t allocations = 0, fillAllocations = 0;
    int64_t builds = 0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        gen.DrawLine(line, 1.f);
        AddQuads(gen);
        fillAllocations += bench::AllocationCount() - before;
        gen.FinalizeMesh(nullptr, false);
        allocations += bench::AllocationCount() - before;
        ++builds;
    }
    state.counters["triangles"] = gen.Mesh() ? gen.Mesh()->TriangleCount() : 0;
    state.counters["allocs_per_build"] = static_cast<double>(allocations) / static_cast<double>(builds);
    state.counters["allocs_filling"] = static_cast<double>(fillAllocations) / static_cast<double>(builds);
    state.counters["fixed_arrays_moved"] = gen.VerticesFixed().data() == fixedVertices ? 0 : 1;
}
BENCHMARK(BM_MeshGeneratorPredicted)->Unit(benchmark::kMillisecond);

void BM_MeshGeneratorGrowing(benchmark::State& state) {
    Fresh world;
    std::vector<LineElement> line = Ribbon();
    uint64_t allocations = 0;
    int64_t builds = 0;
    for (auto _ : state) {
        SingleMeshGenerator gen("Bench", engine::Material::Create("Bench", Color::White()), 0);
        const uint64_t before = bench::AllocationCount();
        gen.DrawLine(line, 1.f);
        AddQuads(gen);
        gen.FinalizeMesh(nullptr, false);
        allocations += bench::AllocationCount() - before;
        ++builds;
        gen.Clear();
    }
    state.counters["allocs_per_build"] = static_cast<double>(allocations) / static_cast<double>(builds);
}
BENCHMARK(BM_MeshGeneratorGrowing)->Unit(benchmark::kMillisecond);

struct Puppets : Fresh {
    Puppets() {
        engine::PhysicsWorld::Instance().ResetSettings();
        engine::PhysicsWorld::InstallInRuntime();
        engine::GameObject& floor = scene->CreateGameObject("Floor");
        auto& box = floor.AddComponent<engine::BoxCollider>();
        box.SetSize({40.f, 1.f, 40.f});
        box.SetCenter({0.f, -0.5f, 0.f});
        const auto figure = LoadedHumanoidDefinition();
        for (int i = 0; i < 10; ++i) {
            engine::GameObject& o = engine::Instantiate(
                HumanPuppetTemplate(figure), *scene,
                Vector3(static_cast<float>(i % 5) * 2.f, 0.f, static_cast<float>(i / 5) * 2.f),
                engine::Quaternion(1.f, 0.f, 0.f, 0.f));
            puppets.push_back(o.GetComponent<HumanPuppet>());
            posers.push_back(o.GetComponent<engine::SkeletalAnimator>());
        }
    }
    ~Puppets() { engine::PhysicsWorld::UninstallFromRuntime(); }
    // Keeps every puppet dancing: a new dance whenever one ended.
    void Dance(int frame) {
        static const char* const kDances[] = {"dance1", "dance2", "dance3"};
        for (size_t i = 0; i < puppets.size(); ++i) {
            if (posers[i]->CurrentState() == 0) {
                puppets[i]->animator->SetTrigger(kDances[(static_cast<size_t>(frame) + i) % 3]);
            }
        }
    }
    std::vector<HumanPuppet*> puppets;
    std::vector<engine::SkeletalAnimator*> posers;
};

void BM_PuppetAnimation10(benchmark::State& state) {
    Puppets world;
    int frame = 0;
    for (; frame < 600; ++frame) { // warm up through every dance
        world.Dance(frame);
        for (engine::SkeletalAnimator* p : world.posers) {
            p->Step(1.f / 60.f);
        }
    }
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        world.Dance(frame++);
        for (engine::SkeletalAnimator* p : world.posers) {
            p->Step(1.f / 60.f);
        }
        allocations += bench::AllocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["bones_posed"] = static_cast<double>(world.posers.size() * world.posers[0]->bones.size());
}
BENCHMARK(BM_PuppetAnimation10)->Unit(benchmark::kMicrosecond);

void BM_RagdollStep10(benchmark::State& state) {
    Puppets world;
    engine::PhysicsWorld::Instance().Step(1.f / 60.f); // the bodies and joints enter the world
    for (size_t i = 0; i < world.puppets.size(); ++i) {
        world.puppets[i]->EnableRagdoll();
        world.puppets[i]->addForceToRagdoll(Vector3(0.f, 0.3f, 1.f), 4.f + static_cast<float>(i));
    }
    for (int i = 0; i < 30; ++i) {
        engine::PhysicsWorld::Instance().Step(1.f / 60.f);
    }
    uint64_t allocations = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        engine::PhysicsWorld::Instance().Step(1.f / 60.f);
        allocations += bench::AllocationCount() - before;
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
    state.counters["limbs"] =
        static_cast<double>(world.puppets.size() * world.puppets[0]->ragdollRigibodies.size());
}
BENCHMARK(BM_RagdollStep10)->Unit(benchmark::kMicrosecond);

void BM_RecordersFullSlots(benchmark::State& state) {
    Fresh world;
    constexpr int kSlots = 32;
    constexpr float kFrame = 1.f / 60.f;
    engine::GameObject& o = world.scene->CreateGameObject("Recorders");
    auto& data = o.AddComponent<CoreData>();
    std::string error;
    if (!ReadGamestatCatalogue(ContentPath("gamestats.json"), data.allInfosGamestat, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    data.Init(nullptr);
    auto& recorder = o.AddComponent<EventRecorder>();
    // Kept for 31.5 frames: after each frame's expiry and record, all 32 slots are occupied.
    recorder.InitRecord((static_cast<float>(kSlots) - 0.5f) * kFrame, kSlots);
    auto& trail = o.AddComponent<PastRecorder>();
    trail.StartRecordPositions(6.f);
    int streak = 0;
    float t = 0.f;
    auto frame = [&] {
        InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::TimePlayedSecs, kFrame);
        t += kFrame;
        recorder.DoUpdate();
        // The clock is a float: after hours of play a frame's expiry may free none, and a full
        // recorder's refusal is logged. A caller that records every frame asks first, as here.
        for (const EventToRecord& slot : recorder.Slots()) {
            if (slot.IsFree()) {
                recorder.RecordEventNow(EnumEventToRecord::HitCombo);
                break;
            }
        }
        streak = recorder.CheckEventStreakLastXSecs(EnumEventToRecord::HitCombo, 0.25f);
        trail.UpdateNewPosition({std::cos(t) * 3.f, 0.f, std::sin(t * 1.3f) * 3.f});
        benchmark::DoNotOptimize(trail.GetPosAtDist(2.f, Vector3(0.f)));
    };
    for (int i = 0; i < 2000; ++i) {
        frame();
    }
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        frame();
        allocations += bench::AllocationCount() - before;
        ++frames;
    }
    int occupied = 0;
    for (const EventToRecord& slot : recorder.Slots()) {
        occupied += slot.IsFree() ? 0 : 1;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["slots_occupied"] = occupied;
    state.counters["streak"] = streak;
    state.counters["trail_points"] = trail.NbRecords();
}
BENCHMARK(BM_RecordersFullSlots)->Unit(benchmark::kNanosecond);

} // namespace
