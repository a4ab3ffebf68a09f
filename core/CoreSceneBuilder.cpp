#include "core/CoreSceneBuilder.h"

#include "core/BaseGameManager.h"
#include "core/ContentJson.h"
#include "core/ContentPath.h"
#include "core/CoreGameManager.h"
#include "core/Loader.h"
#include "core/ProgressSimulator.h"
#include "core/SceneLoader.h"
#include "core/data/CoreData.h"
#include "core/data/DataEnums.h"
#include "core/data/SaveManager.h"
#include "core/geometry/CurveManager.h"
#include "core/things/CullingManager.h"
#include "core/things/EffectTemplates.h"
#include "core/things/InputManager.h"
#include "core/things/SoundManager.h"
#include "core/things/SpecialEffectManager.h"
#include "core/tools/AdminScreenBuilder.h"
#include "core/tools/FakeAdManager.h"
#include "core/data/Options.h"
#include "core/ui/CoreUIManager.h"

#include "telemetry/PublishingConfig.h"
#include "engine/audio/AudioMixer.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Resources.h"
#include "engine/runtime/Runtime.h"
#include "engine/sdk/AdvertisingId.h"
#include "engine/ui/UiElements.h"

#include <filesystem>

// Call this on parts returned by BuildCoreManagers: core and ui are null in a default-constructed
// struct and are not tested here. Only the addresses are stored, so both arguments must outlive
// their use through the core and the UI manager.
void CoreSceneParts::ConnectGame(BaseGameManager& specific, CanvasScreens& hud) const {
    core->GameManagerSpecific = &specific;
    ui->CanvasManager = &hud;
}

namespace {
// Engine work the framework relies on every frame; installed once per process.
void InstallFrameHooks() {
    // The static's initializer runs on the first call only. Building the game scene again
    // therefore adds no second hook, which would dispatch the completions twice between frames.
    static const bool installed = [] {
        // The culling groups need no hook: the engine's frame evaluates them before drawing,
        // window or not (RenderSystem::RenderFrame).
        // Answers of HTTP requests and platform SDKs reach the game between frames, on this thread.
        engine::Runtime::Instance().AddHook(engine::FramePhase::BetweenFrames, [] {
            engine::net::DispatchCompletions();
            engine::sdk::DispatchCallbacks();
        });
        return true;
    }();
    (void)installed;
}

// Gives every effect row the template its "template" names; a name without a template is reported
// and leaves the row without a pool (its effects are then refused when asked for).
bool WireEffectTemplates(CoreData& catalogue) {
    bool complete = true;
    for (size_t i = 0; i < catalogue.allSFXInfos.size(); ++i) {
        SpecialEffectInfos& row = catalogue.allSFXInfos[i];
        // A row that names no template is not an error: it keeps its effect as it was and does not
        // affect the result.
        if (row.templateName.empty()) {
            continue;
        }
        row.effect = EffectTemplateNamed(row.templateName);
        if (!row.effect) {
            std::string known;
            for (const std::string& name : EffectTemplateNames()) {
                // The separator goes in front of every name but the first, so the names A and B
                // become "A, B".
                known += (known.empty() ? "" : ", ") + name;
            }
            engine::Log::Error("[AllData] " + ContentPath("effects.json") + ": effects[" + std::to_string(i) +
                               "].template: no effect template '" + row.templateName + "' (known: " + known +
                               ")");
            // The loop carries on after a bad row, so one launch logs every unknown template name.
            complete = false;
        }
    }
    return complete;
}

} // namespace

