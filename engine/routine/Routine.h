#pragma once
// Staged routines: C++20 coroutines that run on a component, one step per frame.
//
//   Routine Blink(Light& l) { while (true) { l.Toggle(); co_await WaitForSeconds{0.5f}; } }
//   RoutineHandle h = StartRoutine(*this, Blink(light));
//
// The first step runs inside StartRoutine. After that the scheduler resumes each routine at most
// once per frame, after Update, when its wait is over. Awaitables: NextFrame, WaitForSeconds (scaled
// time: none pass under a time scale of 0), WaitForSecondsRealtime, WaitUntil(predicate), and another
// Routine (started on the same owner and awaited; the caller goes on in the frame it ends).
// Deactivating or destroying the owner stops its routines. Resuming never allocates.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace engine {

class Component;

enum class WaitKind : uint8_t { None, NextFrame, ScaledSeconds, RealSeconds, Predicate, Child };

struct RoutineHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    // Still running (not finished, not stopped).
    bool IsRunning() const;
    bool operator==(const RoutineHandle&) const = default;
};

class Routine {
public:
    struct promise_type {
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // The scheduler destroys finished frames; on finishing, a waiting parent is resumed.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        uint32_t slot = 0; // scheduler slot while running
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool IsValid() const { return static_cast<bool>(_handle); }
    // Hands the frame over (to the scheduler); the Routine is empty afterwards.
    Handle Release() { return std::exchange(_handle, {}); }

    // Awaiting a routine starts it on the awaiting routine's owner and waits until it ends.
    bool await_ready() const noexcept { return !_handle; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    explicit Routine(Handle h) : _handle(h) {}
    Handle _handle;
};

// Starts the routine on `owner`; its first step runs now. Returns an empty handle (and logs) when
// the owner is not active, as a routine cannot run on an inactive object.
RoutineHandle StartRoutine(Component& owner, Routine routine);
// Stops a running routine (and the routine it awaits). A stale or empty handle is ignored.
void StopRoutine(RoutineHandle handle);
void StopAllRoutines(Component& owner);

namespace detail {
// Records what the routine in `slot` waits for; the awaitables call it from await_suspend.
void SetWait(uint32_t slot, WaitKind kind, double until, bool (*predicate)(void*), void* context);
} // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::SetWait(h.promise().slot, WaitKind::NextFrame, 0.0, nullptr, nullptr);
    }
    void await_resume() const noexcept {}
};

struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes in the first frame (after this one) in which the predicate holds.
template <class Predicate>
struct WaitUntil {
    Predicate predicate;
    explicit WaitUntil(Predicate p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::SetWait(
            h.promise().slot, WaitKind::Predicate, 0.0,
            [](void* self) { return static_cast<WaitUntil*>(self)->predicate(); }, this);
    }
    void await_resume() const noexcept {}
};

// The scheduler: the runtime calls ResumeAll once per frame, after Update.
class RoutineScheduler {
public:
    static void ResumeAll();
    static size_t RunningCount();
    // Stops and frees every routine (tests and shutdown).
    static void StopAll();
};

} // namespace engine
