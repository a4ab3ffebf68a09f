/*
 * Runs the in-game developer window and the floating button that opens it. Init takes the game
 * manager, closes the window, makes one override row per statistic and brings the read-outs and
 * toggles in line with the flags; the window's buttons then act on the game through that manager.
 * ShowAdminWindow and ShowPopup swap the two views, each closing the other's. A timed series of
 * corner taps, followed in Update, is the second way in. AdminPopup turns raw pointer input into
 * either a click, which calls back into the manager, or a drag that ends in a glide to a screen
 * edge.
 */
#include "core/tools/AdminScreenManager.h"

#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/DataEnums.h"
#include "core/data/InfoGamestat.h"
#include "core/data/Options.h"
#include "core/tools/LogConsole.h"
#include "core/tools/Tweakable.h"
#include "core/ui/StatWidgets.h"
#include "core/ui/ToggleButton.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiInput.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using engine::Vector2;

// --- AdminScreenManager ---

void AdminScreenManager::Init(CoreGameManager* coreGameManager) {
    // A null manager is accepted: the win, fail and new-game calls are then skipped, and the
    // version line shows 0 and "No".
    _coreGame = coreGameManager;
    coreData = coreGameManager != nullptr ? coreGameManager->CoreData : nullptr;
    IsPanelOpen = false;
    if (_allowPanelDisplay) {
        GetGameObject().SetActive(true);
        _enableShortcut = true;
        if (_logConsole != nullptr) {
            _logConsole->Init();
        }
    } else {
        GetGameObject().SetActive(false);
        _enableShortcut = false;
    }
    // Comes before ShowPopup below, since showing the button resets the badge that this call sets
    // up.
    if (_popupManager != nullptr) {
        _popupManager->Init();
    }
    if (_adminWindowCanvasGroup != nullptr) {
        // Closed until opened.
        _adminWindowCanvasGroup->alpha = 0.f;
        _adminWindowCanvasGroup->interactable = false;
        _adminWindowCanvasGroup->blocksRaycasts = false;
        _adminWindowCanvasGroup->GetGameObject().SetActive(false);
    }
    if (_showAdminButton) {
        ShowPopup();
    } else {
        if (_popupManager != nullptr) {
            _popupManager->GetGameObject().SetActive(false);
        }
        // With neither the button nor the taps available the read-outs start off, whatever their
        // flags said.
        if (!_enableShortcut) {
            _fpsOn = false;
            _memoryOn = false;
        }
    }
    if (_fpsText != nullptr) {
        _fpsText->SetActive(_fpsOn);
    }
    if (_memoryText != nullptr) {
        _memoryText->SetActive(_memoryOn);
    }
    const Options* options = coreData != nullptr ? coreData->templateOptions : nullptr;
    if (_buildVersion != nullptr) {
        _buildVersion->text = "Version : " + std::to_string(options != nullptr ? options->SaveVersion : 0);
    }
    if (_isReleaseText != nullptr) {
        _isReleaseText->text = std::string("Is release ? ") + (options != nullptr && options->isRelease ? "Yes" : "No");
    }
    // Has to follow the changes to the flags above, or the toggles would show stale states.
    RefreshToggles();
    // The empty check keeps a second Init from adding the rows again.
    if (_gameStatOverridePrefab && _ScrollViewContent != nullptr && _gameStatRows.empty()) {
        // Starts at 1, so the enum's value 0 gets no row.
        for (size_t v = 1; v < EnumNames<EnumGamestatTypeStd>::kNames.size(); ++v) {
            const auto stat = static_cast<EnumGamestatTypeStd>(v);
            engine::GameObject& row = engine::Instantiate(_gameStatOverridePrefab, _ScrollViewContent->GetScene(),
                                                          &_ScrollViewContent->GetTransform());
            row.SetName("Override" + EnumName(stat));
            auto* button = row.GetComponentInChildren<engine::Button>(true);
            auto* field = row.GetComponentInChildren<engine::InputField>(true);
            if (button == nullptr || field == nullptr) {
                engine::Log::Error("[AdminScreen] the override row template needs a button and an input field");
                // The rows share one template, so the next ones would fail in the same way.
                break;
            }
            if (auto* label = button->GetGameObject().GetComponentInChildren<engine::Text>(true)) {
                label->text = "Override " + EnumName(stat);
            }
            // The handler keeps a raw pointer to the field; button and field belong to the same
            // row, so they are expected to live and die together.
            button->onClick.Subscribe([this, field, stat] { OverrideGameStatValueLevel(*field, stat); });
            _gameStatRows.push_back(&row);
        }
    }
}

