#include "core/CoreSceneBuilder.h"

#include "core/BaseGameManager.h"
#include "core/ContentPath.h"
#include "core/CoreGameManager.h"
#include "core/Loader.h"
#include "core/PublishingContent.h"
#include "core/SceneLoader.h"
#include "core/data/CoreData.h"
#include "core/data/SaveManager.h"
#include "core/geometry/CurveManager.h"
#include "core/things/CullingManager.h"
#include "core/things/EffectTemplates.h"
#include "core/things/InputManager.h"
#include "core/things/SoundManager.h"
#include "core/things/SpecialEffectManager.h"
#include "core/ui/CoreUIManager.h"

#include "engine/audio/AudioMixer.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/render/CullingGroup.h"
#include "engine/render/Resources.h"
#include "engine/runtime/Runtime.h"
#include "engine/sdk/AdvertisingId.h"
#include "engine/ui/UiElements.h"

void CoreSceneParts::ConnectGame(BaseGameManager& specific, CanvasScreens& hud) const {
    core->GameManagerSpecific = &specific;
    ui->CanvasManager = &hud;
}

namespace {
// Engine work the framework relies on every frame; installed once per process.
void InstallFrameHooks() {
    static const bool installed = [] {
        // Visibility of every culling group, evaluated where the engine would before drawing.
        engine::Runtime::Instance().AddHook(engine::FramePhase::Render,
                                            [] { engine::CullingGroup::UpdateAll(); });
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
        if (row.templateName.empty()) {
            continue;
        }
        row.effect = EffectTemplateNamed(row.templateName);
        if (!row.effect) {
            std::string known;
            for (const std::string& name : EffectTemplateNames()) {
                known += (known.empty() ? "" : ", ") + name;
            }
            engine::Log::Error("[AllData] " + ContentPath("effects.json") + ": effects[" + std::to_string(i) +
                               "].template: no effect template '" + row.templateName + "' (known: " + known +
                               ")");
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
    parts.data->publishingConfig = LoadedPublishingConfig();
    parts.contentComplete = parts.data->publishingConfig != nullptr && parts.contentComplete;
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
    parts.ui->AdminPanel = &child("AdminPanel").AddComponent<AdminScreenManager>();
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
    core._fpsManager = &child("FpsManager").AddComponent<FpsManagerBehavior>();
    core._eventManager = &child("EventManager").AddComponent<EventManagerBehavior>();
    return parts;
}

SceneLoader& BuildLoaderScene(engine::Scene& scene) {
    engine::GameObject& root = scene.CreateGameObject("LoadingScreen");
    root.AddComponent<engine::Canvas>();
    auto& group = root.AddComponent<engine::CanvasGroup>();

    engine::GameObject& icon = scene.CreateGameObject("LoadingIcon", &root.GetTransform());
    auto& iconRect = icon.AddComponent<engine::RectTransform>();
    iconRect.anchoredPosition = {0.f, 200.f};
    iconRect.sizeDelta = {160.f, 160.f};
    auto& iconImage = icon.AddComponent<engine::Image>();
    iconImage.sprite = {"Ring"};

    engine::GameObject& gauge = scene.CreateGameObject("LoadingGauge", &root.GetTransform());
    auto& gaugeRect = gauge.AddComponent<engine::RectTransform>();
    gaugeRect.anchoredPosition = {0.f, -200.f};
    gaugeRect.sizeDelta = {700.f, 48.f};
    auto& gaugeImage = gauge.AddComponent<engine::Image>();
    gaugeImage.sprite = {"RoundedRect"};
    gaugeImage.fillMethod = engine::FillMethod::Horizontal;
    gaugeImage.fillAmount = 0.f;

    auto& loader = root.AddComponent<SceneLoader>();
    loader.imgLoadingRotate = &iconImage;
    loader.imgLoadingGaugeFiller = &gaugeImage;
    loader.canvasGrpLoading = &group;
    return loader;
}
