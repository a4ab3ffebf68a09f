#pragma once
// The race HUD shell, driven by the framework UI manager through CanvasScreens: the header with
// the score, coin (hard currency) and level counters, which count up over one second with a small
// pop; the start, tutorial, end and settings screens, shown and hidden through parameters of the
// canvas's animator ("ShowScreenPlay", "ShowHeader", "ShowScreenEnd", "ShowTuto" and the integer
// "ShowTutoID"); the sound toggle; and the fitting of the canvas to the device's safe area.
//
// It takes engine calls: at creation (Awake) it finds its panel and animator, hides the tutorial
// screen, fits the safe area and starts following the statistics; every frame it checks the safe
// area again.

#include "core/ui/CanvasScreens.h"

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/UiElements.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Animator;
class Camera;
class GameObject;
class Transform;
} // namespace engine

// A rectangle of the screen in pixels from the bottom left.
struct ScreenRect {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;
    bool operator==(const ScreenRect&) const = default;
};

class CanvasManager : public engine::Component, public CanvasScreens {
public:
    enum class TutoType : int32_t { Disabled = -1, Sling = 0, Tap = 1, SwipeSide = 2, SwipeAround = 3 };
    enum class UpdateType : int32_t { Score = 0, Progress = 1, Resources = 2, Level = 3 };

    // Animator parameters of the canvas.
    static constexpr const char* kShowScreenPlay = "ShowScreenPlay";
    static constexpr const char* kShowHeader = "ShowHeader";
    static constexpr const char* kShowScreenEnd = "ShowScreenEnd";
    static constexpr const char* kShowTuto = "ShowTuto";
    static constexpr const char* kShowTutoID = "ShowTutoID";
    // A counter's animation lasts this long (scaled seconds) and pops its text by this much.
    static constexpr float kCounterDuration = 1.f;
    static constexpr float kCounterPop = 0.05f;

    // --- Editor-set (the scene builder wires them) ---
    engine::Transform* CanvasObject = nullptr; // its animator drives the screens; child 0 the safe-area panel
    std::vector<engine::GameObject*> LevelBars;
    int LevelBarType = 0; // header layout variant, 0 to 3
    engine::GameObject* LevelBarObject = nullptr;
    std::vector<engine::GameObject*> Tutos;
    TutoType TypeTuto = TutoType::Disabled;
    engine::GameObject* BlackBars = nullptr;
    engine::GameObject* BlackBarsBottom = nullptr;
    engine::GameObject* LevelBar =
        nullptr; // child 1 current level text, child 3 next, child 4 score (type 2)
    engine::GameObject* Retry = nullptr;
    engine::GameObject* HeaderBG = nullptr;
    engine::GameObject* Coins = nullptr; // child 0 the icon, child 1 the text
    engine::GameObject* SettingsButton = nullptr;
    engine::Image* SoundIcon = nullptr;
    engine::Sprite SoundOff;
    engine::Sprite SoundOn;
    engine::Color AccentColor;
    engine::Color SecondaryColor;
    engine::Color TertiaryColor;
    bool StartScreen = false;
    bool TutoScreen = false;
    bool EndScreen = false;
    engine::GameObject* StartObject = nullptr;
    engine::GameObject* TutoObject = nullptr;
    engine::GameObject* EndObject = nullptr;
    engine::GameObject* SettingsScreen = nullptr;
    engine::GameObject* StartObjectSpawned = nullptr; // optional: without it play starts at once
    engine::GameObject* TutoObjectSpawned = nullptr;  // optional
    engine::GameObject* EndObjectSpawned = nullptr;   // optional: without it the game continues at once
    engine::RectTransform* Interactive = nullptr;
    engine::RectTransform* NonInteractive = nullptr;
    engine::Image* ExitSettingsButton = nullptr;
    engine::Image* SoundBG = nullptr;
    engine::Image* SettingsWindow = nullptr;
    engine::RectTransform* Panel = nullptr; // set at creation
    ScreenRect LastSafeArea{};
    engine::Camera* EffectCamera = nullptr; // optional
    bool ListenToGameStats = true;
    bool DisplayRealLevel = true;