// Closes the window and brings the floating button back, if that is switched on. The statistics
// menu is hidden too, as it lies over the window.
void AdminScreenManager::ShowPopup() {
    IsPanelOpen = false;
    if (_adminWindowCanvasGroup != nullptr) {
        _adminWindowCanvasGroup->alpha = 0.f;
        _adminWindowCanvasGroup->interactable = false;
        _adminWindowCanvasGroup->blocksRaycasts = false;
        // Off the frame entirely while closed: nothing of the window is laid out, drawn or refreshed.
        _adminWindowCanvasGroup->GetGameObject().SetActive(false);
    }
    if (_menuStats != nullptr) {
        _menuStats->Hide();
    }
    if (_showAdminButton && _popupManager != nullptr) {
        // Activated before Show, because the snap to the edge that Show starts is skipped while
        // the object is inactive.
        _popupManager->GetGameObject().SetActive(true);
        _popupManager->Show();
    }
}

void AdminScreenManager::ShowAdminWindow() {
    IsPanelOpen = true;
    if (_adminWindowCanvasGroup != nullptr) {
        _adminWindowCanvasGroup->GetGameObject().SetActive(true);
        _adminWindowCanvasGroup->alpha = 1.f;
        _adminWindowCanvasGroup->interactable = true;
        _adminWindowCanvasGroup->blocksRaycasts = true;
    }
    // Hide only makes the button transparent and deaf to touches; its object stays active and
    // keeps tracking the screen size.
    if (_popupManager != nullptr) {
        _popupManager->Hide();
    }
    // Opening starts on the information tab; the tab last used is not restored.
    ShowTab(TabType::AdminTab);
}

void AdminScreenManager::ShowTab(TabType tab) {
    struct Entry {
        TabType type;
        engine::GameObject* panel;
        engine::Image* button;
    };
    const Entry entries[] = {{TabType::AdminTab, _infoTab, _infoButton},
                             {TabType::LogsTab, _logTab, _logButton},
                             {TabType::CustomTab, _customTab, _customButton},
                             {TabType::TweakableTab, _tweakableTab, _tweakableButton},
                             {TabType::GameStatsTab, _gameStatsTab, _gameStatsButton}};
    // A value outside the five tabs changes nothing. Without this check the loop below would
    // switch off every panel and leave the window blank.
    if (std::none_of(std::begin(entries), std::end(entries), [tab](const Entry& e) { return e.type == tab; })) {
        return;
    }
    for (const Entry& e : entries) {
        const bool selected = e.type == tab;
        if (e.panel != nullptr) {
            e.panel->SetActive(selected);
        }
        if (e.button != nullptr) {
            e.button->color = selected ? _selectedTabColor : _unselectedTabColor;
        }
    }
    _currentTab = tab;
}

void AdminScreenManager::ToggleFps() {
    _fpsOn = !_fpsOn;
    if (_fpsText != nullptr) {
        _fpsText->SetActive(_fpsOn);
    }
    RefreshToggles();
}

void AdminScreenManager::ToggleMemory() {
    _memoryOn = !_memoryOn;
    if (_memoryText != nullptr) {
        _memoryText->SetActive(_memoryOn);
    }
    // Clears the countdown so that the figure is read on the next Update instead of up to half a
    // second later.
    _memoryRefreshIn = 0.f;
    RefreshToggles();
}

void AdminScreenManager::ToggleShortcut() {
    // UpdateShortcut, with its timeout, does not run while the shortcut is off, so a half-finished
    // series is dropped here and cannot resume later.
    RestartShortcut();
    _enableShortcut = !_enableShortcut;
    RefreshToggles();
}

