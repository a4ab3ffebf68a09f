#pragma once
// Code that assembles the admin screen (AdminScreenManager.h) on a canvas of its own above the
// game's screens: the debug read-outs (frame rate, memory, debug line), the floating admin button
// with the log badge, and the window with its five tabs. It wires the tweakable panel into the
// tweakable tab and the window's area into the input manager, so that touches on the open window
// never reach the game.

#include <functional>

class AdminScreenManager;
class CoreUIManager;
class InputManager;
class TweakableManager;
namespace engine {
class GameObject;
class Scene;
class Button;
} // namespace engine

struct AdminScreenParts {
    AdminScreenManager* manager = nullptr;
    engine::GameObject* window = nullptr;
    engine::Button* closeButton = nullptr;
    // The tab buttons, by AdminScreenManager::TabType.
    engine::Button* tabButtons[5] = {};
};

// The window's tab for the game's own tools; a game adds its buttons here.
engine::GameObject& AdminCustomTab(AdminScreenManager& admin);
// Adds a button to the custom tab's list, as the k-th of its rows (two buttons a row).
engine::Button& AddAdminCustomButton(AdminScreenManager& admin, const char* caption, std::function<void()> onClick);

AdminScreenParts BuildAdminScreen(engine::GameObject& object, CoreUIManager& ui, TweakableManager& tweakables,
                                  InputManager& input);
