/*
 * Assembles the admin overlay in code: canvas, debug read-outs, floating button, and a window with
 * five tabs. BuildAdminScreen adds the manager and log console to the given object first, because
 * every later step either stores a pointer in them or subscribes a click that calls them. The tab
 * helpers then fill the panels, and the UI, tweakable and input managers receive pointers to the
 * parts they work with. Only layout and wiring happen here; what a click does is left to the
 * component it calls. Extra game buttons can be appended to the custom tab once the screen is
 * built.
 */
#include "core/tools/AdminScreenBuilder.h"

#include "core/things/InputManager.h"
#include "core/tools/AdminScreenManager.h"
#include "core/tools/DevUi.h"
#include "core/tools/LogConsole.h"
#include "core/tools/ScrollList.h"
#include "core/tools/TweakableManager.h"
#include "core/ui/CoreUIManager.h"
#include "core/ui/StatWidgets.h"
#include "core/ui/ToggleButton.h"

#include "telemetry/FPSCounter.h"

#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiInput.h"

using engine::GameObject;
using engine::Vector2;
using namespace devui;

namespace {

constexpr float kWidth = 1000.f; // the window's inner width
constexpr Vector2 kTop{0.5f, 1.f};
constexpr Vector2 kTopLeft{0.f, 1.f};

// A labelled switch of the information tab.
ToggleButton& SwitchRow(GameObject& tab, float y, const char* caption, std::function<void()> onToggle) {
    GameObject& row = Box(tab, std::string("Switch") + caption, kTop, {0.f, y}, {kWidth - 40.f, 80.f});
    Label(row, "Caption", {0.f, 0.5f}, {10.f, 0.f}, {600.f, 70.f}, caption, 34.f, colors::kText, true);
    ToggleButton& toggle = Toggle(row, "Toggle", {1.f, 0.5f}, {-10.f, 0.f}, {200.f, 70.f});
    toggle.GetGameObject().GetComponent<engine::Button>()->onClick.Subscribe(std::move(onToggle));
    return toggle;
}

// Handlers capture the manager by reference, so it must live as long as these buttons can be
// clicked. Nothing is shown in the two labels at the top until someone fills them through the
// stored pointers.
void BuildInfoTab(AdminScreenManager& admin, GameObject& tab) {
    admin._buildVersion = &Label(tab, "BuildVersion", kTopLeft, {30.f, -20.f}, {460.f, 60.f}, "", 34.f,
                                 colors::kText, true);
    admin._isReleaseText = &Label(tab, "IsRelease", kTopLeft, {520.f, -20.f}, {460.f, 60.f}, "", 34.f,
                                  colors::kText, true);
    TextButton(tab, "Win", kTopLeft, {30.f, -100.f}, {300.f, 90.f}, "WIN", colors::kGood)
        .onClick.Subscribe([&admin] { admin.OnWinButtonClicked(); });
    TextButton(tab, "Fail", kTopLeft, {350.f, -100.f}, {300.f, 90.f}, "FAIL", colors::kBad)
        .onClick.Subscribe([&admin] { admin.OnFailButtonClicked(); });
    TextButton(tab, "Finish", kTopLeft, {670.f, -100.f}, {300.f, 90.f}, "FINISH")
        .onClick.Subscribe([&admin] { admin.FinishLevel(); });

    // The handler receives the field itself, not its text, so whatever is typed by the time of the
    // click counts. The captured name is a reference to the component, so it stays usable after
    // this function returns.
    engine::InputField& level = Field(tab, "LevelField", kTopLeft, {30.f, -215.f}, {420.f, 80.f}, "level");
    TextButton(tab, "OverrideLevel", kTopLeft, {470.f, -215.f}, {500.f, 80.f}, "Override level")
        .onClick.Subscribe([&admin, &level] { admin.OverrideLevel(level); });
    engine::InputField& scale = Field(tab, "TimeScaleField", kTopLeft, {30.f, -315.f}, {420.f, 80.f}, "time scale");
    TextButton(tab, "SetTimeScale", kTopLeft, {470.f, -315.f}, {500.f, 80.f}, "Set time scale")
        .onClick.Subscribe([&admin, &scale] { admin.SetTimeScale(scale); });

    admin._fpsToggle = &SwitchRow(tab, -420.f, "Frame rate", [&admin] { admin.ToggleFps(); });
    admin._memoryToggle = &SwitchRow(tab, -510.f, "Memory", [&admin] { admin.ToggleMemory(); });
    admin._shortcutToggle = &SwitchRow(tab, -600.f, "Corner taps shortcut", [&admin] { admin.ToggleShortcut(); });
    admin._adminScreenVisibilityButtonToggle =
        &SwitchRow(tab, -690.f, "Admin button", [&admin] { admin.ToggleAdminButtonVisibility(); });
    TextButton(tab, "StatsMenu", kTopLeft, {30.f, -800.f}, {940.f, 90.f}, "Statistics menu")
        .onClick.Subscribe([&admin] { admin.ShowStatsMenu(); });
}

void BuildLogTab(LogConsole& console, GameObject& tab) {
    constexpr int kLines = 26;
    for (int i = 0; i < kLines; ++i) {
        console.lines.push_back(&Label(tab, "Line" + std::to_string(i), kTopLeft,
                                       {20.f, -16.f - 52.f * static_cast<float>(i)}, {kWidth - 140.f, 50.f}, "",
                                       26.f, colors::kText, true));
    }
    TextButton(tab, "Back", {1.f, 1.f}, {-16.f, -16.f}, {96.f, 96.f}, "^")
        .onClick.Subscribe([&console] { console.Scroll(10); });
    TextButton(tab, "Forward", {1.f, 0.f}, {-16.f, 16.f}, {96.f, 96.f}, "v")
        .onClick.Subscribe([&console] { console.Scroll(-10); });
}

// Gives back a function that makes a fresh row under the given parent at each call. It captures
// nothing, so it can be kept and called long after the build. No click handler is attached here;
// whoever makes a row must find its children, named "Value" and "Override", and connect them.
engine::Template GameStatRowTemplate() {
    return [](engine::Scene& scene, engine::Transform* parent) -> GameObject& {
        GameObject& row = scene.CreateGameObject("GameStatOverride", parent);
        auto& rect = row.AddComponent<engine::RectTransform>();
        rect.sizeDelta = {kWidth - 40.f, 90.f};
        Picture(row, colors::kRow);
        Field(row, "Value", {0.f, 0.5f}, {10.f, 0.f}, {380.f, 74.f}, "value");
        TextButton(row, "Override", {1.f, 0.5f}, {-10.f, 0.f}, {550.f, 74.f}, "Override");
        return row;
    };
}

ScrollList& ScrollArea(GameObject& tab, const char* name) {
    GameObject& area = Fill(tab, name, 10.f);
    return area.AddComponent<ScrollList>();
}

} // namespace