void AdminScreenManager::ToggleAdminButtonVisibility() {
    if (_showAdminButton && _popupManager != nullptr) {
        // Also ends a press or drag in progress, which would otherwise still be pending when the
        // button returns.
        _popupManager->Hide();
    }
    _showAdminButton = !_showAdminButton;
    if (_popupManager != nullptr) {
        _popupManager->GetGameObject().SetActive(_showAdminButton);
        if (_showAdminButton) {
            _popupManager->Show();
        }
    }
    RefreshToggles();
}

void AdminScreenManager::OnWinButtonClicked() {
    if (_coreGame != nullptr) {
        _coreGame->CompletedLevel(_coreGame->RealLevel());
    }
}

void AdminScreenManager::FinishLevel() { OnWinButtonClicked(); }

void AdminScreenManager::OnFailButtonClicked() {
    if (_coreGame != nullptr) {
        _coreGame->FailedLevel();
    }
}

bool AdminScreenManager::OverrideLevel(engine::InputField& field) {
    int64_t level = 0;
    // The range is checked on 64 bits before narrowing to int: 3000000000 parses, but exceeds
    // 2147483647 and is refused rather than wrapped.
    if (!ParseTweakInt(field.text(), level) || level < INT32_MIN || level > INT32_MAX) {
        engine::Log::Error("[AdminScreen] OverrideLevel: '" + field.text() + "' is not an integer");
        return false;
    }
    // Stored before OnNewGame, so that the new level is in place when the game restarts.
    InfoGamestat::SetNewValuePersistent(EnumGamestatTypeStd::Level, static_cast<int>(level));
    if (_coreGame != nullptr) {
        _coreGame->OnNewGame();
    }
    return true;
}

void AdminScreenManager::OverrideGameStatValueLevel(engine::InputField& field, EnumGamestatTypeStd stat) {
    int64_t value = 0;
    if (!ParseTweakInt(field.text(), value) || value < INT32_MIN || value > INT32_MAX) {
        // Covers readable numbers that do not fit an int as well: 3000000000 is stored as 0, not
        // clamped to the largest int.
        value = 0;
    }
    InfoGamestat::SetNewValuePersistent(stat, static_cast<int>(value));
    if (stat == EnumGamestatTypeStd::Level && _coreGame != nullptr) {
        _coreGame->OnNewGame();
    }
}

void AdminScreenManager::SetTimeScale(engine::InputField& field) {
    double scale = 0.;
    if (!ParseTweakDouble(field.text(), scale) || scale < 0.) {
        // Negative input ends here too, so "-2" freezes the game just as "abc" does.
        scale = 0.;
    }
    engine::Time::SetTimeScale(static_cast<float>(scale));
}

bool AdminScreenManager::CloseEnough(Vector2 point, Vector2 target) {
    // Points are fractions of the screen, compared per axis, so the target area is a rectangle:
    // around (0.9, 0.1) it spans x from 0.8 to 1.0 and y from 0 to 0.2. The small extra term keeps
    // a tap exactly on the border from being lost to float rounding.
    return std::fabs(point.x - target.x) <= 0.1f + 1e-6f && std::fabs(point.y - target.y) <= 0.1f + 1e-6f;
}

void AdminScreenManager::ShowStatsMenu() {
    if (_menuStats == nullptr) {
        return;
    }
    // The window goes first, as the menu lies over it; closing the window through ShowPopup hides
    // the menu again.
    if (!IsPanelOpen) {
        ShowAdminWindow();
    }
    _menuStats->Init();
    _menuStats->Show();
}

void AdminScreenManager::RestartShortcut() {
    _shortcutTapIndex = 0;
    // While this is set the next tap has no time limit, since there is no earlier tap to measure
    // from.
    _firstShortcutTap = true;
}

