// Generated geometry: normals of a 100,352-triangle mesh recalculated with a smoothing angle; one
// 32 x 32 chunk of a voxel map re-triangulated (surface and walls) after a circle stencil, in a
// chunk full of sharp features; a 256 x 256 voxel map built from scratch. Heap allocations per
// edit are reported (an edit is a per-frame path: it must make none once the meshes have grown).
#include "AllocationCounter.h"

#include "core/geometry/NormalRecalculator.h"
#include "core/geometry/VoxelMap.h"

#include "engine/input/Input.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowDriver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using engine::Vector2;
using engine::Vector3;

// A rolling height field of 224 x 224 quads, each quad with four vertices of its own (as meshes
// split for texture seams are), so every inner position is shared by four to six split vertices.
engine::Mesh SplitHeightField(int quads) {
    std::vector<Vector3> positions;
    std::vector<uint32_t> indices;
    const auto height = [](int x, int z) {
        return std::sin(static_cast<float>(x) * 0.21f) * 2.f +
               std::cos(static_cast<float>(z) * 0.17f) * 1.5f +
               ((x / 8 + z / 8) % 2 == 0 ? 0.f : 0.6f); // steps: hard edges among the smooth ones
    };
    for (int z = 0; z < quads; ++z) {
        for (int x = 0; x < quads; ++x) {
            const auto base = static_cast<uint32_t>(positions.size());
            for (const auto& [dx, dz] : {std::pair{0, 0}, {0, 1}, {1, 1}, {1, 0}}) {
                positions.emplace_back(static_cast<float>(x + dx), height(x + dx, z + dz),
                                       static_cast<float>(z + dz));
            }
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    engine::Mesh mesh;
    mesh.SetVertices(std::move(positions));
    mesh.SetTriangles(std::move(indices));
    return mesh;
}

void BM_RecalculateNormals100kTriangles(benchmark::State& state) {
    engine::Mesh mesh = SplitHeightField(224);
    for (auto _ : state) {
        NormalRecalculator::RecalculateNormals(mesh, 60.f);
        benchmark::DoNotOptimize(mesh.Normals().data());
    }
    state.counters["triangles"] = mesh.TriangleCount();
    state.counters["vertices"] = mesh.VertexCount();
}
BENCHMARK(BM_RecalculateNormals100kTriangles)->Unit(benchmark::kMillisecond);

engine::Scene& FreshScene() {
    engine::Runtime::Instance().ResetWorld();
    engine::SceneManager::ClearRegistry();
    engine::SceneManager::Register(0, {"Voxels", {}});
    return engine::SceneManager::LoadSceneNow(0);
}

VoxelMap& MakeMap(engine::Scene& scene, float size, int voxels, int chunks) {
    VoxelMap& map = scene.CreateGameObject("Map").AddComponent<VoxelMap>();
    map.size = Vector2(size);
    map.voxelResolution = voxels;
    map.chunkResolution = Vector2(static_cast<float>(chunks));
    for (int k = 0; k < 2; ++k) {
        map.materials.push_back(VoxelMaterials{engine::Material::Create("Surface", engine::Color::White()),
                                               engine::Material::Create("Wall", engine::Color::Grey())});
    }
    map.Reset();
    return map;
}

void BM_VoxelChunkEditCircle(benchmark::State& state) {
    engine::Scene& scene = FreshScene();
    // 3 x 3 chunks of 32 x 32 voxels of size 1; the middle chunk (32..64) is the one edited.
    VoxelMap& map = MakeMap(scene, 96.f, 32, 3);
    // Squares of both materials all over the middle chunk: right-angled corners everywhere.
    map.stencilIndex = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            map.fillTypeIndex = (x + y) % 3;
            map.radiusIndex = 1.3f;
            map.EditVoxels(
                Vector2(36.1f + 3.7f * static_cast<float>(x), 36.3f + 3.6f * static_cast<float>(y)));
        }
    }
    map.stencilIndex = 1;
    map.radiusIndex = 5.f;
    int fill = 0;
    const auto edit = [&] {
        fill = fill == 0 ? 2 : 0;
        map.fillTypeIndex = fill;
        map.EditVoxels(Vector2(48.2f, 47.9f)); // well inside the middle chunk: one chunk edited
    };
    for (int warm = 0; warm < 4; ++warm) {
        edit();
    }
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        edit();
    }
    state.counters["allocs_per_edit"] = benchmark::Counter(
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
    const VoxelGrid& chunk = *map.ChunkAt(1, 1);
    size_t triangles = 0;
    for (size_t k = 1; k < chunk.renderers.size(); ++k) {
        triangles += chunk.renderers[k].surface->Triangles().size() / 3 +
                     chunk.renderers[k].wall->Triangles().size() / 3;
    }
    state.counters["chunk_triangles"] = static_cast<double>(triangles);
    engine::Runtime::Instance().ResetWorld();
}
BENCHMARK(BM_VoxelChunkEditCircle)->Unit(benchmark::kMicrosecond);

