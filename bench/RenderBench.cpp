// One rendered frame of a race-like scene: 300 static boxes, 2 moving objects, a trail, a particle
// system and a HUD (images, texts with an outline and best fit, a row placed by a layout group).
// Reports draw calls, the CPU time of the frame and heap allocations per steady frame (should be
// 0). A headless frame gathers nothing (nobody sees it); the null backend with
// SetDrawHeadless(true) measures the renderer's own gathering work; with a DISPLAY the OpenGL
// backend is measured too (Mesa's software rasteriser under Xvfb, so its times are the CPU's, not
// a GPU's).
#include "AllocationCounter.h"
#include "WindowedRun.h"

#include "engine/object/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/ui/UiElements.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace engine;

struct BenchScene {
    GameObject* racer = nullptr;
    GameObject* rival = nullptr;
};

GameObject& Hud(Scene& scene, Transform& parent, const char* name, Vector2 anchor, Vector2 position,
                Vector2 size) {
    GameObject& go = scene.CreateGameObject(name, &parent);
    auto& rt = go.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return go;
}

BenchScene Build() {
    Runtime::Instance().ResetWorld();
    SceneManager::ClearRegistry();
    SceneManager::Register(0, {"RenderBench", {}});
    Scene& scene = SceneManager::LoadSceneNow(0);
    BenchScene b;

    GameObject& cam = scene.CreateGameObject("Camera");
    cam.SetTag(Camera::kMainCameraTag);
    cam.GetTransform().SetPosition({0.f, 6.f, -12.f});
    cam.GetTransform().SetRotation(math::LookRotation(Vector3(0.f, -4.f, 12.f)));
    cam.AddComponent<Camera>();
    scene.CreateGameObject("Sun").AddComponent<Light>();

    const std::shared_ptr<Material> track[3] = {Material::Create("Ground", {0.3f, 0.8f, 0.3f, 1.f}),
                                                Material::Create("Wall", {0.8f, 0.5f, 0.3f, 1.f}),
                                                Material::Create("Ice", {0.7f, 0.9f, 1.f, 1.f})};
    for (int i = 0; i < 300; ++i) {
        GameObject& box = CreatePrimitive(scene, PrimitiveType::Cube, "Block", track[i % 3]);
        box.GetTransform().SetPosition(
            {static_cast<float>(i % 6) * 1.5f - 4.f, 0.f, static_cast<float>(i / 6)});
        box.GetComponent<MeshRenderer>()->SetStatic(true);
    }
    b.racer = &CreatePrimitive(scene, PrimitiveType::Capsule, "Racer",
                               Material::Create("Player", {1.f, 0.3f, 0.2f, 1.f}));
    b.rival = &CreatePrimitive(scene, PrimitiveType::Sphere, "Rival",
                               Material::Create("Rival", {0.2f, 0.3f, 1.f, 1.f}));
    b.racer->AddComponent<TrailRenderer>();
    auto& dust = b.rival->AddComponent<ParticleSystem>();
    dust.main.startLifetime = 0.5f;
    dust.main.startSize = 0.2f;
    dust.emission.rateOverTime = 60.f;

    GameObject& canvas = scene.CreateGameObject("Hud");
    canvas.AddComponent<Canvas>();
    Hud(scene, canvas.GetTransform(), "Progress", {0.5f, 1.f}, {0.f, -80.f}, {800.f, 40.f})
        .AddComponent<Image>()
        .fillAmount = 0.4f;
    Hud(scene, canvas.GetTransform(), "Coins", {0.f, 1.f}, {150.f, -160.f}, {220.f, 90.f})
        .AddComponent<Image>()
        .sprite = {"RoundedRect"};
    Hud(scene, canvas.GetTransform(), "CoinText", {0.f, 1.f}, {170.f, -160.f}, {200.f, 90.f})
        .AddComponent<Text>()
        .text = "1250";
    for (int i = 0; i < 7; ++i) {
        GameObject& button = Hud(scene, canvas.GetTransform(), "Form", {0.f, 0.f},
                                 {90.f + 150.f * static_cast<float>(i), 120.f}, {130.f, 130.f});
        button.AddComponent<Image>().sprite = {"Circle"};
    }
    auto& level = Hud(scene, canvas.GetTransform(), "Level", {0.5f, 1.f}, {0.f, -160.f}, {400.f, 80.f})
                      .AddComponent<Text>();
    level.text = "Level 12";
    level.effect = TextEffect::Outline;
    level.resizeTextForBestFit = true;
    // A row of stars placed by a layout group each frame.
    GameObject& stars =
        Hud(scene, canvas.GetTransform(), "Stars", {0.5f, 1.f}, {0.f, -260.f}, {400.f, 100.f});
    auto& row = stars.AddComponent<HorizontalLayoutGroup>();
    row.spacing = 10.f;
    row.childAlignment = TextAnchor::MiddleCenter;
    for (int i = 0; i < 3; ++i) {
        Hud(scene, stars.GetTransform(), "Star", {0.5f, 0.5f}, {0.f, 0.f}, {90.f, 90.f})
            .AddComponent<Image>()
            .sprite = {"Star"};
    }
    return b;
}

