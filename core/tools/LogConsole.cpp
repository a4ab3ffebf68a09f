/*
 * Moves log lines through two ring buffers: a small one that logging threads fill under a lock,
 * and a larger one that only the console itself uses. The late update empties the first into the
 * second, counts warnings and errors for the badge, and redraws the text rows if they are visible.
 * Init has to be called before any line is collected, and the destructor takes the sink off the
 * log again.
 */
#include "core/tools/LogConsole.h"

#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"

#include <algorithm>

namespace {
constexpr engine::Color kInfo{0.86f, 0.89f, 0.96f, 1.f};
constexpr engine::Color kWarning{1.f, 0.80f, 0.25f, 1.f};
constexpr engine::Color kError{1.f, 0.42f, 0.42f, 1.f};
} // namespace

// Lines logged on any thread wait here until the console's late update, on the main thread.
class LogConsole::Sink final : public engine::LogSink {
public:
    Sink() {
        // Reserving the full line length here lets Write copy its cut text without allocating.
        for (auto& slot : pending) {
            slot.text.reserve(kLineBytes);
        }
    }
    void Write(engine::LogLevel level, std::string_view message) override {
        std::lock_guard lock(mutex);
        // When all 64 slots are taken, this index equals `first`, so the new line overwrites the
        // oldest one and `first` then moves on by one.
        Slot& slot = pending[(first + count) % pending.size()];
        slot.level = level;
        slot.text.assign(message.substr(0, kLineBytes));
        if (count < pending.size()) {
            ++count;
        } else {
            first = (first + 1) % pending.size(); // the oldest waiting line goes
        }
    }
    std::mutex mutex;
    std::array<Slot, 64> pending;
    size_t first = 0;
    size_t count = 0;
};

void LogConsole::Init() {
    // A second call changes nothing, so the sink is registered once.
    if (_sink) {
        return;
    }
    for (auto& slot : _slots) {
        slot.text.reserve(kLineBytes);
    }
    _sink = std::make_shared<Sink>();
    engine::Log::AddSink(_sink);
}

LogConsole::~LogConsole() {
    if (_sink) {
        engine::Log::RemoveSink(_sink);
    }
}

void LogConsole::DoLateUpdate() {
    if (_sink) {
        // Nothing in this block may log on this thread: Write would lock the same mutex, which is
        // not recursive.
        std::lock_guard lock(_sink->mutex);
        for (size_t i = 0; i < _sink->count; ++i) {
            const Slot& in = _sink->pending[(_sink->first + i) % _sink->pending.size()];
            // The kept ring works like the waiting one: with 200 lines and `_first` at 5, the next
            // line lands in slot 5 and `_first` becomes 6.
            Slot& out = _slots[(_first + _count) % kKeptLines];
            out.level = in.level;
            out.text.assign(in.text);
            if (_count < kKeptLines) {
                ++_count;
            } else {
                _first = (_first + 1) % kKeptLines;
            }
            if (in.level != engine::LogLevel::Info) {
                ++_newProblems;
            }
            _dirty = true;
        }
        _sink->first = 0;
        _sink->count = 0;
    }
    // `_shownProblems` starts at -1, so the first pass with a badge differs even at 0 problems and
    // hides it.
    if (_newProblems != _shownProblems && badge != nullptr) {
        _shownProblems = _newProblems;
        badge->SetActive(_newProblems > 0);
        if (badgeText != nullptr && _newProblems > 0) {
            badgeText->text = _newProblems > 99 ? "99+" : std::to_string(_newProblems);
        }
    }
    // While the rows are hidden `_dirty` stays set, so the waiting redraw happens once they are
    // shown. The first row stands for all of them.
    if (_dirty && !lines.empty() && lines.front()->GetGameObject().ActiveInHierarchy()) {
        Refresh();
    }
}

void LogConsole::ResetBadge() {
    _newProblems = 0;
    if (badge != nullptr) {
        badge->SetActive(false);
    }
    _shownProblems = 0;
}

void LogConsole::Scroll(int by) {
    // With 200 lines and 30 rows the scroll ends at 170; with fewer lines than rows it stays at 0.
    const int most = std::max(0, static_cast<int>(_count) - static_cast<int>(lines.size()));
    _scroll = std::clamp(_scroll + by, 0, most);
    _dirty = true;
    Refresh();
}

std::string LogConsole::Line(size_t i) const {
    return i < _count ? _slots[(_first + i) % kKeptLines].text : std::string();
}

void LogConsole::Refresh() {
    _dirty = false;
    const size_t shown = lines.size();
    // The newest line at the bottom, `_scroll` lines back.
    const int last = static_cast<int>(_count) - 1 - _scroll;
    for (size_t row = 0; row < shown; ++row) {
        // With 50 lines, 20 rows and a scroll of 5, `last` is 44 and the rows show 25 to 44. With
        // 3 lines in 5 rows the top two indexes are negative and those rows are blanked.
        const int index = last - static_cast<int>(shown - 1 - row);
        engine::Text* text = lines[row];
        if (index < 0) {
            text->text.clear();
            continue;
        }
        const Slot& slot = _slots[(_first + static_cast<size_t>(index)) % kKeptLines];
        text->text = slot.text;
        text->color = slot.level == engine::LogLevel::Error   ? kError
                      : slot.level == engine::LogLevel::Warning ? kWarning
                                                                 : kInfo;
    }
}
