/*
 * Runs the start and end screens as guarded sequences: a flag marks each screen as open, and the
 * calls around it send the menu events, drive the HUD, switch the pause and play the sounds.
 * Shared steps are also forwarded to the game's own UI manager, which is fetched through the game,
 * so Init must run before the other calls that use it.
 */
#include "core/ui/CoreUIManager.h"

#include "core/BaseGameManager.h"
#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/Options.h"
#include "core/ui/BaseUIManager.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"

BaseUIManager* CoreUIManager::uiManagerSpecific() const { return _game->uiManagerSpecific(); }

void CoreUIManager::Init(CoreGameManager* game_) {
    _game = game_;
    AdminPanel->Init(game_);
    _isShowingPopUp = false;
    uiManagerSpecific()->Init(game_);
}

void CoreUIManager::Reset() {
    if (_game->GameOptions()->isRelease) {
        for (engine::Text* t : {txtFPS, txtMemory, txtDebug}) {
            if (t != nullptr) {
                t->GetGameObject().SetActive(false);
            }
        }
    }
    uiManagerSpecific()->Reset();
    CanvasManager->Reset();
}

void CoreUIManager::DoUpdate() { uiManagerSpecific()->DoUpdate(); }

bool CoreUIManager::ShowStartScreen() {
    engine::Log::Info("Template-Show start screen");
    if (_isShowingStartScreen) {
        return false;
    }
    // Set before the HUD is called: a HUD without a start screen calls OnClickPlay_TitleScreen
    // from inside ShowScreenPlay, and that returns early unless the flag is up.
    _isShowingStartScreen = true;
    _game->EventManager()->SendEnterMenuEvent("core_start_screen");
    CanvasManager->ShowScreenPlay(true);
    return uiManagerSpecific()->ShowStartScreen();
}

void CoreUIManager::OnClickPlay_TitleScreen() {
    engine::Log::Info("Template-Click play");
    if (!_isShowingStartScreen) {
        return;
    }
    HideStartScreen();
    _game->InputManager->OnStartNewGame();
    uiManagerSpecific()->OnClickPlay_TitleScreen();
}

void CoreUIManager::HideStartScreen() {
    engine::Log::Info("Template-Hide start screen");
    _game->EventManager()->SendExitMenuEvent("core_start_screen");
    _isShowingStartScreen = false;
    _game->TogglePause(false, false);
    CanvasManager->ClickPlay();
}

void CoreUIManager::ShowDeathScreen(bool isSuccess) {
    // With no player playing there is nothing to end, so a new game starts at once without an end
    // screen.
    if (!_game->GameManagerSpecific->IsPlayerPlaying()) {
        _game->InputManager->OnStartNewGame();
        engine::StartRoutine(*_game, _game->ctrn_NewGame());
        return;
    }
    if (_isShowingDeathScreen) {
        return;
    }
    engine::Log::Info("Template-Show death screen");
    _game->EventManager()->SendEnterMenuEvent("core_end_screen");
    _isShowingDeathScreen = true;
    // The flag is already up, as the HUD may call HideDeathScreen from inside this call. It then
    // returns false, and the pause below is skipped, so the game is not left paused with no screen
    // to close.
    const bool shown = CanvasManager->ShowScreenEnd(true, isSuccess);
    _game->SoundManager->PlayFromTransformLocalNeutral(soundShowDeathMenu, GetTransform());
    if (shown) {
        _game->TogglePause(true, false);
    }
    engine::StartRoutine(*this, crtn_deathScreenAfterShown());
}

engine::Routine CoreUIManager::crtn_deathScreenAfterShown() {
    co_await engine::NextFrame{};
    // The screen may have been closed during the frame waited for, and then nothing is saved here.
    if (_isShowingDeathScreen) {
        _game->CoreData->SaveAllToLocalSave();
    }
}

void CoreUIManager::HideDeathScreen() {
    engine::Log::Info("Template-Hide death screen");
    if (!_isShowingDeathScreen) {
        return;
    }
    _game->EventManager()->SendExitMenuEvent("core_end_screen");
    _isShowingDeathScreen = false;
    CanvasManager->ClickContinue();
    _game->SoundManager->PlayFromTransformLocalNeutral(soundHideDeathMenu, GetTransform());
    uiManagerSpecific()->HideDeathScreen();
}