CoreSceneParts BuildCoreManagers(engine::Scene& scene) {
    InstallFrameHooks();
    // Assets loaded on demand (tutorial pictures) come from the content folder's resources.
    engine::Resources::SetRoot(ContentPath("resources"));
    CoreSceneParts parts;
    engine::GameObject& root = scene.CreateGameObject("CoreGameManager");
    // The catalogues first: the core reads them when its start-up runs on the next frame.
    engine::GameObject& dataObject = scene.CreateGameObject("CoreData", &root.GetTransform());
    parts.data = &dataObject.AddComponent<CoreData>();
    parts.contentComplete = parts.data->LoadContent();
    // No configuration is set on the component: it reads the game's settings by name.
    engine::GameObject& publishingObject = scene.CreateGameObject("PublishingConfig", &root.GetTransform());
    parts.data->publishingConfig = &publishingObject.AddComponent<telemetry::PublishingConfig>();
    parts.contentComplete = parts.data->publishingConfig->ConfigObject() != nullptr && parts.contentComplete;
    engine::GameObject& curvesObject = scene.CreateGameObject("CurveManager", &root.GetTransform());
    parts.curves = &curvesObject.AddComponent<CurveManager>();
    parts.contentComplete = parts.curves->LoadFromContent() && parts.contentComplete;

    auto child = [&](const char* name) -> engine::GameObject& {
        return scene.CreateGameObject(name, &root.GetTransform());
    };
    parts.save = &child("SaveManager").AddComponent<SaveManager>();
    parts.culling = &child("CullingManager").AddComponent<CullingManager>();
    parts.loader = &child("Loader").AddComponent<Loader>();
    engine::GameObject& uiObject = child("UIManager");
    parts.ui = &uiObject.AddComponent<CoreUIManager>();
    // Flying texts and other UI effects live on a canvas of their own, above the game's screens;
    // it is the interactive canvas until the game names another.
    engine::GameObject& uiEffects = child("UIEffects");
    auto& uiEffectsCanvas = uiEffects.AddComponent<engine::Canvas>();
    uiEffectsCanvas.sortingOrder = 100;
    parts.ui->rootAllUIEffects = &uiEffects.GetTransform();
    parts.ui->canvasInteractive = &uiEffectsCanvas;
    parts.data->rootSpecialEffects = &child("SpecialEffects").GetTransform();
    parts.contentComplete = WireEffectTemplates(*parts.data) && parts.contentComplete;

    CoreGameManager& core = root.AddComponent<CoreGameManager>();
    parts.core = &core;
    core.CoreData = parts.data;
    core.SaveManager = parts.save;
    core.CurveManager = parts.curves;
    core.CullingManager = parts.culling;
    core.Loader = parts.loader;
    core.UIManager = parts.ui;
    core.InputManager = &child("InputManager").AddComponent<InputManager>();
    core.SoundManager = &child("SoundManager").AddComponent<SoundManager>();
    core.SoundManager->mixerMaster = &engine::AudioMixer::Instance();
    parts.contentComplete = core.SoundManager->LoadClips(*parts.data) && parts.contentComplete;
    engine::GameObject& effectObject = child("EffectManager");
    core.EffectManager = &effectObject.AddComponent<SpecialEffectManager>();
    core.EffectManager->objAllFXPools =
        &scene.CreateGameObject("AllFXPools", &effectObject.GetTransform()).GetTransform();
    core.TransitionManager = &child("TransitionManager").AddComponent<TransitionManager>();
    core.TutoManager = &child("TutorialManager").AddComponent<TutorialManager>();
    parts.contentComplete = core.TutoManager->LoadFromContent() && parts.contentComplete;
    core.TimeManager = &child("TimeManager").AddComponent<TimeManager>();
    parts.contentComplete = core.TimeManager->LoadFromContent() && parts.contentComplete;
    core.TweakableManager = &child("TweakableManager").AddComponent<TweakableManager>();
    // The tester's overrides of statistics (applied at load outside release), when the file is there.
    if (const std::string simulated = ContentPath("progresssimulator.json"); std::filesystem::exists(simulated)) {
        auto& simulator = child("ProgressSimulator").AddComponent<ProgressSimulator>();
        parts.contentComplete = simulator.LoadFromContent(simulated) && parts.contentComplete;
        core.ProgressSimulator = &simulator;
    }
    // The admin screen exists outside release builds only.
    engine::GameObject& adminObject = child("AdminPanel");
    BuildAdminScreen(adminObject, *parts.ui, *core.TweakableManager, *core.InputManager);
    parts.ui->AdminPanel->_allowPanelDisplay =
        parts.data->templateOptions == nullptr || !parts.data->templateOptions->isRelease;
    // Simulated rewarded ads, outside release builds.
    if (parts.ui->AdminPanel->_allowPanelDisplay) {
        auto& ads = child("FakeAdManager").AddComponent<FakeAdManager>();
        ads.fakeAdWindowPrefab = FakeAdWindowTemplate();
        parts.contentComplete = ads.LoadSettings(ContentPath("ads.json")) && parts.contentComplete;
    }
    core._fpsManager = &child("FpsManager").AddComponent<FpsManagerBehavior>();
    core._eventManager = &child("EventManager").AddComponent<EventManagerBehavior>();
    return parts;
}

