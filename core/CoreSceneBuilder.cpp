#include "core/CoreSceneBuilder.h"

#include "core/BaseGameManager.h"
#include "core/CoreGameManager.h"
#include "core/Loader.h"
#include "core/PublishingContent.h"
#include "core/SceneLoader.h"
#include "core/data/CoreData.h"
#include "core/data/SaveManager.h"
#include "core/geometry/CurveManager.h"
#include "core/things/CullingManager.h"
#include "core/ui/CoreUIManager.h"

#include "engine/net/HttpClient.h"
#include "engine/render/CullingGroup.h"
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
        engine::Runtime::Instance().AddHook(engine::FramePhase::Render, [] { engine::CullingGroup::UpdateAll(); });
        // Answers of HTTP requests and platform SDKs reach the game between frames, on this thread.
        engine::Runtime::Instance().AddHook(engine::FramePhase::BetweenFrames, [] {
            engine::net::DispatchCompletions();
            engine::sdk::DispatchCallbacks();
        });
        return true;
    }();
    (void)installed;
}
} // namespace

CoreSceneParts BuildCoreManagers(engine::Scene& scene) {
    InstallFrameHooks();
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
    parts.ui->rootAllUIEffects = &child("UIEffects").GetTransform();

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
    core.EffectManager = &child("EffectManager").AddComponent<SpecialEffectManager>();
    core.TransitionManager = &child("TransitionManager").AddComponent<TransitionManager>();
    core.TutoManager = &child("TutorialManager").AddComponent<TutorialManager>();
    core.TimeManager = &child("TimeManager").AddComponent<TimeManager>();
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
    iconImage.sprite = {"loading_icon"};

    engine::GameObject& gauge = scene.CreateGameObject("LoadingGauge", &root.GetTransform());
    auto& gaugeRect = gauge.AddComponent<engine::RectTransform>();
    gaugeRect.anchoredPosition = {0.f, -200.f};
    gaugeRect.sizeDelta = {700.f, 48.f};
    auto& gaugeImage = gauge.AddComponent<engine::Image>();
    gaugeImage.sprite = {"gauge_fill"};
    gaugeImage.fillMethod = engine::FillMethod::Horizontal;
    gaugeImage.fillAmount = 0.f;

    auto& loader = root.AddComponent<SceneLoader>();
    loader.imgLoadingRotate = &iconImage;
    loader.imgLoadingGaugeFiller = &gaugeImage;
    loader.canvasGrpLoading = &group;
    return loader;
}
