/*
 * Runs coroutines out of one table of slots, each holding a frame, its owner and what it waits
 * for. StartInSlot puts a frame into a slot and resumes it; during that step an awaitable records
 * the next wait through SetWait, and ResumeAll later resumes the slots whose wait is over. An
 * awaited routine is linked to its parent's slot instead, and Finish hands control back up. A step
 * can grow the table, so a reference to a slot must not be kept across one.
 */
#include "engine/routine/Routine.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/ObjectWorld.h"

#include <exception>
#include <vector>

namespace engine {

namespace {

// A slot is reused after its routine ends. The generation survives reuse and goes up at each
// release, so a handle {3, 1} no longer matches once slot 3 has moved on to generation 2.
struct Slot {
    Routine::Handle coroutine;
    Component* owner = nullptr;
    uint32_t generation = 1;
    WaitKind kind = WaitKind::None;
    int64_t waitFrame = 0; // frame in which the wait began; a wait never ends in that frame
    double until = 0.0;
    bool (*predicate)(void*) = nullptr;
    void* context = nullptr;
    uint32_t parent = 0; // slot awaiting this one, 0 for none
    uint32_t child = 0;  // slot this one awaits
    bool alive = false;
    bool running = false; // executing right now (possibly lower in the call stack)
    bool stopRequested = false;
};

struct Scheduler {
    std::vector<Slot> slots{Slot{}}; // slot 0 is never used
    std::vector<uint32_t> free;
    size_t running = 0;
    bool hookInstalled = false;
};

Scheduler& S() {
    static Scheduler scheduler;
    return scheduler;
}

void Finish(uint32_t index, bool resumeParent);

// Runs one step, up to the next suspension or the end. The kind is cleared first because the step
// itself sets the new wait.
void Resume(uint32_t index) {
    Scheduler& s = S();
    s.slots[index].running = true;
    s.slots[index].kind = WaitKind::None;
    Routine::Handle h = s.slots[index].coroutine;
    h.resume();
    // The step may have started routines and grown the table: index again.
    Slot& slot = s.slots[index];
    slot.running = false;
    if (h.done() || slot.stopRequested) {
        // A step that was asked to stop ends the routine even if it merely suspended; a parent
        // still waiting then goes on a frame later, not at once.
        Finish(index, !slot.stopRequested);
    }
}

// The slot goes on the free list after its frame is destroyed and its generation raised, so old
// handles are stale before the slot can be taken again.
void Release(uint32_t index) {
    Scheduler& s = S();
    Slot& slot = s.slots[index];
    slot.coroutine.destroy();
    slot.coroutine = {};
    slot.alive = false;
    slot.owner = nullptr;
    ++slot.generation;
    s.free.push_back(index);
    --s.running;
}

// Ends the routine in `index`. A finished child resumes its waiting parent at once.
void Finish(uint32_t index, bool resumeParent) {
    Scheduler& s = S();
    const uint32_t parent = s.slots[index].parent;
    Release(index);
    if (parent == 0 || !s.slots[parent].alive) {
        return;
    }
    Slot& p = s.slots[parent];
    if (p.kind != WaitKind::Child || p.child != index) {
        return; // the parent's await_suspend has not returned yet: it sees the child done
    }
    p.child = 0;
    if (resumeParent && !p.running && !p.stopRequested) {
        Resume(parent);
    } else {
        // The parent must not be resumed here, so it waits one frame: with a child stopped in
        // frame 7, it goes on in frame 8.
        p.kind = WaitKind::NextFrame;
        p.waitFrame = Time::FrameCount();
    }
}

// Stops the awaited chain from the deepest child up. Each child is unlinked from its parent first,
// so that its Finish does not touch a routine that is itself being stopped.
void Stop(uint32_t index) {
    Scheduler& s = S();
    Slot& slot = s.slots[index];
    if (!slot.alive) {
        return;
    }
    if (slot.kind == WaitKind::Child && slot.child != 0) {
        const uint32_t child = slot.child;
        s.slots[child].parent = 0;
        Stop(child);
    }
    // Destroying a coroutine frame while it executes is undefined, so a running routine is marked
    // and Resume finishes it.
    if (s.slots[index].running) {
        s.slots[index].stopRequested = true; // ends when its current step returns
        return;
    }
    Finish(index, false);
}

void OnComponentStopped(Component& c) { StopAllRoutines(c); }

uint32_t StartInSlot(Component& owner, Routine::Handle h, uint32_t parent) {
    Scheduler& s = S();
    if (!s.hookInstalled) {
        ObjectWorld::Instance().SetComponentStoppedHook(&OnComponentStopped);
        s.hookInstalled = true;
    }
    uint32_t index;
    if (!s.free.empty()) {
        index = s.free.back();
        s.free.pop_back();
    } else {
        index = static_cast<uint32_t>(s.slots.size());
        s.slots.emplace_back();
    }
    Slot& slot = s.slots[index];
    const uint32_t generation = slot.generation;
    slot = Slot{};
    slot.generation = generation;
    slot.coroutine = h;
    slot.owner = &owner;
    slot.parent = parent;
    slot.alive = true;
    h.promise().slot = index;
    ++s.running;
    Resume(index);
    return index;
}

} // namespace

// Rethrows to learn the type, then logs and swallows the exception. The coroutine goes on to its
// final suspend point, so it counts as finished and a waiting parent continues as usual.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("[Routine] a routine ended with an exception: ") + e.what());
    } catch (...) {
        Log::Error("[Routine] a routine ended with an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (_handle) {
            _handle.destroy();
        }
        _handle = std::exchange(other._handle, {});
    }
    return *this;
}

