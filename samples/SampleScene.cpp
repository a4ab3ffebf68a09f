/*
 * Builds the objects that the sample scenes share. The small UI builders stack on one another: a
 * button is a placed element with an image and a label, and a label is a placed element with text.
 * The frame builder uses them to fill a title bar and hands back pointers to objects owned by the
 * scene, so they must not outlive it. The data catalogue is added separately, by samples that need
 * it, together with a component that advances the played time.
 */
#include "samples/SampleScene.h"

#include "samples/SamplesProgram.h"

#include "core/data/CoreData.h"
#include "core/data/InfoGamestat.h"
#include "telemetry/PublishingConfig.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/UiElements.h"

using engine::Color;
using engine::GameObject;
using engine::Scene;
using engine::Vector2;
using engine::Vector3;

GameObject& SampleUi(Scene& scene, const std::string& name, GameObject& parent, Vector2 anchor,
                     Vector2 offset, Vector2 size) {
    GameObject& o = scene.CreateGameObject(name, &parent.GetTransform());
    auto& rect = o.AddComponent<engine::RectTransform>();
    // One point serves as both anchors and pivot, so {0, 1} with offset {24, -24} puts the
    // element's top left corner 24 right of and 24 below its parent's.
    rect.anchorMin = rect.anchorMax = rect.pivot = anchor;
    rect.anchoredPosition = offset;
    rect.sizeDelta = size;
    return o;
}

engine::Text& SampleLabel(Scene& scene, const std::string& name, GameObject& parent, Vector2 anchor,
                          Vector2 offset, Vector2 size, const std::string& text, float fontSize) {
    auto& t = SampleUi(scene, name, parent, anchor, offset, size).AddComponent<engine::Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.effect = engine::TextEffect::Shadow;
    return t;
}

engine::Button& SampleButton(Scene& scene, const std::string& name, GameObject& parent, Vector2 anchor,
                             Vector2 offset, Vector2 size, const std::string& caption, Color color) {
    GameObject& o = SampleUi(scene, name, parent, anchor, offset, size);
    auto& image = o.AddComponent<engine::Image>();
    image.sprite = {"RoundedRect"};
    image.color = color;
    // The caption box is as large as the button and its font follows the height: 84 high gives
    // 35.28. An empty caption still creates the label.
    SampleLabel(scene, "Caption", o, {0.5f, 0.5f}, {0.f, 0.f}, size, caption, size.y * 0.42f);
    return o.AddComponent<engine::Button>();
}

SampleFrame BuildSampleFrame(Scene& scene, const SampleEntry& sample, const SampleView& view) {
    SampleFrame frame;
    GameObject& cam = scene.CreateGameObject("Camera");
    cam.SetTag(engine::Camera::kMainCameraTag);
    cam.GetTransform().SetPosition(view.cameraPosition);
    // The view direction is a difference of points, so lookAt must differ from cameraPosition. The
    // defaults give (0, -2, 8), slightly downwards.
    cam.GetTransform().SetRotation(engine::math::LookRotation(view.lookAt - view.cameraPosition));
    frame.camera = &cam.AddComponent<engine::Camera>();
    frame.camera->SetOrthographic(view.orthographic);
    frame.camera->SetOrthographicSize(view.orthographicSize);
    // The background is made opaque whatever alpha the view carries.
    frame.camera->SetBackgroundColor({view.background.r, view.background.g, view.background.b, 1.f});

    GameObject& sun = scene.CreateGameObject("Sun");
    sun.GetTransform().SetRotation(engine::math::LookRotation(Vector3(0.3f, -1.f, 0.6f)));
    sun.AddComponent<engine::Light>();

    GameObject& canvas = scene.CreateGameObject("Canvas");
    canvas.AddComponent<engine::Canvas>().referenceResolution = {1080.f, 1920.f};
    frame.canvas = &canvas;
    GameObject& bar = SampleUi(scene, "TitleBar", canvas, {0.5f, 1.f}, {0.f, 0.f}, {1080.f, 250.f});
    bar.AddComponent<engine::Image>().color = {0.f, 0.f, 0.f, 0.45f};
    // Without this the bar's image would take presses, and PointerPressedInWorld would refuse
    // those that land on it.
    bar.GetComponent<engine::Image>()->raycastTarget = false;
    // The three lines stack down from the bar's top edge: title 20 to 110, summary 115 to 175,
    // status 180 to 236, inside the bar's 250.
    SampleLabel(scene, "Title", bar, {0.5f, 1.f}, {60.f, -20.f}, {800.f, 90.f}, sample.name, 72.f);
    engine::Text& summary =
        SampleLabel(scene, "Summary", bar, {0.5f, 1.f}, {0.f, -115.f}, {1040.f, 60.f}, sample.summary, 32.f);
    summary.color = {0.85f, 0.88f, 0.95f, 1.f};
    frame.status = &SampleLabel(scene, "Status", bar, {0.5f, 1.f}, {0.f, -180.f}, {1040.f, 56.f}, "", 32.f);
    frame.status->color = {1.f, 0.86f, 0.3f, 1.f};
    engine::Button& back =
        SampleButton(scene, "BackButton", bar, {0.f, 1.f}, {24.f, -24.f}, {210.f, 84.f}, "< List");
    back.onClick.Subscribe([] { ShowSampleList(); });
    return frame;
}

bool PointerPressedInWorld() {
    if (!engine::Input::GetMouseButtonDown(0)) {
        return false;
    }
    // Tested only on the frame the button goes down, so a drag that began on a button does not
    // count later when it leaves it.
    engine::GameObject* hit = engine::RenderSystem::Instance().RaycastUI(engine::Input::MousePosition());
    return hit == nullptr;
}

CoreData& AddSampleCatalogue(Scene& scene) {
    GameObject& o = scene.CreateGameObject("CoreData");
    auto& data = o.AddComponent<CoreData>();
    // A failed load is logged and the scene is still built, with whatever the catalogue holds.
    if (!data.LoadContent()) {
        engine::Log::Error("[Samples] the framework's catalogue could not be read whole (see above)");
    }
    // The game's publishing settings, as its catalogue holds them (nothing here sends telemetry).
    data.publishingConfig = &o.AddComponent<telemetry::PublishingConfig>();
    data.Init(nullptr);
    data.Reset();
    o.AddComponent<SampleGameClock>().catalogue = &data;
    return data;
}

void SampleGameClock::Update() {
    // Goes through the static statistics call and not through the catalogue pointer, which serves
    // NewGame alone.
    InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::TimePlayedSecs, engine::Time::DeltaTime());
}

void SampleGameClock::NewGame() {
    if (catalogue != nullptr) {
        catalogue->Reset();
    }
}
