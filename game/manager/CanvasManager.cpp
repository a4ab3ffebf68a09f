/*
 * Drives the race's on-screen interface: the score, coin and level counters, the progress bar, the
 * play, end, tutorial and settings screens, the sound button and the fit to the display's safe
 * area. Statistic changes arrive through handlers subscribed once the framework exists and no game
 * is running; they pass into setters that start per-frame routines easing a number or a fill from
 * its old value to the new one. Screen methods mostly set animator flags, and the play and end
 * screens fall back on the framework's own UI when this canvas has no object for them. Scene
 * objects and managers are treated as optional, so a missing one skips its step.
 */
#include "game/manager/CanvasManager.h"

#include "game/manager/FrameworkCalls.h"

#include "core/CoreGameManager.h"
#include "core/data/InfoGamestat.h"
#include "core/data/SaveManager.h"
#include "core/geometry/CurveManager.h"
#include "core/ui/CoreUIManager.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// One override shared by every canvas, created on first use and empty until SetDeviceSafeArea
// fills it. The reference is mutable, which is how the setter writes through it.
std::optional<ScreenRect>& DeviceSafeArea() {
    static std::optional<ScreenRect> area;
    return area;
}

const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

// The value with no decimals, rounded half away from zero, written without allocating (the text is
// short enough to stay inside the string's own buffer).
void WriteF0(engine::Text& text, float value) {
    // A long long needs at most 20 characters, sign included, so 24 leaves room. to_chars writes
    // no terminator, which is why the text is assigned from a begin and end pointer.
    char buffer[24];
    const auto rounded = static_cast<long long>(std::llround(static_cast<double>(value)));
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), rounded);
    text.text.assign(buffer, ec == std::errc{} ? end : buffer);
}

// Without a curve manager this gives 0, which leaves the scale in UpdateText at exactly 1: the
// counters still count, but without the pop.
float ShakeCurve(float time) {
    const CurveManager* curves = CurveManager::Instance();
    return curves != nullptr ? curves->curveShakeCam.Evaluate(time) : 0.f;
}

CoreUIManager* FrameworkUI() {
    CoreGameManager* core = CoreGameManager::Instance();
    return core != nullptr ? core->UIManager : nullptr;
}

} // namespace

// Only stores the area; anchors move when Refresh next runs. Passing an empty optional returns to
// the area the engine reports.
void CanvasManager::SetDeviceSafeArea(std::optional<ScreenRect> area) {
    DeviceSafeArea() = area;
}

ScreenRect CanvasManager::GetSafeArea() const {
    if (DeviceSafeArea()) {
        return *DeviceSafeArea();
    }
    const engine::Rect area = engine::Screen::SafeArea();
    return {area.x, area.y, area.width, area.height};
}

// The panel has to be found before Refresh: ApplySafeArea records the area even when there is no
// panel, so a later Refresh with the same area would not set the anchors.
void CanvasManager::Awake() {
    if (CanvasObject != nullptr) {
        if (CanvasObject->ChildCount() > 0) {
            Panel = CanvasObject->GetChild(0).GetGameObject().GetComponent<engine::RectTransform>();
        }
        _animator = CanvasObject->GetGameObject().GetComponent<engine::Animator>();
    }
    if (TutoObjectSpawned != nullptr) {
        TutoObjectSpawned->SetActive(false);
    }
    Refresh();
    engine::StartRoutine(*this, WaitAndInit());
}

