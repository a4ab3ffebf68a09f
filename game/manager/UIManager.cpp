/*
 * Drives the race HUD: turns racer positions into a bar fill and cursor places, shows the perfect
 * badge and the tutorial panel, and switches the button panel on or off. The framework's screen
 * events pass through the base class first and are then handed to the game, when there is one.
 * Editor-set widgets are checked for null before use, so a scene that lacks one loses only that
 * part of the HUD.
 */
#include "game/manager/UIManager.h"

#include "core/CoreGameManager.h"

#include "engine/object/GameObject.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UiElements.h"

#include <cmath>

namespace CustomGame {

namespace {
// Share of the course from the start to the finish at x: 1 past the finish.
float ProgressAt(float posX, float startLevelPosX, float endLevelPosX) {
    if (posX > endLevelPosX) {
        return 1.f;
    }
    // With a course from 0 to 200, a racer at 50 has 150 left, so the share is 1 - 150/200 = 0.25.
    // A racer behind the start gets a negative share (at -20: 1 - 220/200 = -0.1), which is why
    // the callers clamp. A course of zero length counts as finished, which avoids the division by
    // zero.
    const float total = std::fabs(startLevelPosX - endLevelPosX);
    const float left = std::fabs(posX - endLevelPosX);
    return total > 0.f ? 1.f - left / total : 1.f;
}

// Moves only the x of the cursor; its y and z stay as authored. With bar ends at x 100 and 500, f
// = 0.25 puts it at 200.
void PlaceCursor(engine::Transform* cursor, const engine::Transform* start, const engine::Transform* end,
                 float f) {
    if (cursor == nullptr || start == nullptr || end == nullptr) {
        return;
    }
    engine::Vector3 p = cursor->Position();
    const float x = engine::math::Lerp(start->Position().x, end->Position().x, f);
    // A cursor in place is left alone: a moved transform costs its children and the HUD's layout.
    if (p.x != x) {
        p.x = x;
        cursor->SetPosition(p);
    }
}
} // namespace

void UIManager::Init(CoreGameManager* game_) {
    BaseUIManager::Init(game_);
}

void UIManager::Reset() {
    BaseUIManager::Reset();
    resetUiProgress();
    toggleSwitchButton(false);
}

void UIManager::DoUpdate() {
    BaseUIManager::DoUpdate();
}

void UIManager::OnClickPlay_TitleScreen() {
    BaseUIManager::OnClickPlay_TitleScreen();
    if (_game != nullptr) {
        _game->OnRealGameStarts();
    }
}

void UIManager::HideDeathScreen() {
    BaseUIManager::HideDeathScreen();
    if (_game != nullptr) {
        _game->OnNewGame();
    }
}

void UIManager::updateUIProgressPlayer(float playerPosX, float startLevelPosX, float endLevelPosX) {
    const float f = ProgressAt(playerPosX, startLevelPosX, endLevelPosX);
    if (fillProgressBar != nullptr) {
        fillProgressBar->fillAmount = engine::math::Clamp01(f);
    }
    PlaceCursor(playerCursor, progressStartPos, progressEndPos, engine::math::Clamp01(f));
}

void UIManager::updateUIProgressAi(float aiPosX, float startLevelPosX, float endLevelPosX) {
    const float f = ProgressAt(aiPosX, startLevelPosX, endLevelPosX);
    PlaceCursor(aiCursor, progressStartPos, progressEndPos, engine::math::Clamp01(f));
}

void UIManager::resetUiProgress() {
    if (fillProgressBar != nullptr) {
        fillProgressBar->fillAmount = 0.f;
    }
    PlaceCursor(playerCursor, progressStartPos, progressEndPos, 0.f);
    PlaceCursor(aiCursor, progressStartPos, progressEndPos, 0.f);
}

void UIManager::spawnPerfectOnScreen(const engine::Vector3& spawnPos) {
    if (!perfectImg) {
        return;
    }
    ++_perfectBadgesShown;
    engine::GameObject& badge = engine::Instantiate(perfectImg, GetGameObject().GetScene(), spawnPos,
                                                    engine::Quaternion(1.f, 0.f, 0.f, 0.f), fxHolder);
    engine::Transform& t = badge.GetTransform();
    // Starts at nothing, so that the first tween has a size to grow from.
    t.SetLocalScale(engine::Vector3(0.f));
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    engine::GameObject* badgeObject = &badge;
    // The steps run one after the other: 0.3 s of growth, 0.2 s of shrinking, then the
    // destruction. The link ties the sequence to the badge, whose transform and pointer the steps
    // hold.
    tweens.NewSequence()
        .Append(engine::tween::Scale(t, 1.f, kBadgeGrowDuration).SetEase(engine::Ease::OutBounce))
        .Append(engine::tween::Scale(t, 0.f, kBadgeShrinkDuration).SetEase(engine::Ease::OutSine))
        .AppendCallback([badgeObject] { engine::Destroy(*badgeObject); })
        .SetLink(badge);
}

void UIManager::showTutoLevel1() {
    if (tutoLevelGroup == nullptr) {
        return;
    }
    engine::CanvasGroup* group = tutoLevelGroup;
    engine::TweenManager::Instance()
        .To([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1.f, kTutoFadeDuration)
        // On real time: the panel shows while the tutorial freezes the game (time scale 0), which
        // would stop a fade on the scaled clock part way, the text left faint.
        .SetUpdate(true)
        .SetLink(group->GetGameObject());
}

void UIManager::hideTutoLevel1() {
    if (tutoLevelGroup != nullptr) {
        tutoLevelGroup->alpha = 0.f;
    }
}

void UIManager::toggleSwitchButton(bool state) {
    if (switchButtonGroup == nullptr) {
        return;
    }
    // Both change together: alpha decides only whether the panel is seen, interactable whether its
    // buttons take a press.
    switchButtonGroup->alpha = state ? 1.f : 0.f;
    switchButtonGroup->interactable = state;
}

} // namespace CustomGame
