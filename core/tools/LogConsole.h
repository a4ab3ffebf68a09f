#pragma once
// The in-game log console of the admin screen: it keeps the last lines of the engine's log (any
// thread may log; lines wait under a lock until the console's late update takes them), shows them
// in its text lines while its tab is shown, and counts the warnings and errors that came since its
// badge was last reset (the floating admin button shows the count).
//
// Lines are kept in slots reserved once, so logging in a race frame allocates nothing (a line longer
// than a slot is cut).

#include "engine/base/Log.h"
#include "engine/object/Component.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Text;
} // namespace engine

class LogConsole : public engine::Component {
public:
    static constexpr size_t kKeptLines = 200;
    static constexpr size_t kLineBytes = 160;

    std::vector<engine::Text*> lines; // shown top to bottom, the newest at the bottom
    engine::GameObject* badge = nullptr; // the counter badge (hidden at 0)
    engine::Text* badgeText = nullptr;

    void Init();     // starts listening to the log
    void DoLateUpdate(); // takes the waiting lines, refreshes the badge and, when shown, the lines
    void InitBadge() { ResetBadge(); }
    void ResetBadge();
    // Scrolls the shown lines back (positive) or forward, in lines.
    void Scroll(int lines);

    int NewProblems() const { return _newProblems; }
    size_t LineCount() const { return _count; }
    // Line i, 0 the oldest kept.
    std::string Line(size_t i) const;
    ~LogConsole() override;

private:
    struct Slot {
        engine::LogLevel level = engine::LogLevel::Info;
        std::string text;
    };
    class Sink;

    void Refresh();

    std::shared_ptr<Sink> _sink;
    std::array<Slot, kKeptLines> _slots;
    size_t _first = 0; // oldest slot
    size_t _count = 0;
    int _newProblems = 0;
    int _shownProblems = -1;
    int _scroll = 0;
    bool _dirty = true;
};