// The two waits cannot be swapped or merged carelessly, since the second condition dereferences
// the instance that the first one waits for. Level and currency are followed by their persistent
// value and score by its current value, the same sources Reset reads, so both paths show the same
// numbers.
engine::Routine CanvasManager::WaitAndInit() {
    co_await engine::WaitUntil([] { return CoreGameManager::Instance() != nullptr; });
    co_await engine::WaitUntil([] { return !CoreGameManager::Instance()->IsGameRunning(); });
    if (ListenToGameStats) {
        if (InfoGamestat* s = InfoGamestat::GetGameStat(EnumGamestatTypeStd::LevelProgress)) {
            s->OnValueCurrentChanged.Subscribe([this](float o, float n) { ChangedProgress(o, n); });
        }
        if (InfoGamestat* s = InfoGamestat::GetGameStat(EnumGamestatTypeStd::Level)) {
            s->OnValueCurrentPersistentChanged.Subscribe([this](float o, float n) { ChangedLevel(o, n); });
        }
        if (InfoGamestat* s = InfoGamestat::GetGameStat(EnumGamestatTypeStd::Score)) {
            s->OnValueCurrentChanged.Subscribe([this](float o, float n) { ChangedScore(o, n); });
        }
        if (InfoGamestat* s = InfoGamestat::GetGameStat(EnumGamestatTypeStd::HardCurrency)) {
            s->OnValueCurrentPersistentChanged.Subscribe([this](float o, float n) { ChangedCurrency(o, n); });
        }
    }
    if (SaveManager* save = CoreGameManager::Instance()->SaveManager) {
        // Any volume above 0 counts as on. A stored 0.4 therefore shows the "on" icon, and
        // switching off and on again through ClickSound leaves 1, not 0.4.
        _isSoundOn = save->VolumeSFX() > 0.f;
        RefreshSoundIcon();
    }
}

void CanvasManager::Reset() {
    SetScore(static_cast<int>(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::Score)));
    // The saved level: the current value of the level statistic goes back to its default at every
    // new game, so it would show level 1 in every race after the first.
    SetLevel(
        static_cast<int>(std::floor(InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::Level))));
    SetResources(
        static_cast<int>(InfoGamestat::GetValueCurrentPersistent(EnumGamestatTypeStd::HardCurrency)));
}

// The old value is ignored here and in the handlers below, because each setter counts from the
// number it recorded itself.
void CanvasManager::ChangedLevel(float, float newValue) {
    SetLevel(static_cast<int>(newValue));
}
void CanvasManager::ChangedScore(float, float newValue) {
    SetScore(static_cast<int>(newValue));
}
void CanvasManager::ChangedCurrency(float, float newValue) {
    SetResources(static_cast<int>(newValue));
}
void CanvasManager::ChangedProgress(float, float) {}

// Gives null when the parent is missing or has too few children, so index 4 needs at least five.
// Callers keep the result and look again on their next call while it is null. A negative index is
// not checked for.
engine::Text* CanvasManager::FindText(engine::GameObject* parent, int childIndex) const {
    if (parent == nullptr || childIndex >= parent->GetTransform().ChildCount()) {
        return nullptr;
    }
    return parent->GetTransform()
        .GetChild(childIndex)
        .GetGameObject()
        .GetComponentInChildren<engine::Text>(true);
}

void CanvasManager::SetScore(int value) {
    if (_scoreText == nullptr) {
        engine::Log::Info("find again");
        if (LevelBarType == 2) {
            _scoreText = FindText(LevelBar, 4);
        } else if (_scoreObject != nullptr) {
            _scoreText = _scoreObject->GetComponentInChildren<engine::Text>(true);
        }
    }
    // The previous count must stop first, or two routines would write different numbers to the
    // same text in one frame.
    engine::StopRoutine(_scoreRoutine);
    if (_scoreText != nullptr) {
        _scoreRoutine = engine::StartRoutine(*this, UpdateText(_scoreText, static_cast<float>(_score),
                                                               static_cast<float>(value), UpdateType::Score));
    }
    // Recorded at once, not when the count ends. If 0 to 100 is interrupted by 150, the new count
    // starts at 100, whatever number was on screen.
    _score = value;
}