    // --- Properties: setting one starts its counter animation ---
    int Score() const { return _score; }
    void SetScore(int value);
    int Resources() const { return _resources; }
    void SetResources(int value);
    int Level() const { return _level; }
    void SetLevel(int value);
    float Progress() const { return _progress; }
    void SetProgress(float value);
    engine::GameObject* ScoreObject() const { return _scoreObject; }
    void SetScoreObject(engine::GameObject* object) { _scoreObject = object; }
    bool IsSoundOn() const { return _isSoundOn; }

    // --- Engine calls ---
    void Awake() override;
    void Update() override { Refresh(); }

    // --- CanvasScreens (the framework UI manager) ---
    // Score and level from the statistics, coins from the saved hard currency.
    void Reset() override;
    void ShowScreenPlay(bool show) override;
    // Start screen off, the tutorial screen when one is configured, header on.
    void ClickPlay() override;
    bool ShowScreenEnd(bool show, bool success) override;
    void ClickContinue() override;

    // --- Statistic listeners (old value, new value) ---
    void ChangedLevel(float oldValue, float newValue);
    void ChangedScore(float oldValue, float newValue);
    void ChangedCurrency(float oldValue, float newValue);
    void ChangedProgress(float oldValue, float newValue);

    void ShowHeader(bool show);
    void ShowTuto(bool show);
    void HideTuto() { ShowTuto(false); }
    // The settings screen pauses the game while it is open.
    void ShowSettings();
    void HideSettings();
    // Sound effects on or off: the icon and the saved effects volume follow.
    void ClickSound();
    // Ends of the canvas's hide animations.
    void AnimEventHidePlay();
    void AnimEventHideEnd();
    void AnimEventHideTuto();

    // The device's safe area: what SetDeviceSafeArea reported, otherwise the screen's
    // (engine::Screen::SafeArea: the whole screen unless insets or a notch are set).
    ScreenRect GetSafeArea() const;
    // What the platform layer (or a test) reports; nullopt goes back to the whole screen.
    static void SetDeviceSafeArea(std::optional<ScreenRect> area);
    // Applies the safe area when it changed since the last applied one.
    void Refresh();
    void ApplySafeArea(const ScreenRect& r);

    // --- Staged routines ---
    // One counter: over kCounterDuration the text shows SmoothStep steps from `from` to `to` with no
    // decimals and pops by the shared shake curve; the coin icon turns three times for Resources.
    engine::Routine UpdateText(engine::Text* text, float from, float to, UpdateType type);
    // The fill of the progress image, with the same timing.
    engine::Routine UpdateImage(engine::Image* image, float from, float to);
    // Waits for the framework, then follows the statistics and reads the saved sound setting.
    engine::Routine WaitAndInit();

private:
    engine::Text* FindText(engine::GameObject* parent, int childIndex) const;
    void RefreshSoundIcon();

    int _score = 0;
    engine::RoutineHandle _scoreRoutine;
    engine::Text* _scoreText = nullptr;
    int _resources = 0;
    engine::RoutineHandle _resourceRoutine;
    engine::Text* _resourceText = nullptr;
    engine::RectTransform* _resourceImage = nullptr;
    int _level = 0;
    int _nextLevel = 0;
    engine::RoutineHandle _levelRoutine;
    engine::Text* _levelCurrentText = nullptr;
    engine::Text* _levelNextText = nullptr;
    float _progress = 0.f;
    engine::RoutineHandle _progressRoutine;

public:
    engine::Image* _progressFill = nullptr; // editor-set

private:
    engine::GameObject* _scoreObject = nullptr;
    engine::Animator* _animator = nullptr;
    bool _isSoundOn = true;
};
