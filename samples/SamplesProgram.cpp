/*
 * Maps the registered samples to numbered scenes and builds the list scene that opens them. Number
 * 0 is the list and sample i has number i + 1, a rule that the registration, the lookup by name
 * and the list's buttons each work out for themselves, so they must change together. Which scene
 * is showing is told from the active scene's name, with no state kept here.
 */
#include "samples/SamplesProgram.h"

#include "samples/SampleRegistry.h"
#include "samples/SampleScene.h"

#include "engine/object/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiElements.h"

#include <algorithm>

using engine::GameObject;
using engine::Scene;

namespace {

// Also the mark by which the list is recognised, so a sample with this very name would be taken
// for the list.
constexpr const char* kListSceneName = "Samples";

void BuildSampleList(Scene& scene) {
    GameObject& cam = scene.CreateGameObject("Camera");
    cam.SetTag(engine::Camera::kMainCameraTag);
    cam.AddComponent<engine::Camera>().SetBackgroundColor({0.12f, 0.13f, 0.18f, 1.f});

    GameObject& canvas = scene.CreateGameObject("Canvas");
    canvas.AddComponent<engine::Canvas>().referenceResolution = {1080.f, 1920.f};
    SampleLabel(scene, "Title", canvas, {0.5f, 1.f}, {0.f, -60.f}, {1000.f, 110.f}, "Framework samples",
                84.f);
    engine::Text& hint = SampleLabel(scene, "Hint", canvas, {0.5f, 1.f}, {0.f, -170.f}, {1000.f, 60.f},
                                     "Click a sample; Escape comes back here", 34.f);
    hint.color = {0.75f, 0.78f, 0.86f, 1.f};

    const auto& all = SampleRegistry::All();
    // The column fills the room under the title; rows shrink when there are many samples.
    const float room = 1920.f - 300.f - 60.f;
    // The room is 1560: up to seven samples keep the full pitch of 210, eight get 195 and ten get
    // 156. The max avoids dividing by zero when there are no samples.
    const float pitch = std::min(210.f, room / static_cast<float>(std::max<size_t>(all.size(), 1)));
    const float height = pitch * 0.86f;
    for (size_t i = 0; i < all.size(); ++i) {
        const SampleEntry& sample = all[i];
        const float y = -300.f - pitch * static_cast<float>(i);
        // The button's own caption stays empty because the row carries two left-aligned labels of
        // its own, sized from the row height so that they shrink with it.
        engine::Button& button = SampleButton(scene, "Sample_" + sample.name, canvas, {0.5f, 1.f}, {0.f, y},
                                              {960.f, height}, "", {0.22f, 0.3f, 0.46f, 1.f});
        GameObject& row = button.GetGameObject();
        SampleLabel(scene, "Name", row, {0.f, 0.5f}, {40.f, height * 0.18f}, {880.f, height * 0.45f},
                    sample.name, height * 0.36f)
            .alignment = engine::TextAlignment::Left;
        engine::Text& summary = SampleLabel(scene, "Summary", row, {0.f, 0.5f}, {40.f, -height * 0.22f},
                                            {880.f, height * 0.36f}, sample.summary, height * 0.16f);
        summary.alignment = engine::TextAlignment::Left;
        summary.color = {0.82f, 0.86f, 0.95f, 1.f};
        const int index = static_cast<int>(i) + 1;
        // The index is captured by value, since the loop variable is gone by the time of a click.
        button.onClick.Subscribe([index] { engine::SceneManager::LoadScene(index); });
    }
}

} // namespace

void RegisterSampleScenes() {
    engine::SceneManager::ClearRegistry();
    engine::SceneManager::Register(0, {kListSceneName, {[](Scene& s) { BuildSampleList(s); }}});
    const auto& all = SampleRegistry::All();
    for (size_t i = 0; i < all.size(); ++i) {
        // The builder keeps a pointer into the registry's list, so samples must all be added
        // before this runs: a later addition could move the entries.
        const SampleEntry* sample = &all[i];
        engine::SceneManager::Register(static_cast<int>(i) + 1,
                                       {sample->name, {[sample](Scene& s) { sample->build(s, *sample); }}});
    }
}

int SampleSceneIndex(const std::string& name) {
    const auto& all = SampleRegistry::All();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].name == name) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

void ShowSampleList() {
    engine::SceneManager::LoadScene(0);
}

bool IsSampleListShown() {
    const Scene* active = engine::SceneManager::GetActiveScene();
    return active != nullptr && active->Name() == kListSceneName;
}

std::string ShownSampleName() {
    const Scene* active = engine::SceneManager::GetActiveScene();
    // With no active scene the result is empty too, so an empty name does not prove that the list
    // is showing; IsSampleListShown tells the two apart.
    if (active == nullptr || active->Name() == kListSceneName) {
        return {};
    }
    return active->Name();
}