void CanvasManager::SetResources(int value) {
    if (_resourceText == nullptr) {
        _resourceText = FindText(Coins, 1);
    }
    // The coin display relies on child order: child 0 is the picture that spins during a count,
    // child 1 holds the number.
    if (_resourceImage == nullptr && Coins != nullptr && Coins->GetTransform().ChildCount() > 0) {
        _resourceImage =
            Coins->GetTransform().GetChild(0).GetGameObject().GetComponent<engine::RectTransform>();
    }
    engine::StopRoutine(_resourceRoutine);
    if (_resourceText != nullptr) {
        _resourceRoutine =
            engine::StartRoutine(*this, UpdateText(_resourceText, static_cast<float>(_resources),
                                                   static_cast<float>(value), UpdateType::Resources));
    }
    _resources = value;
}

void CanvasManager::SetLevel(int value) {
    if (_levelCurrentText == nullptr) {
        _levelCurrentText = FindText(LevelBar, 1);
    }
    if (_levelNextText == nullptr) {
        _levelNextText = FindText(LevelBar, 3);
    }
    engine::StopRoutine(_levelRoutine);
    // With DisplayRealLevel off, the value passed in is replaced by the framework's RealLevel();
    // with it on, the passed value is shown. Without a framework instance the passed value stays.
    if (!DisplayRealLevel) {
        if (CoreGameManager* core = CoreGameManager::Instance()) {
            value = core->RealLevel();
        }
    }
    if (_levelCurrentText != nullptr) {
        _levelRoutine = engine::StartRoutine(*this, UpdateText(_levelCurrentText, static_cast<float>(_level),
                                                               static_cast<float>(value), UpdateType::Level));
    }
    // Runs one ahead of the current level: going from 4 to 5 counts this text from 5 to 6.
    if (_levelNextText != nullptr) {
        engine::StartRoutine(*this, UpdateText(_levelNextText, static_cast<float>(_level + 1),
                                               static_cast<float>(value + 1), UpdateType::Level));
    }
    _level = value;
    _nextLevel = value + 1;
}

// Only bar types 0 and 3 animate the fill; for other types the value is just recorded.
void CanvasManager::SetProgress(float value) {
    if (LevelBarType == 0 || LevelBarType == 3) {
        float from = _progress;
        if (_progressRoutine.IsRunning()) {
            // Unlike the counters, an interrupted bar goes on from what is visible. If a move from
            // 0 to 0.5 is cut at 0.3 by a new target of 0.8, it continues from 0.3 and does not
            // jump to 0.5.
            engine::StopRoutine(_progressRoutine);
            if (_progressFill != nullptr) {
                from = _progressFill->fillAmount;
                _progress = from;
            }
        }
        if (_progressFill != nullptr) {
            _progressRoutine = engine::StartRoutine(*this, UpdateImage(_progressFill, from, value));
        }
    }
    _progress = value;
}

// Writes one eased step per frame. The text pointer is used again after every wait, so the text
// must outlive the routine.
engine::Routine CanvasManager::UpdateText(engine::Text* text, float from, float to, UpdateType type) {
    float time = 0.f;
    while (true) {
        time = std::fmin(time + engine::Time::DeltaTime(), kCounterDuration);
        const float t = engine::math::SmoothStep(0.f, 1.f, time);
        WriteF0(*text, engine::math::LerpUnclamped(from, to, t));
        text->GetTransform().SetLocalScale(engine::Vector3(1.f) * (1.f + ShakeCurve(time) * kCounterPop));
        if (type == UpdateType::Resources && _resourceImage != nullptr) {
            // 1080 degrees is three full turns, so the picture ends facing the way it started once
            // the easing completes.
            _resourceImage->GetTransform().SetLocalEulerAngles(
                {0.f, engine::math::SmoothStep(0.f, 1080.f, time), 0.f});
        }
        // Tested after writing, and time is capped at the duration, so even one very long frame
        // still writes the final step before the routine ends.
        if (time >= kCounterDuration) {
            break;
        }
        co_await engine::NextFrame{};
    }
}