// 8 x 8 chunks of 32 x 32 voxels: building every chunk (objects, voxels, both passes of
// triangulation the build makes).
void BM_VoxelMapBuild256(benchmark::State& state) {
    engine::Scene& scene = FreshScene();
    engine::HeadlessDriver driver(1.f / 60.f);
    VoxelMap& map = MakeMap(scene, 256.f, 32, 8);
    for (auto _ : state) {
        map.Reset();
        state.PauseTiming();
        driver.Step(1); // the old chunks are destroyed at the end of the frame
        state.ResumeTiming();
    }
    state.counters["chunks"] = static_cast<double>(map.chunks.size());
    engine::Runtime::Instance().ResetWorld();
}
BENCHMARK(BM_VoxelMapBuild256)->Unit(benchmark::kMillisecond);

// The same 256 x 256 map re-triangulated whole (every chunk), its objects kept.
void BM_VoxelMapRefresh256(benchmark::State& state) {
    engine::Scene& scene = FreshScene();
    VoxelMap& map = MakeMap(scene, 256.f, 32, 8);
    map.stencilIndex = 1;
    map.fillTypeIndex = 0;
    for (int k = 0; k < 40; ++k) {
        map.radiusIndex = 3.f + static_cast<float>(k % 5);
        map.EditVoxels(Vector2(13.f + 6.1f * static_cast<float>(k),
                               128.f + 90.f * std::sin(0.4f * static_cast<float>(k))));
    }
    map.Refresh();
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        map.Refresh();
    }
    state.counters["allocs_per_refresh"] = benchmark::Counter(
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
    engine::Runtime::Instance().ResetWorld();
}
BENCHMARK(BM_VoxelMapRefresh256)->Unit(benchmark::kMillisecond);

// A whole headless frame of painting by pointer: the map's ray from the camera through the held
// pointer, a circle stamped where it hits (the pointer moves a little each frame), one chunk
// re-triangulated. Allocations per frame must be 0.
void BM_VoxelMapPointerFrame(benchmark::State& state) {
    engine::Scene& scene = FreshScene();
    engine::Platform::Install();
    engine::Input::Reset();
    engine::Camera::SetScreenSize(800, 800);
    auto& cameraObject = scene.CreateGameObject("Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.GetTransform().SetPosition(Vector3(0.f, 0.f, -60.f));
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    VoxelMap& map = MakeMap(scene, 96.f, 32, 3);
    map.stencilIndex = 1;
    map.fillTypeIndex = 0;
    map.radiusIndex = 3.f;
    engine::HeadlessDriver driver(1.f / 60.f);
    const Vector3 start = camera.WorldToScreenPoint(Vector3(-2.f, 0.f, 0.f));
    engine::Input::InjectPointerDown(start.x, start.y);
    driver.Step(10);
    int frame = 0;
    const auto step = [&] {
        const float x = std::sin(0.1f * static_cast<float>(frame++)) * 8.f;
        const Vector3 screen = camera.WorldToScreenPoint(Vector3(x, 1.f, 0.f));
        engine::Input::InjectPointerMove(screen.x, screen.y);
        driver.Step(1);
    };
    for (int warm = 0; warm < 200; ++warm) {
        step();
    }
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        step();
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
    engine::Input::InjectPointerUp(start.x, start.y);
    driver.Step(1);
    engine::Runtime::Instance().ResetWorld();
}
BENCHMARK(BM_VoxelMapPointerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