Routine::~Routine() {
    if (_handle) {
        _handle.destroy(); // never started
    }
}

// While the child's first step runs, this routine's kind is still None, so a child that ends at
// once resumes nobody, and returning false lets the caller continue. The parent check covers a
// slot that was freed and taken by another routine during that step.
bool Routine::await_suspend(Handle parent) {
    Scheduler& s = S();
    const uint32_t parentSlot = parent.promise().slot;
    Component* owner = s.slots[parentSlot].owner;
    const uint32_t child = StartInSlot(*owner, Release(), parentSlot);
    Slot& c = s.slots[child];
    if (!c.alive || c.parent != parentSlot) {
        return false; // finished in its first step: go on at once
    }
    Slot& p = s.slots[parentSlot];
    p.kind = WaitKind::Child;
    p.child = child;
    return true;
}

bool RoutineHandle::IsRunning() const {
    const Scheduler& s = S();
    return index != 0 && index < s.slots.size() && s.slots[index].alive && s.slots[index].generation == generation;
}

RoutineHandle StartRoutine(Component& owner, Routine routine) {
    if (!routine.IsValid()) {
        return {};
    }
    if (owner.IsDestroyed() || !owner.GetGameObject().ActiveInHierarchy()) {
        Log::Error("[Routine] cannot start a routine on " + owner.Name() + ": its object is inactive");
        return {};
    }
    const uint32_t index = StartInSlot(owner, routine.Release(), 0);
    const Slot& slot = S().slots[index];
    return slot.alive ? RoutineHandle{index, slot.generation} : RoutineHandle{};
}

void StopRoutine(RoutineHandle handle) {
    if (handle.IsRunning()) {
        Stop(handle.index);
    }
}

void StopAllRoutines(Component& owner) {
    Scheduler& s = S();
    for (uint32_t i = 1; i < s.slots.size(); ++i) {
        if (s.slots[i].alive && s.slots[i].owner == &owner) {
            Stop(i);
        }
    }
}

void detail::SetWait(uint32_t slot, WaitKind kind, double until, bool (*predicate)(void*), void* context) {
    Slot& s = S().slots[slot];
    s.kind = kind;
    // Recording the frame makes even a wait of 0 seconds last until the next one.
    s.waitFrame = Time::FrameCount();
    s.until = until;
    s.predicate = predicate;
    s.context = context;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    detail::SetWait(h.promise().slot, WaitKind::ScaledSeconds, Time::ScaledTime() + seconds, nullptr, nullptr);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    detail::SetWait(h.promise().slot, WaitKind::RealSeconds, Time::RealtimeSinceStartup() + seconds, nullptr,
                    nullptr);
}

void RoutineScheduler::ResumeAll() {
    Scheduler& s = S();
    const int64_t frame = Time::FrameCount();
    const size_t count = s.slots.size(); // routines started while resuming wait for the next frame
    for (uint32_t i = 1; i < count; ++i) {
        Slot& slot = s.slots[i];
        // Skipping waits begun in this frame also covers routines just started in a freed slot
        // further on, which the count alone would let through.
        if (!slot.alive || slot.running || slot.waitFrame >= frame) {
            continue;
        }
        bool due = false;
        switch (slot.kind) {
        case WaitKind::NextFrame:
            due = true;
            break;
        case WaitKind::ScaledSeconds:
            due = Time::ScaledTime() >= slot.until;
            break;
        case WaitKind::RealSeconds:
            due = Time::RealtimeSinceStartup() >= slot.until;
            break;
        case WaitKind::Predicate:
            due = slot.predicate(slot.context);
            break;
        case WaitKind::None:
        case WaitKind::Child:
            break;
        }
        if (due) {
            Resume(i);
        }
    }
}

size_t RoutineScheduler::RunningCount() { return S().running; }

void RoutineScheduler::StopAll() {
    Scheduler& s = S();
    for (uint32_t i = 1; i < s.slots.size(); ++i) {
        if (s.slots[i].alive) {
            // With no parent, Finish just releases the slot, so nothing resumes during the sweep.
            // A step in progress would lose its frame too: call this from outside any routine.
            s.slots[i].parent = 0;
            s.slots[i].running = false;
            Finish(i, false);
        }
    }
}

} // namespace engine