void AdminScreenManager::UpdateShortcut() {
    const auto now = static_cast<float>(engine::Time::ScaledTime());
    // An empty position list disables the shortcut; without the check the indexing below would
    // read past its end.
    if (engine::Input::GetMouseButtonDown(0) && !_shortcutTapPositions.empty()) {
        const Vector2 p = engine::Input::MousePosition();
        // Pixels become fractions, so the same positions work at any resolution. The lower bound
        // of 1 avoids dividing by zero when the screen has no size.
        const Vector2 at{p.x / static_cast<float>(std::max(1, engine::Camera::ScreenWidth())),
                         p.y / static_cast<float>(std::max(1, engine::Camera::ScreenHeight()))};
        if (_firstShortcutTap) {
            // A first tap elsewhere is simply ignored, so ordinary play does not disturb the
            // series.
            if (CloseEnough(at, _shortcutTapPositions[static_cast<size_t>(_shortcutTapIndex)])) {
                ++_shortcutTapIndex;
                _firstShortcutTap = false;
                _lastTapTime = now;
            }
        } else if (now - _lastTapTime <= _maxTimeBetweenShortcutTaps) {
            if (CloseEnough(at, _shortcutTapPositions[static_cast<size_t>(_shortcutTapIndex)])) {
                ++_shortcutTapIndex;
                _lastTapTime = now;
            } else {
                // A wrong tap drops the whole series and is not itself tried as a new first tap.
                RestartShortcut();
            }
        }
        // With the default four positions, two taps at the lower left and two at the lower right
        // take the index from 0 to 4, which opens the window. The restart must follow at once,
        // because an index equal to the size is out of range for the next tap.
        if (_shortcutTapIndex == static_cast<int>(_shortcutTapPositions.size())) {
            ShowAdminWindow();
            RestartShortcut();
        }
    }
    // Checked every frame, not only on taps, so a series left unfinished expires on its own and
    // the next tap can begin a new one.
    if (!_firstShortcutTap && now - _lastTapTime >= _maxTimeBetweenShortcutTaps) {
        RestartShortcut();
    }
}

void AdminScreenManager::Update() {
    if (_enableShortcut) {
        UpdateShortcut();
    }
    if (_memoryOn) {
        RefreshMemoryText();
    }
    // The text is rewritten only when the scale changes. At 0.5 it reads "time x0.50"; back at 1
    // the buffer stays empty and clears it.
    if (_debugText != nullptr && engine::Time::TimeScale() != _shownTimeScale) {
        _shownTimeScale = engine::Time::TimeScale();
        char buffer[32] = "";
        if (_shownTimeScale != 1.f) {
            std::snprintf(buffer, sizeof buffer, "time x%.2f", static_cast<double>(_shownTimeScale));
        }
        _debugText->text.assign(buffer);
    }
}

void AdminScreenManager::LateUpdate() {
    if (_allowPanelDisplay && _logConsole != nullptr) {
        _logConsole->DoLateUpdate();
    }
}

void AdminScreenManager::RefreshToggles() {
    // The flags here are the truth and the toggles only mirror them, so code that changes one of
    // these four flags must call this afterwards.
    const std::pair<ToggleButton*, bool> toggles[] = {{_fpsToggle, _fpsOn},
                                                      {_memoryToggle, _memoryOn},
                                                      {_shortcutToggle, _enableShortcut},
                                                      {_adminScreenVisibilityButtonToggle, _showAdminButton}};
    for (const auto& [toggle, state] : toggles) {
        if (toggle != nullptr) {
            toggle->State = state;
            toggle->InitToggle();
        }
    }
}

void AdminScreenManager::RefreshMemoryText() {
    // Counts real time, so the figure keeps refreshing while the time scale is 0.
    _memoryRefreshIn -= engine::Time::UnscaledDeltaTime();
    if (_memoryRefreshIn > 0.f || _memoryText == nullptr) {
        return;
    }
    _memoryRefreshIn = 0.5f;
    auto* text = _memoryText->GetComponent<engine::Text>();
    if (text == nullptr) {
        return;
    }
    // Heap in use, read without allocating.
    const struct mallinfo2 info = mallinfo2();
    char buffer[48];
    // Bytes to megabytes of 1024 x 1024: 52428800 bytes show as "MEM 50.0 MB". The text is cut to
    // the buffer if it is ever too long.
    std::snprintf(buffer, sizeof buffer, "MEM %.1f MB", static_cast<double>(info.uordblks) / (1024.0 * 1024.0));
    text->text.assign(buffer);
}

