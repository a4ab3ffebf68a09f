#pragma once
// The framework's reading of the pointer (the primary mouse button or a single finger): a click, a
// quick click-and-release, a drag with per-frame and total offsets, "held", and whether a press
// was in the playable area (not on a UI panel). The core game manager updates it twice a frame:
// DoUpdate early and DoUpdateAfterAll at the end, so that everything in between sees one drag
// state. A drag starts on a press in the playable area (not with two fingers) during DoUpdate and
// ends in DoUpdateAfterAll of the frame in which the button is released (on phones: in which the
// finger count leaves one). Offsets are zero outside a drag; the first ones come the frame after
// the press.

#include "engine/base/Application.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/render/Camera.h"

#include <optional>
#include <vector>

class CoreGameManager;
namespace engine {
class RectTransform;
} // namespace engine

class InputManager : public engine::Component {
public:
    // Longest press, in seconds, whose release still counts as a quick click.
    static constexpr float TimeMaxQuickClick = 1.0f;

    // --- Editor-set ---
    std::vector<engine::RectTransform*> allUIRect;   // screen areas that are not playable
    engine::RectTransform* AdminPanelRect = nullptr; // the developer panel's area

    // Answers as that platform instead of the device's (the desktop's phone mode, tests).
    std::optional<engine::RuntimePlatform> platformOverride;

    // --- Declared for the tools; no operation reads them ---
    engine::Ray rayClick;
    engine::Vector3 posClickGround{0.f};
    int nbClickAdmin = 0;
    float timeSinceLastAdminClick = 0.f;
    engine::Vector3 _posCamStartDrag{0.f};
    engine::Vector3 _posClick{0.f};

    void Init(CoreGameManager* game_) { _game = game_; }

    bool IsPlatformMobile() const;
    bool IsPlatformKeyboard() const { return !IsPlatformMobile(); }
    // There is no editor: always false.
    bool IsPlatformEditor() const { return false; }
    // Drag scale: 0.25 on phones, 1 elsewhere.
    float ScaleDrag() const { return IsPlatformMobile() ? 0.25f : 1.f; }

    // The primary button went down this frame (false with exactly two fingers down); a press
    // restarts the quick-click clock.
    bool IsClick();
    // Released this frame within TimeMaxQuickClick of the last press (never with two fingers).
    bool IsClickAndReleaseFast() const;
    bool IsClickReleased() const;
    // No drag, or one whose total offset is shorter than distMaxDragPixels.
    bool IsNotDragging(float distMaxDragPixels) const;
    // The pointer is on none of the active rectangles of allUIRect nor on the open developer
    // panel. A true answer marks the player's first interaction in the save.
    bool IsInPlayableArea();
    bool IsClickInPlayableArea() { return IsClick() && IsInPlayableArea(); }
    // The pointer is on the left half of the screen.
    bool IsMouseLeft() const;
    // Pointer position in pixels (z = 0).
    engine::Vector3 PosClick() const;

    // A game starts (title screen, end screen): the next release counts again.
    void OnStartNewGame() { _wasClickReleasedAfterStart = false; }

    void DoUpdate();
    void DoUpdateAfterAll();
    void StartDragging();
    void StopDragging();

    bool IsDragging() const { return _isDragging; }
    // The pointer's movement this frame mapped onto the horizontal plane (x, 0, y), reversed and
    // scaled by the frame time.
    engine::Vector3 DragOffsetLastFrame() const { return _dragOffsetLastFrame; }
    // Pointer position minus the drag's start, in pixels.
    engine::Vector3 DragOffsetTotal() const { return _dragOffsetTotal; }
    bool IsHeldOneButton() const { return _isHeldOneButton; }
    bool WasClickReleasedAfterStart() const { return _wasClickReleasedAfterStart; }
    int FrameStopDragging() const { return _frameStopDragging; }

    // The admin window is open (its area then takes the touches that fall on it).
    bool IsAdminPanelOpen() const;

private:
    static bool IsTwoFingers();

    bool _isClicked = false;
    CoreGameManager* _game = nullptr;
    // Since the last press; no press yet reads as long ago, so no release counts as quick.
    float _timeSinceLastClickDown = 1e30f;
    bool _isDragging = false;
    engine::Vector3 _posPreviousClick{0.f};
    engine::Vector3 _posStartDrag{0.f};
    engine::Vector3 _dragOffsetLastFrame{0.f};
    engine::Vector3 _dragOffsetTotal{0.f};
    int _frameStopDragging = 0;
    bool _isHeldOneButton = false;
    bool _wasClickReleasedAfterStart = false;
};
