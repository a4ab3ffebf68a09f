/*
 * Decides a race at the finish and plays what follows. The trigger tells the player from the rival
 * by tag, and each side sets its own flag once, so the order of arrival settles isAiWin. The
 * player's path leads through a walk to the centre into either the win cinematic, a routine that
 * ends by completing the level, or a lose pose and a failed level. PlayerOutOfRace is the other
 * way to a loss: it shuts out a later crossing, just as a crossing shuts it out. EndLevel::Reset
 * clears the flags and has to run before the next race.
 */
#include "game/manager/EndLevel.h"

#include "game/manager/GameManager.h"
#include "game/manager/LevelManager.h"
#include "game/manager/UIManager.h"

#include "game/race/AiController.h"
#include "game/race/BehaviourBase.h"
#include "game/race/Controller.h"
#include "game/race/RacerPresentation.h"
#include "game/race/SkinMaterialIndex.h"

#include "core/CoreGameManager.h"
#include "core/data/InfoGamestat.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/camera_rig/CameraRig.h"
#include "engine/object/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TransformTweens.h"

#include <cmath>
#include <numbers>

namespace {

// A racer's collider may sit on a child object, so the object carrying the attached body is
// preferred. The cinematics look for the Controller on the object returned here.
engine::GameObject& RacerObject(engine::Collider& other) {
    if (engine::Rigidbody* body = other.AttachedRigidbody()) {
        return body->GetGameObject();
    }
    return other.GetGameObject();
}

// Either object may carry the tag, so an untagged child collider still counts for its tagged
// racer.
bool Tagged(engine::Collider& other, std::string_view tag) {
    return other.GetGameObject().CompareTag(tag) || RacerObject(other).CompareTag(tag);
}

// The first animator among the object's children (the object itself included), inactive ones too.
engine::Animator* FirstAnimator(engine::GameObject& object) {
    return object.GetComponentInChildren<engine::Animator>(true);
}

void SetTriggerOnFirstAnimator(engine::Transform& target, const char* trigger) {
    if (engine::Animator* animator = FirstAnimator(target.GetGameObject())) {
        animator->SetTrigger(trigger);
    }
}

CustomGame::GameManager* Game() {
    return CustomGame::GameManager::Instance();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// EndCinematicManager

void EndCinematicManager::Reset() {
    for (engine::GameObject* figure : characters) {
        if (figure == nullptr) {
            continue;
        }
        figure->SetActive(false);
        // The figure has just been hidden, so this depends on the search including inactive
        // objects.
        if (engine::Animator* animator = FirstAnimator(*figure)) {
            animator->Rebind();
        }
    }
}

void EndCinematicManager::SpawnSmoke(const engine::Vector3& position) {
    if (SmokeParticules) {
        engine::GameObject& smoke = engine::Instantiate(SmokeParticules, GetGameObject().GetScene(), position,
                                                        engine::Quaternion(1.f, 0.f, 0.f, 0.f));
        engine::Destroy(smoke, kEffectLifetime);
    }
}

// The enum value of the form doubles as the index into characters. A list shorter than the enum
// gives nullptr for the forms past its end, and an unset entry comes back as nullptr too, so
// callers have to test the result.
engine::GameObject* EndCinematicManager::getCharacterByType(CharacterType type) const {
    const int index = static_cast<int>(type);
    if (!HasOwnBehaviour(type) || index >= static_cast<int>(characters.size())) {
        return nullptr;
    }
    return characters[static_cast<size_t>(index)];
}

// Only x and z of the position are used. The circle passes a y two units below its centre, for
// example, and that value has no effect on the figure's height.
void EndCinematicManager::toggleObject(engine::GameObject& figure, const engine::Vector3& position) {
    figure.SetActive(true);
    engine::Transform& t = figure.GetTransform();
    t.SetPosition({position.x, t.Position().y, position.z});
    SpawnSmoke(t.Position() + engine::Vector3(0.f, 0.5f, 0.f));
}

// The location is taken by value because the routine outlives the call that made it, and a
// reference could dangle after the first wait. Without a game or a current level the list of forms
// is empty, and the routine goes straight to completing the level.
engine::Routine EndCinematicManager::placeObjectInCircle(engine::Vector3 location) {
    CustomGame::GameManager* game = Game();
    const Level* level =
        game != nullptr && game->lvlManager != nullptr ? game->lvlManager->CurrentLevelRecord() : nullptr;
    // A copy: the cinematic spans frames, and nothing may change the list meanwhile.
    const std::vector<CharacterType> types =
        level != nullptr ? level->characterTypes : std::vector<CharacterType>{};
    const int count = static_cast<int>(types.size());

    if (game != nullptr && game->controller != nullptr) {
        const std::vector<engine::GameObject*>& visuals = game->controller->characterVisuals;
        // Figures and the player's visuals are paired by index, so both lists need the same order
        // of forms. The loop stops at the shorter one, and figures left unpaired keep the
        // materials they had.
        for (size_t j = 0; j < charactersRenderer.size() && j < visuals.size(); ++j) {
            if (charactersRenderer[j] == nullptr || visuals[j] == nullptr) {
                continue;
            }
            const SkinMaterialIndex* skin = visuals[j]->GetComponent<SkinMaterialIndex>();
            if (skin != nullptr && skin->meshRend != nullptr) {
                charactersRenderer[j]->materials = skin->meshRend->materials;
            }
        }
    }

    for (int i = 0; i < count; ++i) {
        // Each form gets an equal share of the turn, and the radius in units equals the number of
        // forms. With four forms the second one has angle pi / 2 and stands at x + 0, z + 4. A
        // form listed twice would have its single figure moved to the later place.
        const float angle =
            static_cast<float>(i) * std::numbers::pi_v<float> * 2.f / static_cast<float>(count);
        const engine::Vector3 position =
            location + engine::Vector3(std::cos(angle) * static_cast<float>(count), -2.f,
                                       std::sin(angle) * static_cast<float>(count));
        // climb and luge have no figure: their place on the circle stays empty.
        if (engine::GameObject* figure = getCharacterByType(types[static_cast<size_t>(i)])) {
            toggleObject(*figure, position);
            SetTriggerOnFirstAnimator(figure->GetTransform(), "forceIdleWin");
        }
        // Empty places wait as well, so five forms take about 0.5 s before the level completes,
        // whatever their figures.
        co_await engine::WaitForSeconds{kFigureInterval};
    }

    InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::LevelProgress, 1.f);
    if (CoreGameManager* core = CoreGameManager::Instance()) {
        core->CompletedLevel(core->RealLevel());
    }
}

// ---------------------------------------------------------------------------------------------
// EndLevel

void EndLevel::Reset() {
    isAiWin = false;
    playerHasReachEnd = false;
    _aiHasReachEnd = false;
    _playerOutOfRace = false;
    if (endCinematicManager != nullptr) {
        endCinematicManager->Reset();
    }
}

void EndLevel::OnTriggerEnter(engine::Collider& other) {
    CustomGame::GameManager* game = Game();
    if (Tagged(other, "Player")) {
        // A racer with several colliders enters several times; the result is decided once.
        if (playerHasReachEnd || _playerOutOfRace) {
            return;
        }
        playerHasReachEnd = true;
        InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::LevelProgress, 1.f);
        ShowTheFinish(game);
        RacerCrossed.Invoke(true);
        // isAiWin can only be true here if the rival crossed earlier, so its negation is the
        // player's result.
        CinematicSequence(RacerObject(other).GetTransform(), !isAiWin);
    } else if (Tagged(other, "Ai")) {
        if (_aiHasReachEnd) {
            return;
        }
        _aiHasReachEnd = true;
        // Depends on the player having crossed, not on its race being over: a rival arriving after
        // PlayerOutOfRace still counts as the winner.
        isAiWin = !playerHasReachEnd;
        RacerCrossed.Invoke(false);
        aiCinematic(RacerObject(other).GetTransform(), isAiWin);
    }
}

