#pragma once
// A list of handlers called in subscription order. Handlers may unsubscribe (themselves or
// others) while the event runs; a handler added during a call runs from the next call on.
// Invoking allocates nothing.

#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for Unsubscribe.
    int Subscribe(Handler handler) {
        // While the event runs, new handlers wait aside so the running list never reallocates.
        (_depth > 0 ? _pending : _handlers).push_back({_nextId, std::move(handler)});
        _dirty = _dirty || _depth > 0;
        return _nextId++;
    }
    void Unsubscribe(int id) {
        for (auto* list : {&_handlers, &_pending}) {
            for (auto& h : *list) {
                if (h.id == id) {
                    h.id = 0;
                    _dirty = true;
                }
            }
        }
        Compact();
    }
    void Clear() {
        for (auto* list : {&_handlers, &_pending}) {
            for (auto& h : *list) {
                h.id = 0;
            }
        }
        _dirty = true;
        Compact();
    }
    void Invoke(Args... args) {
        ++_depth;
        const size_t count = _handlers.size();
        for (size_t i = 0; i < count; ++i) {
            // Entries are only marked (not erased) while running, so the list stays put.
            if (_handlers[i].id != 0) {
                _handlers[i].fn(args...);
            }
        }
        --_depth;
        Compact();
    }
    size_t Count() const {
        size_t n = 0;
        for (const auto* list : {&_handlers, &_pending}) {
            for (const auto& h : *list) {
                n += h.id != 0 ? 1 : 0;
            }
        }
        return n;
    }

private:
    struct Entry {
        int id;
        Handler fn;
    };
    void Compact() {
        if (!_dirty || _depth > 0) {
            return;
        }
        for (Entry& e : _pending) {
            _handlers.push_back(std::move(e));
        }
        _pending.clear();
        std::erase_if(_handlers, [](const Entry& e) { return e.id == 0; });
        _dirty = false;
    }
    std::vector<Entry> _handlers;
    std::vector<Entry> _pending; // subscribed during Invoke
    int _nextId = 1;
    int _depth = 0; // nesting of Invoke; removal waits until it is 0
    bool _dirty = false;
};

} // namespace engine