// --- AdminPopup ---

float AdminPopup::CanvasScale() const {
    engine::UiFrame frame;
    // Without a transform or a frame, one canvas unit counts as one pixel, which also keeps
    // SetScreenPosition from dividing by zero here.
    if (_popupTransform == nullptr || !engine::RectTransformUtility::FrameOf(_popupTransform->GetGameObject(), frame)) {
        return 1.f;
    }
    // The horizontal scale of the hierarchy's root, for both axes.
    const Vector2 a = frame.ToScreen({0.f, 0.f});
    const Vector2 b = frame.ToScreen({1.f, 0.f});
    return glm::length(b - a);
}

void AdminPopup::Init() {
    if (_popupTransform != nullptr) {
        // Canvas units to screen pixels: a 100 x 100 button at scale 1.5 has a half size of 75 x
        // 75.
        _halfSize = _popupTransform->sizeDelta * 0.5f * CanvasScale();
    }
    if (_logPopup != nullptr) {
        _logPopup->InitBadge();
    }
}

void AdminPopup::Show() {
    if (_canvasGroup != nullptr) {
        _canvasGroup->alpha = 1.f;
        _canvasGroup->interactable = true;
        _canvasGroup->blocksRaycasts = true;
    }
    if (_logPopup != nullptr) {
        _logPopup->ResetBadge();
    }
    // Measures the button again and snaps it, as the screen may have changed since it was last
    // shown.
    OnViewportDimensionsChanged();
}

void AdminPopup::Hide() {
    if (_canvasGroup != nullptr) {
        _canvasGroup->alpha = 0.f;
        _canvasGroup->interactable = false;
        _canvasGroup->blocksRaycasts = false;
    }
    // Update stops reading the pointer while hidden and would miss the release, so a press left
    // standing would turn into a click at the next Show.
    _isPopupBeingDragged = false;
    _pressedOnMe = false;
}

void AdminPopup::OnViewportDimensionsChanged() {
    // Returns before the screen size is recorded, so the change is still noticed once the button
    // is active.
    if (!GetGameObject().ActiveInHierarchy() || _popupTransform == nullptr) {
        return;
    }
    _lastScreenWidth = engine::Camera::ScreenWidth();
    _lastScreenHeight = engine::Camera::ScreenHeight();
    _halfSize = _popupTransform->sizeDelta * 0.5f * CanvasScale();
    // Reuses the end of a drag for its snap: the button glides to the edge nearest its present
    // place.
    OnEndDrag();
}

void AdminPopup::OnPointerClick() {
    if (!_isPopupBeingDragged && _adminManager != nullptr) {
        _adminManager->ShowAdminWindow();
    }
}

void AdminPopup::OnBeginDrag() {
    _isPopupBeingDragged = true;
    // A glide still running would keep moving the button away from the pointer.
    engine::StopRoutine(_moveToPosRoutine);
    _moveToPosRoutine = {};
}

void AdminPopup::OnDrag(Vector2 pointer) { SetScreenPosition(pointer); }

Vector2 AdminPopup::SnapTarget(Vector2 p, Vector2 halfSize, float width, float height) {
    // Left of the screen p.x is negative and so below any vertical distance, which makes the left
    // edge win.
    const float horizontal = std::min(p.x, std::fabs(p.x - width));
    const float vertical = std::min(std::fabs(p.y), std::fabs(p.y - height));
    // If the button is larger than the screen the bounds cross, which std::clamp does not allow;
    // the middle is used instead. Height 80 with a half size of 50 gives bounds 50 and 30, hence
    // 40, the screen's centre.
    const auto clamp = [](float v, float lo, float hi) { return hi < lo ? (lo + hi) * 0.5f : std::clamp(v, lo, hi); };
    // On a 1000 x 600 screen with a half size of 50, a release at (200, 300) is 200 from the left
    // and 300 from top or bottom, so it snaps to (50, 300). One at (10, 580) goes left as well,
    // with y clamped to 550. Equal distances go to the top or bottom edge.
    if (horizontal < vertical) {
        const float x = p.x < std::fabs(p.x - width) ? halfSize.x : width - halfSize.x;
        return {x, clamp(p.y, halfSize.y, height - halfSize.y)};
    }
    const float y = std::fabs(p.y) < std::fabs(p.y - height) ? halfSize.y : height - halfSize.y;
    return {clamp(p.x, halfSize.x, width - halfSize.x), y};
}