// Needs BuildAdminScreen to have run on this manager, as the tab pointer is dereferenced without a
// check.
GameObject& AdminCustomTab(AdminScreenManager& admin) { return *admin._customTab; }

// Places the button in the next free cell of a two-column grid, taking the cell number from the
// tab's current child count. With five children already there, k = 5 gives column 1 and row 2,
// hence x = 30 + 490 = 520 and y = -20 - 220 = -240. Anything else parented to the tab also uses
// up a cell, and removing a child can make a later button land on an occupied one.
engine::Button& AddAdminCustomButton(AdminScreenManager& admin, const char* caption, std::function<void()> onClick) {
    GameObject& tab = AdminCustomTab(admin);
    const auto k = static_cast<float>(tab.GetTransform().Children().size());
    const float column = static_cast<float>(static_cast<int>(k) % 2);
    const float rowIndex = static_cast<float>(static_cast<int>(k) / 2);
    engine::Button& button = TextButton(tab, caption, kTopLeft, {30.f + column * 490.f, -20.f - rowIndex * 110.f},
                                        {460.f, 90.f}, caption);
    button.onClick.Subscribe(std::move(onClick));
    return button;
}

// Expects an object that does not carry these components yet. The returned parts are plain
// pointers into the built hierarchy and own nothing; the three managers keep such pointers too. A
// second call would replace their single pointers but add another entry to the input manager's
// list of rectangles.
AdminScreenParts BuildAdminScreen(GameObject& object, CoreUIManager& ui, TweakableManager& tweakables,
                                  InputManager& input) {
    AdminScreenParts parts;
    auto& canvas = object.AddComponent<engine::Canvas>();
    canvas.sortingOrder = 500;
    canvas.referenceResolution = {1080.f, 1920.f};
    auto& admin = object.AddComponent<AdminScreenManager>();
    parts.manager = &admin;
    ui.AdminPanel = &admin;
    auto& console = object.AddComponent<LogConsole>();
    admin._logConsole = &console;

    // The debug read-outs, top left.
    engine::Text& fps = Label(object, "txtFPS", kTopLeft, {20.f, -150.f}, {160.f, 60.f}, "00", 44.f,
                              colors::kText, true);
    fps.effect = engine::TextEffect::Outline;
    auto& counter = fps.GetGameObject().AddComponent<telemetry::FPSCounter>();
    counter.txt = &fps;
    // Red at 0, yellow at 0.5 and green at 1; the counter decides which frame rate falls where on
    // that scale.
    counter.gradientFramerate.keys = {{0.f, {1.f, 0.2f, 0.2f, 1.f}}, {0.5f, {1.f, 0.85f, 0.2f, 1.f}},
                                      {1.f, {0.3f, 1.f, 0.4f, 1.f}}};
    engine::Text& memory = Label(object, "txtMemory", kTopLeft, {20.f, -210.f}, {360.f, 50.f}, "", 32.f,
                                 colors::kText, true);
    memory.effect = engine::TextEffect::Outline;
    engine::Text& debug = Label(object, "txtDebug", kTopLeft, {20.f, -260.f}, {600.f, 50.f}, "", 30.f,
                                colors::kWarning, true);
    debug.effect = engine::TextEffect::Outline;
    // The admin manager gets the whole objects of these two read-outs, while the UI manager gets
    // their text components, so both act on the same labels.
    admin._fpsText = &fps.GetGameObject();
    admin._memoryText = &memory.GetGameObject();
    ui.txtFPS = &fps;
    ui.txtMemory = &memory;
    ui.txtDebug = &debug;
    admin._debugText = &debug;

    // The floating button, anchored at the bottom left (its position is in canvas units there).
    GameObject& popupObject = Box(object, "AdminPopup", {0.f, 0.f}, {70.f, 560.f}, {120.f, 120.f});
    auto& popupRect = *popupObject.GetComponent<engine::RectTransform>();
    // With the pivot in the middle, the position {70, 560} names the button's centre: at 120 units
    // a side it covers 10 to 130 across and 500 to 620 up from the corner.
    popupRect.pivot = {0.5f, 0.5f};
    auto& popup = popupObject.AddComponent<AdminPopup>();
    popup._popupTransform = &popupRect;
    popup._backgroundImage = &Picture(popupObject, {0.10f, 0.12f, 0.20f, 0.85f}, "Circle");
    popup._canvasGroup = &popupObject.AddComponent<engine::CanvasGroup>();
    popup._adminManager = &admin;
    popup._logPopup = &console;
    Picture(Box(popupObject, "Icon", {0.5f, 0.5f}, {0.f, 8.f}, {64.f, 64.f}), colors::kText, "Gear");
    Label(popupObject, "Caption", {0.5f, 0.f}, {0.f, 6.f}, {110.f, 34.f}, "ADMIN", 24.f);
    GameObject& badge = Box(popupObject, "LogBadge", {1.f, 1.f}, {6.f, 6.f}, {56.f, 56.f});
    Picture(badge, colors::kBad, "Circle");
    console.badge = &badge;
    console.badgeText = &Label(badge, "Count", {0.5f, 0.5f}, {0.f, 0.f}, {50.f, 50.f}, "", 28.f);
    // Switched off only after its picture and count label exist; the console holds both pointers,
    // so it can still reach the badge while it is inactive.
    badge.SetActive(false);
    admin._popupManager = &popup;
    input.allUIRect.push_back(&popupRect);

    // The window.
    GameObject& window = Fill(object, "AdminWindow", 20.f);
    parts.window = &window;
    Picture(window, colors::kWindow);
    admin._adminWindowCanvasGroup = &window.AddComponent<engine::CanvasGroup>();
    input.AdminPanelRect = window.GetComponent<engine::RectTransform>();
    Label(window, "Title", kTopLeft, {30.f, -20.f}, {600.f, 90.f}, "ADMIN", 60.f, colors::kText, true);
    parts.closeButton = &TextButton(window, "Close", {1.f, 1.f}, {-20.f, -20.f}, {100.f, 100.f}, "X", colors::kBad, 48.f);
    parts.closeButton->onClick.Subscribe([&admin] { admin.ShowPopup(); });

    // The order here is shared by the tab types, the images assigned after the loop and
    // parts.tabButtons. Index 3, for example, is "Tweaks", opens TweakableTab and supplies
    // _tweakableButton. Moving or adding a tab means changing all of them together, along with the
    // count of 5.
    const char* tabNames[] = {"Info", "Logs", "Game", "Tweaks", "Stats"};
    const AdminScreenManager::TabType tabTypes[] = {
        AdminScreenManager::TabType::AdminTab, AdminScreenManager::TabType::LogsTab,
        AdminScreenManager::TabType::CustomTab, AdminScreenManager::TabType::TweakableTab,
        AdminScreenManager::TabType::GameStatsTab};
    engine::Image* tabImages[5] = {};
    for (int i = 0; i < 5; ++i) {
        // Tabs are 196 wide at a step of 204, so the last starts at 20 + 816 = 836 and ends at
        // 1032. All start in the unselected colour, as no tab is chosen during the build.
        engine::Button& b = TextButton(window, std::string("Tab") + tabNames[i], kTopLeft,
                                       {20.f + 204.f * static_cast<float>(i), -130.f}, {196.f, 90.f}, tabNames[i],
                                       admin._unselectedTabColor, 34.f);
        // A copy for the handler, which runs long after the loop's variables are gone.
        const AdminScreenManager::TabType type = tabTypes[i];
        b.onClick.Subscribe([&admin, type] { admin.ShowTab(type); });
        tabImages[i] = b.GetGameObject().GetComponent<engine::Image>();
        parts.tabButtons[i] = &b;
    }
    admin._infoButton = tabImages[0];
    admin._logButton = tabImages[1];
    admin._customButton = tabImages[2];
    admin._tweakableButton = tabImages[3];
    admin._gameStatsButton = tabImages[4];

    // All five panels occupy the same rectangle and none is switched off here, so showing one at a
    // time is up to the manager.
    const auto panel = [&](const char* name) -> GameObject& {
        GameObject& p = Box(window, name, {0.5f, 0.f}, {0.f, 20.f}, {kWidth, 1600.f});
        Picture(p, colors::kPanel);
        return p;
    };
    admin._infoTab = &panel("InfoTab");
    BuildInfoTab(admin, *admin._infoTab);
    admin._logTab = &panel("LogTab");
    BuildLogTab(console, *admin._logTab);
    // Left without content; AddAdminCustomButton fills it later.
    admin._customTab = &panel("CustomTab");
    admin._tweakableTab = &panel("TweakableTab");
    ScrollList& tweakList = ScrollArea(*admin._tweakableTab, "Rows");
    // Only the container and the row template are handed over; no tweakable row is made at this
    // point. The statistics list below follows the same pattern.
    tweakables.UIContainer = &tweakList.GetGameObject();
    tweakables.UIPrefab = TweakableRowTemplate();
    admin._gameStatsTab = &panel("GameStatsTab");
    ScrollList& statList = ScrollArea(*admin._gameStatsTab, "Rows");
    admin._ScrollViewContent = &statList.GetGameObject();
    admin._gameStatOverridePrefab = GameStatRowTemplate();
    admin._menuStats = &BuildMenuStats(window);
    return parts;
}