engine::Routine CanvasManager::UpdateImage(engine::Image* image, float from, float to) {
    float time = 0.f;
    while (true) {
        time = std::fmin(time + engine::Time::DeltaTime(), kCounterDuration);
        const float t = engine::math::SmoothStep(0.f, 1.f, time);
        // Keeps the fill within 0 and 1 even for a target outside that range; SetProgress records
        // the target unclamped.
        image->fillAmount = engine::math::Clamp01(engine::math::LerpUnclamped(from, to, t));
        if (time >= kCounterDuration) {
            break;
        }
        co_await engine::NextFrame{};
    }
}

// With its own start object, the canvas only sets the animator flag and leaves the header alone.
// Otherwise a request to show acts as a press on play in the framework's title screen, and the
// header appears for either value of show.
void CanvasManager::ShowScreenPlay(bool show) {
    engine::Log::Info(std::string("show play screen : ") + TrueFalse(show));
    if (StartObjectSpawned != nullptr) {
        if (_animator != nullptr) {
            _animator->SetBool(kShowScreenPlay, show);
        }
        return;
    }
    if (show) {
        if (CoreUIManager* ui = FrameworkUI()) {
            ui->OnClickPlay_TitleScreen();
        }
    }
    ShowHeader(true);
}

void CanvasManager::ShowHeader(bool show) {
    if (_animator != nullptr) {
        _animator->SetBool(kShowHeader, show);
    }
}

// The result tells whether this canvas has an end screen of its own, not whether it is now
// visible. Without one, showing hides the framework's death screen and hiding brings the header
// back.
bool CanvasManager::ShowScreenEnd(bool show, bool success) {
    engine::Log::Info(std::string("show end screen : ") + TrueFalse(show));
    if (EndObjectSpawned == nullptr) {
        if (show) {
            if (CoreUIManager* ui = FrameworkUI()) {
                ui->HideDeathScreen();
            }
        } else {
            ShowHeader(true);
        }
        return false;
    }
    ShowHeader(false);
    if (_animator != nullptr) {
        _animator->SetBool(kShowScreenEnd, show);
    }
    if (show) {
        // Child order matters: child 1 is for a lost race, child 2 for a won one, and exactly one
        // of them is active when both exist.
        engine::Transform& end = EndObjectSpawned->GetTransform();
        if (end.ChildCount() > 1) {
            end.GetChild(1).GetGameObject().SetActive(!success);
        }
        if (end.ChildCount() > 2) {
            end.GetChild(2).GetGameObject().SetActive(success);
        }
    }
    return true;
}

// The framework is told in both directions, even without an animator. Hiding leaves the tutorial
// number in the animator as it was and restores the header.
void CanvasManager::ShowTuto(bool show) {
    CoreGameManager* core = CoreGameManager::Instance();
    TutorialManager* tutorials = core != nullptr ? core->TutoManager : nullptr;
    if (show) {
        if (_animator != nullptr) {
            _animator->SetBool(kShowTuto, true);
            _animator->SetInteger(kShowTutoID, static_cast<int>(TypeTuto));
        }
        racecalls::ShowTutoPopup(tutorials, core);
    } else {
        if (_animator != nullptr) {
            _animator->SetBool(kShowTuto, false);
        }
        racecalls::OnHideCurrentTutoPopup(tutorials, core);
        ShowHeader(true);
    }
}

// Pauses the game even when there is no settings screen; HideSettings is the counterpart that
// lifts the pause and reports the exit under the same menu name.
void CanvasManager::ShowSettings() {
    if (SettingsScreen != nullptr) {
        SettingsScreen->SetActive(true);
    }
    if (CoreGameManager* core = CoreGameManager::Instance()) {
        core->TogglePause(true, false);
        if (core->EventManager() != nullptr) {
            core->EventManager()->SendEnterMenuEvent("settings");
        }
    }
}

void CanvasManager::HideSettings() {
    if (SettingsScreen != nullptr) {
        SettingsScreen->SetActive(false);
    }
    if (CoreGameManager* core = CoreGameManager::Instance()) {
        core->TogglePause(false, false);
        if (core->EventManager() != nullptr) {
            core->EventManager()->SendExitMenuEvent("settings");
        }
    }
}