void EndLevel::ShowTheFinish(CustomGame::GameManager* game) {
    if (game == nullptr) {
        return;
    }
    if (game->uiManager != nullptr) {
        game->uiManager->toggleSwitchButton(false);
    }
    if (game->ingameCam != nullptr) {
        game->ingameCam->GetGameObject().SetActive(false);
    }
    if (game->endCam != nullptr) {
        game->endCam->GetGameObject().SetActive(true);
    }
}

void EndLevel::PlayerOutOfRace(engine::Transform& player) {
    if (playerHasReachEnd || _playerOutOfRace) {
        return;
    }
    _playerOutOfRace = true;
    if (auto* racer = player.GetGameObject().GetComponent<Controller>()) {
        // All behaviours are frozen, not just the current one as for the rival, so the racer stays
        // frozen whichever form is current.
        for (BehaviourBase* behaviour : racer->behaviours) {
            if (behaviour != nullptr) {
                behaviour->freezePlayerControl = true;
            }
        }
    }
    ShowTheFinish(Game());
    SetTriggerOnFirstAnimator(player, "forceIdleLoose");
    if (CoreGameManager* core = CoreGameManager::Instance()) {
        core->FailedLevel();
    }
}

// Only poses the rival. The level is neither completed nor failed here, so after a rival's win the
// player can still race on until it crosses or the game manager's wait runs out.
void EndLevel::aiCinematic(engine::Transform& target, bool isWin) {
    if (auto* rival = target.GetGameObject().GetComponent<Controller>()) {
        if (rival->currentBehaviour != nullptr) {
            rival->currentBehaviour->freezePlayerControl = true;
        }
    }
    SetTriggerOnFirstAnimator(target, isWin ? "forceIdleWin" : "forceIdleLoose");
}

