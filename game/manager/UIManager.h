#pragma once
// The race's own HUD widgets, under the framework UI manager: the progress bar with a cursor for
// the player and one for the rival, the perfect badge, the first level's tutorial hand and panel,
// and the switch-button panel. Reset empties the bar and hides the switch buttons; playing from
// the start screen starts the race, and continuing from the end screen starts the next one.

#include "core/ui/BaseUIManager.h"

#include "engine/base/Math.h"
#include "engine/object/Scene.h"

namespace engine {
class CanvasGroup;
class Image;
class Transform;
} // namespace engine

namespace CustomGame {

class UIManager : public BaseUIManager {
public:
    // The badge grows in, then shrinks away and is destroyed.
    static constexpr float kBadgeGrowDuration = 0.3f;
    static constexpr float kBadgeShrinkDuration = 0.2f;
    static constexpr float kTutoFadeDuration = 0.25f;

    // --- Editor-set ---
    engine::CanvasGroup* tutoLevelGroup = nullptr;    // the first level's tutorial panel
    engine::CanvasGroup* switchButtonGroup = nullptr; // holds the switch buttons
    engine::Image* fillProgressBar = nullptr;
    engine::Transform* playerCursor = nullptr;
    engine::Transform* aiCursor = nullptr;
    engine::Transform* progressStartPos = nullptr; // the bar's ends
    engine::Transform* progressEndPos = nullptr;
    engine::Transform* fxHolder = nullptr; // parent of the badges
    engine::Template perfectImg;           // the perfect badge
    engine::Transform* tutoHand = nullptr;

    // --- BaseUIManager ---
    void Init(CoreGameManager* game_) override;
    void Reset() override;
    void DoUpdate() override;
    void OnClickPlay_TitleScreen() override;
    void HideDeathScreen() override;

    // The bar's fill and the player's cursor follow the player's progress from the start to the
    // finish (empty behind the start, full past the finish).
    void updateUIProgressPlayer(float playerPosX, float startLevelPosX, float endLevelPosX);
    // The rival's cursor only.
    void updateUIProgressAi(float aiPosX, float startLevelPosX, float endLevelPosX);
    void resetUiProgress();
    // The perfect badge at a screen position, under fxHolder.
    void spawnPerfectOnScreen(const engine::Vector3& spawnPos);
    // Fades the tutorial panel in over kTutoFadeDuration of real time (the tutorial freezes the
    // game's time); hiding is at once.
    void showTutoLevel1();
    void hideTutoLevel1();
    // Shows the switch-button panel (visible and interactable) or hides it.
    void toggleSwitchButton(bool state);

    // Badges shown since the scene was built (each perfect switch shows one).
    int PerfectBadgesShown() const { return _perfectBadgesShown; }

private:
    int _perfectBadgesShown = 0;
};

} // namespace CustomGame
