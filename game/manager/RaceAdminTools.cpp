/*
 * Connects the race to the developer tools in two independent ways. A component registers itself
 * with the tweakable manager for its lifetime and lists fields of the player's forms, the level
 * manager and the in-game camera. Separately, buttons are added to the admin screen's custom tab,
 * whose callbacks run long after the set-up call and so hold copied pointers. The player, levels,
 * rival and core managers must therefore be in the race scene before the set-up call.
 */
#include "game/manager/RaceAdminTools.h"

#include "game/levels/CharacterType.h"
#include "game/manager/LevelManager.h"
#include "game/manager/RaceSceneBuilder.h"
#include "game/race/BehaviourBase.h"
#include "game/race/Controller.h"
#include "game/race/AiController.h"
#include "game/race/GravityHair.h"

#include "core/CoreGameManager.h"
#include "core/data/InfoGamestat.h"
#include "core/tools/AdminScreenBuilder.h"
#include "core/tools/AdminScreenManager.h"
#include "core/tools/FakeAdManager.h"
#include "core/tools/TweakableManager.h"
#include "core/ui/CoreUIManager.h"

#include "engine/base/Log.h"
#include "engine/camera_rig/CameraRig.h"
#include "engine/object/GameObject.h"

// Each group of fields depends on its own pointer, so a missing player, level manager or camera
// drops only that group.
void RaceTweaks::DeclareTweakables(TweakableFields& f) {
    if (player != nullptr) {
        for (size_t i = 0; i < player->behaviours.size(); ++i) {
            BehaviourBase* b = player->behaviours[i];
            // An empty slot is skipped without shifting the others: the index doubles as the
            // CharacterType value that names the form.
            if (b == nullptr) {
                continue;
            }
            const std::string type = "CustomGame.BehaviourBase";
            // All forms share one type name, so the form's name in front keeps their fields apart.
            const std::string form = CharacterTypeName(static_cast<CharacterType>(i));
            f.Add(type, form + ".defaultSpeed", b->defaultSpeed, Tweakable(0.5f));
            f.Add(type, form + ".rampSpeed", b->rampSpeed, Tweakable(0.5f));
        }
    }
    if (levels != nullptr) {
        // x is the start and y the end of a delay range. These are the ranges for a rival that is
        // not leading; those for a lead of 40 or more are not listed.
        f.Add("CustomGame.LevelManager", "easyDelayFrom", levels->reactionIntervalMin_Easy.x, Tweakable(0.05f));
        f.Add("CustomGame.LevelManager", "easyDelayTo", levels->reactionIntervalMin_Easy.y, Tweakable(0.05f));
        f.Add("CustomGame.LevelManager", "mediumDelayFrom", levels->reactionIntervalMin_Medium.x, Tweakable(0.05f));
        f.Add("CustomGame.LevelManager", "mediumDelayTo", levels->reactionIntervalMin_Medium.y, Tweakable(0.05f));
        f.Add("CustomGame.LevelManager", "hardDelayFrom", levels->reactionIntervalMin_Hard.x, Tweakable(0.05f));
        f.Add("CustomGame.LevelManager", "hardDelayTo", levels->reactionIntervalMin_Hard.y, Tweakable(0.05f));
    }
    if (inGameCamera != nullptr) {
        f.Add("engine.VirtualCamera", "followOffset.x", inGameCamera->followOffset.x, Tweakable(0.5f));
        f.Add("engine.VirtualCamera", "followOffset.y", inGameCamera->followOffset.y, Tweakable(0.5f));
        f.Add("engine.VirtualCamera", "followOffset.z", inGameCamera->followOffset.z, Tweakable(0.5f));
    }
}

void RaceTweaks::Start() { TweakableManager::AddBehaviour(TweakableManager::inst(), this); }

// Undoes Start's registration, so that the manager does not keep a component that is gone.
void RaceTweaks::OnDestroy() { TweakableManager::RemoveBehaviour(TweakableManager::inst(), this); }

void AddRaceAdminTools(engine::GameObject& owner, RaceScene& race, engine::VirtualCamera* inGameCamera) {
    auto& tweaks = owner.AddComponent<RaceTweaks>();
    tweaks.player = race.player;
    tweaks.levels = race.levels;
    tweaks.inGameCamera = inGameCamera;
    AdminScreenManager* admin = race.core.ui != nullptr ? race.core.ui->AdminPanel : nullptr;
    // The tweakable component is already in place here; only the buttons need the tab.
    if (admin == nullptr || admin->_customTab == nullptr) {
        return;
    }
    // Looks the core manager up at each press rather than at set-up, and does nothing if there is
    // none.
    const auto jumpBy = [](int delta) {
        CoreGameManager* core = CoreGameManager::Instance();
        if (core == nullptr) {
            return;
        }
        // Levels count from 1 here: "Previous level" on level 1 gives max(1, 0) = 1 and restarts
        // it, while "Level +10" on level 5 gives 15.
        const int level = std::max(1, core->RealLevel() + delta);
        // Stored before OnNewGame, since the new game picks its level from the framework's level
        // number.
        InfoGamestat::SetNewValuePersistent(EnumGamestatTypeStd::Level, level);
        core->OnNewGame();
    };
    AddAdminCustomButton(*admin, "Previous level", [jumpBy] { jumpBy(-1); });
    AddAdminCustomButton(*admin, "Next level", [jumpBy] { jumpBy(1); });
    AddAdminCustomButton(*admin, "Level +10", [jumpBy] { jumpBy(10); });
    AddAdminCustomButton(*admin, "Statistics", [admin] { admin->ShowStatsMenu(); });
    AddAdminCustomButton(*admin, "Show an ad", [admin] {
        if (FakeAdManager* ads = FakeAdManager::Instance()) {
            engine::Log::Info("Ad request");
            admin->ShowPopup(); // the ad covers the game, not the admin window
            ads->ShowAd([] { engine::Log::Info("Ad seen"); });
        }
    });
    // Copied out so that the callback holds the two racers and not a reference to `race`.
    Controller* player = race.player;
    Controller* rival = race.rival;
    AddAdminCustomButton(*admin, "Toggle hair", [player, rival] {
        for (Controller* racer : {player, rival}) {
            if (racer == nullptr) {
                continue;
            }
            if (auto* hair = racer->GetGameObject().GetComponentInChildren<GravityHair>(true)) {
                // Flips each racer's own flag, so if only one has its hair shown, a press swaps
                // them rather than making them match.
                hair->GetGameObject().SetActive(!hair->GetGameObject().ActiveSelf());
            }
        }
    });
}