void EndLevel::CinematicSequence(engine::Transform& target, bool isWin) {
    if (auto* player = target.GetGameObject().GetComponent<Controller>()) {
        for (BehaviourBase* behaviour : player->behaviours) {
            if (behaviour != nullptr) {
                behaviour->freezePlayerControl = true;
            }
        }
    }
    if (endLevelCenter == nullptr) {
        engine::Log::Error("[EndLevel] " + GetGameObject().HierarchyPath() + " has no endLevelCenter");
        return;
    }
    engine::Transform* racer = &target;
    engine::Transform* center = endLevelCenter;
    // The result is reported when the walk ends, 2.5 s after the crossing. The callback holds
    // isWin as it was at the crossing, so a rival arriving during the walk cannot change the
    // outcome. It also holds plain pointers to this object, the racer and the centre, which have
    // to live until then.
    engine::tween::Move(target, center->Position(), kPlayerMoveDuration)
        .SetEase(engine::Ease::Linear)
        .OnComplete([this, racer, center, isWin] {
            if (isWin) {
                if (endCinematicManager != nullptr) {
                    endCinematicManager->SpawnSmoke(center->Position() + engine::Vector3(0.f, 0.5f, 0.f));
                }
                // The figures take the racer's place, so its parent is hidden with all it holds.
                // GameManager::ctrn_NewGame switches that parent on again.
                if (engine::Transform* holder = racer->Parent()) {
                    holder->GetGameObject().SetActive(false);
                }
                if (endCinematicManager != nullptr) {
                    engine::StartRoutine(*this, endCinematicManager->placeObjectInCircle(center->Position()));
                } else {
                    // Without a cinematic no routine will report the win, so its two closing steps
                    // are done here.
                    InfoGamestat::SetNewValueCurrent(EnumGamestatTypeStd::LevelProgress, 1.f);
                    if (CoreGameManager* core = CoreGameManager::Instance()) {
                        core->CompletedLevel(core->RealLevel());
                    }
                }
            } else {
                SetTriggerOnFirstAnimator(*racer, "forceIdleLoose");
                if (CoreGameManager* core = CoreGameManager::Instance()) {
                    core->FailedLevel();
                }
            }
        });
}