namespace {

// What the loading screen says, from content/loading.json; the defaults stand when the file is
// refused (the refusal is logged). The caption is in the device's language when the file has it
// ("captionByLanguage", by language name as the catalogue's texts are), else the English "caption".
// The game's name (the title) is the same in every language.
struct LoadingScreenText {
    std::string title = "FORM RACE";
    std::string caption = "Loading";
};

LoadingScreenText ReadLoadingScreenText() {
    LoadingScreenText read;
    const std::string path = ContentPath("loading.json");
    content::Check check(path);
    content::Json json;
    const std::string language = EnumName(DeviceLanguageFromCode(engine::Application::SystemLanguage()));
    if (content::ParseFile(check, path, json)) {
        content::ObjectReader file(check, json, "", {"title", "caption", "captionByLanguage", "note"});
        file.Required("title", read.title);
        file.Required("caption", read.caption);
        if (const content::Json* captions = file.Object("captionByLanguage", false)) {
            for (const auto& [name, text] : captions->items()) {
                const std::string place = file.PlaceOf("captionByLanguage") + "." + name;
                if (!ParseEnum<DeviceLanguage>(name)) {
                    check.Fail(place, "is not the name of a language (English, French, German, ...)");
                    break;
                }
                std::string caption;
                if (content::ReadValue(check, text, place, caption) && name == language) {
                    read.caption = caption;
                }
            }
        }
    }
    if (check.Failed()) {
        engine::Log::Error("[SceneLoader] " + check.Error());
        return LoadingScreenText{};
    }
    return read;
}

// The loading screen's look.
constexpr engine::Color kLoadingBackground{0.07f, 0.09f, 0.20f, 1.f};
// The alpha of 0.45 lets the dark background show through the glow.
constexpr engine::Color kLoadingGlow{0.22f, 0.30f, 0.62f, 0.45f};
constexpr engine::Color kLoadingTitle{1.f, 0.86f, 0.15f, 1.f};
constexpr engine::Color kLoadingText{0.86f, 0.90f, 1.f, 1.f};
constexpr engine::Color kGaugeTrack{0.02f, 0.03f, 0.10f, 0.85f};
constexpr engine::Color kGaugeFill{0.20f, 0.80f, 0.30f, 1.f};

// Position and size go to the RectTransform while its anchors keep their defaults. A caller that
// needs other anchors sets them afterwards, as the background does.
engine::GameObject& UiObject(engine::Scene& scene, const char* name, engine::GameObject& parent,
                             engine::Vector2 position, engine::Vector2 size) {
    engine::GameObject& o = scene.CreateGameObject(name, &parent.GetTransform());
    auto& rect = o.AddComponent<engine::RectTransform>();
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return o;
}

// Raycasts are turned off because these pictures are decoration and should not take pointer input.
engine::Image& UiPicture(engine::GameObject& o, const char* sprite, engine::Color color) {
    auto& image = o.AddComponent<engine::Image>();
    image.sprite = {sprite};
    image.color = color;
    image.raycastTarget = false;
    return image;
}

engine::Text& UiLabel(engine::GameObject& o, const std::string& text, float fontSize, engine::Color color) {
    auto& label = o.AddComponent<engine::Text>();
    label.text = text;
    label.fontSize = fontSize;
    label.color = color;
    return label;
}

} // namespace

SceneLoader& BuildLoaderScene(engine::Scene& scene) {
    const LoadingScreenText text = ReadLoadingScreenText();
    engine::GameObject& root = scene.CreateGameObject("LoadingScreen");
    // Above every canvas of the game scene, which loads beside it and shows through the fade.
    root.AddComponent<engine::Canvas>().sortingOrder = 1000;
    // The group sits on the root, so changing its one alpha fades the whole screen together.
    auto& group = root.AddComponent<engine::CanvasGroup>();

    // The size is zero because sizeDelta is added to the area between the anchors. With the
    // anchors set to opposite corners below, the picture covers its parent exactly at any
    // resolution.
    engine::GameObject& background = UiObject(scene, "Background", root, {0.f, 0.f}, {0.f, 0.f});
    auto& backgroundRect = *background.GetComponent<engine::RectTransform>();
    backgroundRect.anchorMin = {0.f, 0.f};
    backgroundRect.anchorMax = {1.f, 1.f};
    UiPicture(background, "Square", kLoadingBackground);
    UiPicture(UiObject(scene, "Glow", root, {0.f, 120.f}, {1500.f, 1500.f}), "SoftCircle", kLoadingGlow);

    // The label's box is 1.4 times the font size, here 179.2 units high for 128, which leaves room
    // around the glyphs. Deriving it keeps the two in step when the size changes.
    const float titleSize = 128.f;
    UiLabel(UiObject(scene, "Title", root, {0.f, 460.f}, {1000.f, titleSize * 1.4f}), text.title, titleSize,
            kLoadingTitle);

    engine::GameObject& icon = UiObject(scene, "LoadingIcon", root, {0.f, 60.f}, {240.f, 240.f});
    engine::Image& iconImage = UiPicture(icon, "Spinner", engine::Color::White());

    engine::GameObject& track = UiObject(scene, "LoadingGaugeTrack", root, {0.f, -330.f}, {760.f, 64.f});
    UiPicture(track, "RoundedRect", kGaugeTrack);
    // As a child of the track, the gauge moves with it. It is 24 units narrower and 20 lower,
    // which leaves a rim of 12 at each end and 10 above and below.
    engine::GameObject& gauge = UiObject(scene, "LoadingGauge", track, {0.f, 0.f}, {736.f, 44.f});
    engine::Image& gaugeImage = UiPicture(gauge, "RoundedRect", kGaugeFill);
    // Progress is shown by filling the image, not by resizing it: a fillAmount of 0.5 draws 368 of
    // the 736 units. It starts at 0, so the gauge is empty until SceneLoader sets it.
    gaugeImage.fillMethod = engine::FillMethod::Horizontal;
    gaugeImage.fillAmount = 0.f;

    UiLabel(UiObject(scene, "Caption", root, {0.f, -430.f}, {800.f, 70.f}), text.caption, 48.f, kLoadingText);

    // SceneLoader tests each of these three references for null before using it, so a screen
    // without one of them still loads the game.
    auto& loader = root.AddComponent<SceneLoader>();
    loader.imgLoadingRotate = &iconImage;
    loader.imgLoadingGaugeFiller = &gaugeImage;
    loader.canvasGrpLoading = &group;
    return loader;
}