void Move(const BenchScene& b, int frame) {
    const float t = static_cast<float>(frame) / 60.f;
    b.racer->GetTransform().SetPosition({-1.f, 1.f, std::fmod(t * 5.f, 40.f)});
    b.rival->GetTransform().SetPosition({1.f, 1.f, std::fmod(t * 4.8f, 40.f)});
}

void Measure(benchmark::State& state, const std::function<void()>& frame, const BenchScene& scene) {
    for (int i = 0; i < 120; ++i) { // warm up: batches built, lists and buffers at their size
        Move(scene, i);
        frame();
    }
    uint64_t allocations = 0;
    int frames = 120;
    for (auto _ : state) {
        Move(scene, frames++);
        const uint64_t before = bench::AllocationCount();
        frame();
        allocations += bench::AllocationCount() - before;
    }
    const RenderStats& stats = RenderSystem::Instance().Stats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["static_batches"] = stats.staticBatches;
    state.counters["particles"] = stats.particlesDrawn;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// The whole headless frame (the frame loop with the renderer in its render phase).
void BM_RenderFrameNull(benchmark::State& state) {
    Camera::SetScreenSize(1080, 1920);
    RenderSystem::Instance().UseNull();
    const BenchScene scene = Build();
    Platform::Install();
    HeadlessDriver driver;
    Measure(
        state, [&] { driver.Step(1); }, scene);
    Platform::Uninstall();
    Runtime::Instance().ResetWorld();
}
BENCHMARK(BM_RenderFrameNull)->Unit(benchmark::kMicrosecond);

// The same frame, gathering everything a window would draw (the renderer's CPU work, no GPU).
void BM_RenderFrameGatherNull(benchmark::State& state) {
    Camera::SetScreenSize(1080, 1920);
    RenderSystem::Instance().UseNull();
    RenderSystem::Instance().SetDrawHeadless(true);
    const BenchScene scene = Build();
    Platform::Install();
    HeadlessDriver driver;
    Measure(
        state, [&] { driver.Step(1); }, scene);
    Platform::Uninstall();
    Runtime::Instance().ResetWorld();
    RenderSystem::Instance().SetDrawHeadless(false);
}
BENCHMARK(BM_RenderFrameGatherNull)->Unit(benchmark::kMicrosecond);

// The same frame in a real window, including the buffer swap.
void BM_RenderFrameWindow(benchmark::State& state) {
    if (!bench::DisplayOrSkip(state)) {
        return;
    }
    WindowDriver window;
    WindowOptions options;
    options.vsync = false;
    options.openAudio = false;
    if (!window.Open(options)) {
        state.SkipWithError("no window");
        return;
    }
    const BenchScene scene = Build();
    Measure(
        state, [&] { window.Frame(); }, scene);
    Runtime::Instance().ResetWorld();
    window.Close();
    Platform::Uninstall();
}
BENCHMARK(BM_RenderFrameWindow)->Unit(benchmark::kMicrosecond);

} // namespace
