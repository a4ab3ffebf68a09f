/*
 * Loads the game scene beside the loading screen, shows the progress, then fades the screen out
 * and unloads it. Start launches one routine that waits in turn for the scene, for _game to be set
 * and for the core's Loader to finish.
 */
#include "core/SceneLoader.h"

#include "core/CoreGameManager.h"
#include "core/Loader.h"
#include "core/data/SaveManager.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/sdk/Social.h"
#include "engine/ui/UiElements.h"

void SceneLoader::Start() {
    _instance = this;
    engine::Time::SetTargetFrameRate(60);
    if (!SaveManager::HasDoneFirstLoading()) {
        SaveManager::SetHasDoneFirstLoading(true);
    }
    if (!_hasDoneFirstSceneLoad) {
        InitExternalSDK();
        _hasDoneFirstSceneLoad = true;
    }
    engine::StartRoutine(*this, crtn_LoadMain());
}

void SceneLoader::OnDestroy() {
    // A newer loader may have taken over _instance; it must not be cleared then.
    if (_instance == this) {
        _instance = nullptr;
    }
}

void SceneLoader::ShowProgress(float progress) {
    if (imgLoadingRotate != nullptr) {
        engine::Transform& t = imgLoadingRotate->GetTransform();
        // Scaling by frame time keeps the spin speed independent of the frame rate.
        t.SetLocalRotation(engine::math::AngleAxis(4.f * engine::Time::DeltaTime(), t.Forward()) *
                           t.LocalRotation());
    }
    if (imgLoadingGaugeFiller != nullptr) {
        imgLoadingGaugeFiller->fillAmount = progress;
    }
}

void SceneLoader::Show() { GetGameObject().SetActive(true); }
void SceneLoader::Hide() { GetGameObject().SetActive(false); }

void SceneLoader::InitExternalSDK() {
    engine::sdk::Social& social = engine::sdk::GetSocial();
    if (social.IsInitialized()) {
        social.ActivateApp();
    } else {
        social.Init([&social] { social.ActivateApp(); });
    }
}

engine::Routine SceneLoader::crtn_LoadMain() {
    _isLoadingScene = true;
    if (imgLoadingGaugeFiller != nullptr) {
        imgLoadingGaugeFiller->fillAmount = 0.05f;
    }
    co_await engine::NextFrame{};

    auto load = engine::SceneManager::LoadSceneAsync(kGameSceneIndex, engine::LoadSceneMode::Additive);
    while (load && !load->IsDone()) {
        // The scene load fills the gauge from 0.05 to 0.5: at progress 0.6 it shows 0.32.
        ShowProgress(0.05f + (0.5f - 0.05f) * load->Progress());
        co_await engine::NextFrame{};
    }
    // A loaded scene is not enough, since the code below dereferences _game.
    while (_game == nullptr) {
        co_await engine::NextFrame{};
    }
    if (audioListener != nullptr) {
        audioListener->SetEnabled(false);
    }
    // Loader counts as loading from construction, so this cannot pass before StartLoading has run.
    while (_game->Loader->IsLoading()) {
        ShowProgress(0.5f + (1.f - 0.5f) * _game->Loader->Progress());
        co_await engine::NextFrame{};
    }
    ShowProgress(1.f);
    const double t0 = engine::Time::RealtimeSinceStartup();
    // Real time keeps the fade independent of the time scale. A TimeFadeOut of zero skips the
    // loop, and with it the division.
    while (engine::Time::RealtimeSinceStartup() < t0 + TimeFadeOut) {
        if (canvasGrpLoading != nullptr) {
            canvasGrpLoading->alpha =
                curveFadeOut.Evaluate(static_cast<float>((engine::Time::RealtimeSinceStartup() - t0) / TimeFadeOut));
        }
        co_await engine::NextFrame{};
    }
    if (canvasGrpLoading != nullptr) {
        canvasGrpLoading->alpha = 0.f;
    }
    auto unload = engine::SceneManager::UnloadSceneAsync(nameSceneLoader);
    // This component usually goes with the scene it unloads; Instance() is then empty, which opens
    // the running gate just as the cleared flag would.
    while (unload && !unload->IsDone()) {
        co_await engine::NextFrame{};
    }
    _isLoadingScene = false;
}