void AdminPopup::OnEndDrag() {
    const Vector2 target =
        SnapTarget(ScreenPosition(), _halfSize, static_cast<float>(engine::Camera::ScreenWidth()),
                   static_cast<float>(engine::Camera::ScreenHeight()));
    // Only one glide may run at a time, or two would set the position in turn.
    engine::StopRoutine(_moveToPosRoutine);
    _moveToPosRoutine = engine::StartRoutine(*this, MoveToPosRoutine(target));
    _isPopupBeingDragged = false;
}

engine::Routine AdminPopup::MoveToPosRoutine(Vector2 target) {
    const Vector2 start = ScreenPosition();
    float progress = 0.f;
    while (progress < 1.f) {
        // Four units per second of real time, so it also runs while the game is frozen; at 60
        // frames a second it takes about 15 steps. The cap at 1 keeps a long frame from
        // overshooting the target.
        progress = std::min(1.f, progress + 4.f * engine::Time::UnscaledDeltaTime());
        SetScreenPosition(start + (target - start) * progress);
        if (progress >= 1.f) {
            break;
        }
        co_await engine::NextFrame{};
    }
}

Vector2 AdminPopup::ScreenPosition() const {
    if (_popupTransform == nullptr) {
        return {0.f, 0.f};
    }
    const auto corners = engine::RectTransformUtility::GetScreenCorners(*_popupTransform);
    // Corners 0 and 2 lie diagonally opposite, so their mean is the centre wherever the pivot
    // sits.
    return (corners[0] + corners[2]) * 0.5f;
}

void AdminPopup::SetScreenPosition(Vector2 p) {
    if (_popupTransform == nullptr) {
        return;
    }
    // The button is anchored at the screen's bottom left: its position is the screen point in
    // canvas units.
    _popupTransform->anchoredPosition = p / CanvasScale();
}

void AdminPopup::Update() {
    // Stands before the check for a hidden button, so a resize is handled while the button is
    // merely transparent.
    if (_lastScreenWidth != engine::Camera::ScreenWidth() || _lastScreenHeight != engine::Camera::ScreenHeight()) {
        OnViewportDimensionsChanged();
    }
    // This flag, set by Show and cleared by Hide, doubles as the sign that the button is shown.
    if (_canvasGroup != nullptr && !_canvasGroup->blocksRaycasts) {
        return;
    }
    const Vector2 pointer = engine::Input::MousePosition();
    // Only a press that starts on the button counts; a pointer sliding onto it while held does
    // nothing.
    if (engine::Input::GetMouseButtonDown(0) && _popupTransform != nullptr &&
        engine::RectTransformUtility::RectangleContainsScreenPoint(*_popupTransform, pointer)) {
        _pressedOnMe = true;
        _pressAt = pointer;
    }
    if (!_pressedOnMe) {
        return;
    }
    // Travel is measured from the press point, and exactly dragThreshold pixels is still a click.
    // Once begun, a drag stays one even if the pointer comes back.
    if (!_isPopupBeingDragged && engine::Input::GetMouseButton(0) && glm::length(pointer - _pressAt) > dragThreshold) {
        OnBeginDrag();
    }
    if (_isPopupBeingDragged) {
        OnDrag(pointer);
    }
    // The second test ends the press even if the frame with the release event was missed, so the
    // button cannot stay stuck to the pointer.
    if (engine::Input::GetMouseButtonUp(0) || !engine::Input::GetMouseButton(0)) {
        // Cleared before the calls below, so one press leads to one click or one snap.
        _pressedOnMe = false;
        if (_isPopupBeingDragged) {
            OnDrag(pointer);
            OnEndDrag();
        } else {
            OnPointerClick();
        }
    }
}
