#pragma once
// The developer's control panel inside the running game (outside release builds). A floating
// button (AdminPopup), dragged anywhere and snapping to the nearest screen edge, or four taps in
// the screen's bottom corners open the window. Its five tabs: information (build version, release
// flag, win / fail / finish, level override, time scale, the frame-rate and memory read-outs and the
// visibility switches), the in-game log console, the game's own tab, the tweakable panel and one
// override row per statistic. While the window is open, touches on it do not reach the game (the
// input manager leaves its area out of the playable area).
//
// The window is built by code (AdminScreenBuilder.h), which wires the references below.

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/routine/Routine.h"

#include <string>
#include <vector>

class AdminPopup;
class CoreData;
class CoreGameManager;
class LogConsole;
class MenuStats;
class ToggleButton;
enum class EnumGamestatTypeStd : int;
namespace engine {
class Button;
class CanvasGroup;
class Image;
class InputField;
class RectTransform;
class Text;
} // namespace engine

class AdminScreenManager : public engine::Component {
public:
    enum class TabType { AdminTab = 0, LogsTab = 1, CustomTab = 2, TweakableTab = 3, GameStatsTab = 4 };

    // --- Editor-set references ---
    engine::GameObject* _fpsText = nullptr;
    engine::GameObject* _memoryText = nullptr;
    engine::Text* _debugText = nullptr; // shows the time scale while it is not 1
    engine::CanvasGroup* _adminWindowCanvasGroup = nullptr;
    AdminPopup* _popupManager = nullptr;
    engine::GameObject* _logTab = nullptr;
    engine::GameObject* _infoTab = nullptr;
    engine::GameObject* _customTab = nullptr;
    engine::GameObject* _gameStatsTab = nullptr;
    engine::GameObject* _tweakableTab = nullptr;
    engine::Image* _logButton = nullptr;
    engine::Image* _tweakableButton = nullptr;
    engine::Image* _infoButton = nullptr;
    engine::Image* _customButton = nullptr;
    engine::Image* _gameStatsButton = nullptr;
    engine::Color _selectedTabColor{0.35f, 0.50f, 0.95f, 1.f};
    engine::Color _unselectedTabColor{0.20f, 0.22f, 0.32f, 1.f};
    ToggleButton* _fpsToggle = nullptr;
    ToggleButton* _memoryToggle = nullptr;
    ToggleButton* _shortcutToggle = nullptr;
    ToggleButton* _adminScreenVisibilityButtonToggle = nullptr;
    engine::Text* _buildVersion = nullptr;
    engine::Text* _isReleaseText = nullptr;
    LogConsole* _logConsole = nullptr;
    engine::Template _gameStatOverridePrefab; // a button with a label and an input field
    engine::GameObject* _ScrollViewContent = nullptr;
    MenuStats* _menuStats = nullptr; // the statistics menu, opened over the window

    // --- Settings and state ---
    CoreData* coreData = nullptr;
    bool _allowPanelDisplay = true;
    bool _showAdminButton = true;
    bool _enableShortcut = false;
    float _maxTimeBetweenShortcutTaps = 1.5f;
    std::vector<engine::Vector2> _shortcutTapPositions{{0.1f, 0.1f}, {0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.1f}};
    float _lastTapTime = 0.f;
    bool _firstShortcutTap = true;
    int _shortcutTapIndex = 0;
    bool _fpsOn = false;
    bool _memoryOn = false;
    bool IsPanelOpen = false;
    TabType _currentTab = TabType::AdminTab;

    void Init(CoreGameManager* coreGameManager);
    void ShowPopup();
    void ShowAdminWindow();
    void ShowInfoTab() { ShowTab(TabType::AdminTab); }
    void ShowLogTab() { ShowTab(TabType::LogsTab); }
    void ShowCustomTab() { ShowTab(TabType::CustomTab); }
    void ShowTweakableTab() { ShowTab(TabType::TweakableTab); }
    void ShowGameStatsTab() { ShowTab(TabType::GameStatsTab); }
    void ShowTab(TabType tab);
    void ToggleFps();
    void ToggleMemory();
    void ToggleShortcut();
    void ToggleAdminButtonVisibility();
    void OnWinButtonClicked();
    void FinishLevel();
    void OnFailButtonClicked();
    // The field's text as an integer becomes the persistent Level, then a new game starts. Text
    // that is not an integer is refused (logged) and nothing changes; false then.
    bool OverrideLevel(engine::InputField& field);
    // Unreadable text counts as 0; Level also starts a new game.
    void OverrideGameStatValueLevel(engine::InputField& field, EnumGamestatTypeStd stat);
    // Unreadable text counts as 0 (a scale of 0 freezes the game).
    void SetTimeScale(engine::InputField& field);
    static bool CloseEnough(engine::Vector2 point, engine::Vector2 target);
    // Opens the statistics menu over the window, with fresh values.
    void ShowStatsMenu();

    // The override rows made by Init, in statistic order (for tests and tools).
    const std::vector<engine::GameObject*>& GameStatRows() const { return _gameStatRows; }
    CoreGameManager* Game() const { return _coreGame; }

    void Update() override;
    void LateUpdate() override;

private:
    void RestartShortcut();
    void UpdateShortcut();
    void RefreshToggles();
    void RefreshMemoryText();

    CoreGameManager* _coreGame = nullptr;
    std::vector<engine::GameObject*> _gameStatRows;
    float _memoryRefreshIn = 0.f;
    float _shownTimeScale = 1.f;
};

// The floating admin button: a click opens the window; dragged, it follows the pointer and, let
// go, glides in a quarter second of real time to the nearest screen edge.
class AdminPopup : public engine::Component {
public:
    engine::RectTransform* _popupTransform = nullptr;
    engine::Vector2 _halfSize{0.f}; // screen pixels
    engine::Image* _backgroundImage = nullptr;
    engine::CanvasGroup* _canvasGroup = nullptr;
    AdminScreenManager* _adminManager = nullptr;
    LogConsole* _logPopup = nullptr; // the console's counter badge
    bool _isPopupBeingDragged = false;
    engine::RoutineHandle _moveToPosRoutine;
    // Pointer travel (screen pixels) that turns a press into a drag.
    float dragThreshold = 12.f;

    void Init();
    void Show();
    void Hide();
    void OnViewportDimensionsChanged();
    void OnPointerClick();
    void OnBeginDrag();
    void OnDrag(engine::Vector2 pointer);
    void OnEndDrag();

    // The button's centre in screen pixels, and placing it there.
    engine::Vector2 ScreenPosition() const;
    void SetScreenPosition(engine::Vector2 p);
    // Where a release at p on a W x H screen snaps to.
    static engine::Vector2 SnapTarget(engine::Vector2 p, engine::Vector2 halfSize, float width, float height);

    // Pointer handling: press on the button, drag past the threshold, release.
    void Update() override;

private:
    engine::Routine MoveToPosRoutine(engine::Vector2 target);
    float CanvasScale() const;
    bool _pressedOnMe = false;
    engine::Vector2 _pressAt{0.f};
    int _lastScreenWidth = 0;
    int _lastScreenHeight = 0;
};