void CanvasManager::ClickPlay() {
    ShowScreenPlay(false);
    if (TypeTuto != TutoType::Disabled) {
        ShowTuto(true);
    }
    // Needed because ShowScreenPlay returns before its own header call when a start object exists.
    ShowHeader(true);
}

void CanvasManager::ClickContinue() {
    // The success argument has no effect here, as it is read only when the screen is being shown.
    ShowScreenEnd(false, true);
}

void CanvasManager::ClickSound() {
    // Flag and icon change before the framework check, so the button responds even without a
    // framework instance.
    _isSoundOn = !_isSoundOn;
    RefreshSoundIcon();
    CoreGameManager* core = CoreGameManager::Instance();
    if (core == nullptr) {
        return;
    }
    const float volume = _isSoundOn ? 1.f : 0.f;
    // The sound manager applies the volume to the mixer and stores it; without one only the
    // stored value changes.
    if (core->SoundManager != nullptr) {
        core->SoundManager->OnChangeVolumeSFX(volume);
    } else if (core->SaveManager != nullptr) {
        core->SaveManager->SetVolumeSFX(volume);
    }
    // Kept across a quit that comes before the next save of the statistics.
    if (core->SaveManager != nullptr) {
        core->SaveManager->ForceSave();
    }
}

void CanvasManager::RefreshSoundIcon() {
    if (SoundIcon != nullptr) {
        SoundIcon->sprite = _isSoundOn ? SoundOn : SoundOff;
    }
}

// Switches the object itself off, which ShowScreenPlay(false) does not do: that only clears an
// animator flag. The two methods below do the same for the end and tutorial objects.
void CanvasManager::AnimEventHidePlay() {
    if (StartObjectSpawned != nullptr) {
        StartObjectSpawned->SetActive(false);
    }
}
void CanvasManager::AnimEventHideEnd() {
    if (EndObjectSpawned != nullptr) {
        EndObjectSpawned->SetActive(false);
    }
}
void CanvasManager::AnimEventHideTuto() {
    if (TutoObjectSpawned != nullptr) {
        TutoObjectSpawned->SetActive(false);
    }
}

// Calls with an unchanged area do nothing, so repeating them costs little and logs nothing.
void CanvasManager::Refresh() {
    const ScreenRect area = GetSafeArea();
    if (!(area == LastSafeArea)) {
        ApplySafeArea(area);
    }
}

void CanvasManager::ApplySafeArea(const ScreenRect& r) {
    LastSafeArea = r;
    const auto screenW = static_cast<float>(engine::Camera::ScreenWidth());
    const auto screenH = static_cast<float>(engine::Camera::ScreenHeight());
    if (Panel != nullptr) {
        // Anchors are fractions of the screen. On a 1000 by 2000 screen, an area at y 100 with
        // full width and height 1800 gives a minimum of (0, 0.05) and a maximum of (1, 0.95).
        Panel->anchorMin = {r.x / screenW, r.y / screenH};
        Panel->anchorMax = {(r.x + r.width) / screenW, (r.y + r.height) / screenH};
    }
    char message[256];
    // A long object name is cut to fit the buffer, not written past it.
    std::snprintf(message, sizeof(message),
                  "New safe area applied to %s: x=%g, y=%g, w=%g, h=%g on full extents w=%d, h=%d",
                  Name().c_str(), static_cast<double>(r.x), static_cast<double>(r.y),
                  static_cast<double>(r.width), static_cast<double>(r.height), engine::Camera::ScreenWidth(),
                  engine::Camera::ScreenHeight());
    engine::Log::Info(message);
    if (EffectCamera != nullptr) {
        // Orthographic size is half the view height, so one world unit covers one pixel: a screen
        // 2000 high gives 1000.
        EffectCamera->SetOrthographicSize(screenH / 2.f);
    }
}
