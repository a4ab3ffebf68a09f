/*
 * Runs tweens and sequences from a pool of slots that handles address by index and generation.
 * Creation takes a slot from the free list and puts its index in _running; Update advances the
 * top-level entries, and a sequence moves its own children by sweeping its timeline. Ending a
 * tween only marks the slot and makes its handles stale. The slot is recycled by Collect, which
 * waits until no update, kill or complete is on the stack, because callbacks may end or create
 * tweens while references to slots are still in use.
 */
#include "engine/tween/TweenManager.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

// Contents
//   [Slot]       the pooled record of one tween or sequence
//   [Timeline]   positions, loops, eases
//   [Creation]
//   [Update]     advancing top-level tweens; sequences sweep their items
//   [Control]    kill and complete
//   [Handles]    TweenHandle and Sequence members

namespace engine {

// -----------------------------------------------------------------------------------------------
// [Slot]

namespace {

// Ended lies between Live and Free: handles are already refused, but the slot keeps its contents
// until Collect returns it to the free list.
enum class SlotState : uint8_t { Free, Live, Ended };
// Value has its start given by the caller, so Start reads nothing for it. Alpha works through the
// Vector4 accessors but blends a single number.
enum class ValueKind : uint8_t { None, Float, Value, Vector3, Vector4, Alpha, Rotation };

constexpr uint32_t kNone = 0xffffffffu;

} // namespace

// One item on a sequence's timeline: a tween, an interval (no child, no callback) or a callback
// (span 0).
struct SequenceItem {
    float start = 0.f;
    float span = 0.f; // the child's delay plus all its loops
    uint32_t child = kNone;
    std::function<void()> callback;
};

struct TweenSlot {
    uint32_t index = 0;
    // Starts at 1 because 0 marks a default handle, which must never match a slot.
    uint32_t generation = 1; // bumped when the tween ends, so that its handles go stale at once
    SlotState state = SlotState::Free;
    bool isSequence = false;
    bool started = false;
    bool unscaled = false;
    bool hasLink = false;
    bool atEnd = false;      // inside a sequence: at the end of its own timeline (OnComplete fired)
    bool swept = false;      // a sequence has been advanced once (its items at time 0 were reached)
    uint32_t parent = kNone; // the sequence driving this tween
    uint32_t nextFree = kNone;

    float duration = 0.f; // one loop, seconds
    float delay = 0.f;
    // Counts down for top-level tweens only. Inside a sequence the delay is part of the item's
    // span, and GotoChild subtracts `delay` itself.
    float delayLeft = 0.f;
    // Seconds played, loops included. Double so that an endless tween keeps its precision for days.
    double position = 0.0;
    int loops = 1; // -1: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Linear;

    TweenId id;
    const void* target = nullptr;
    ObjectHandle link;

    // Values: floats use x, vectors xyz, colours all four; alpha tweens keep theirs in x.
    ValueKind kind = ValueKind::None;
    Vector4 from{0.f};
    Vector4 to{0.f};
    Quaternion fromRotation{1.f, 0.f, 0.f, 0.f};
    Quaternion toRotation{1.f, 0.f, 0.f, 0.f};
    std::function<float()> getFloat;
    std::function<void(float)> setFloat;
    std::function<Vector3()> getVector3;
    std::function<void(const Vector3&)> setVector3;
    std::function<Vector4()> getVector4;
    std::function<void(const Vector4&)> setVector4;
    std::function<Quaternion()> getRotation;
    std::function<void(const Quaternion&)> setRotation;

    // Sequences: items sorted by start (stable), the start of the last appended item (for Join),
    // and where the sweep stands: the loop pass and the time inside it (after yoyo and ease).
    std::vector<SequenceItem> items;
    float lastAppendStart = 0.f;
    int pass = 0;
    float local = 0.f;

    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
    std::function<void()> onKill;
};

namespace {

// Negative, infinite and NaN times become 0, so the sums and comparisons on the timeline never
// meet a NaN from a caller.
float SanitizeSeconds(float seconds) {
    return std::isfinite(seconds) && seconds > 0.f ? seconds : 0.f;
}

bool LinkDead(const TweenSlot& s) {
    return s.hasLink && s.link.Get() == nullptr;
}

// A tween of zero duration cannot loop forever: it would never end nor advance.
bool Endless(const TweenSlot& s) {
    return s.loops < 0 && s.duration > 0.f;
}

// A negative count gives 1 here, which is what makes a zero-duration tween set to loop forever
// play once: Endless refuses it and its full duration is 0 * 1 = 0.
int PlayedLoops(const TweenSlot& s) {
    return s.loops < 0 ? 1 : s.loops;
}

double FullDuration(const TweenSlot& s) {
    // Infinity lets Advance use one comparison for both cases, as no position ever reaches it.
    return Endless(s) ? INFINITY : static_cast<double>(s.duration) * PlayedLoops(s);
}

// Loop pass and normalised time inside it (yoyo applied, ease not) at `position`. A position on a
// boundary between passes belongs to the pass it ends, so the last pass ends on its end value.
void PassAt(const TweenSlot& s, double position, int& pass, float& t) {
    const double d = s.duration;
    // Without this the division below would be by zero. t = 1 puts a tween without duration
    // straight on its end value.
    if (d <= 0.0) {
        pass = 0;
        t = 1.f;
        return;
    }
    if (position <= 0.0) {
        pass = 0;
        t = 0.f;
        return;
    }
    // The ceiling minus one gives a boundary to the pass it closes. With d = 2, position 4 gives
    // ceil(2) - 1 = 1 and t = (4 - 2) / 2 = 1, the end of the second pass; position 5 gives
    // ceil(2.5) - 1 = 2 and t = 0.5.
    double k = std::ceil(position / d) - 1.0;
    if (s.loops >= 0) {
        // Rounding in the division could otherwise open a pass beyond the last one. With three
        // loops k never exceeds 2.
        k = std::min(k, static_cast<double>(PlayedLoops(s) - 1));
    }
    k = std::max(k, 0.0);
    pass = static_cast<int>(k);
    t = static_cast<float>(std::clamp((position - k * d) / d, 0.0, 1.0));
    // Passes count from 0, so the odd ones run backwards. Two yoyo loops therefore finish at t =
    // 0, on the start value.
    if (s.loopType == LoopType::Yoyo && (pass % 2) == 1) {
        t = 1.f - t;
    }
}

} // namespace

// -----------------------------------------------------------------------------------------------
// [Creation]

TweenManager& TweenManager::Instance() {
    static TweenManager manager;
    return manager;
}

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

// Chunks are allocated once and stay where they are; growing _chunks moves only the pointers to
// them. A TweenSlot reference therefore stays valid while a callback creates more tweens. The
// index is not checked here, so callers must pass one that was handed out.
TweenSlot& TweenManager::At(uint32_t index) const {
    return _chunks[index / kChunkSize][index % kChunkSize];
}

// Accepts a handle only if this manager issued it, the slot is live and the generation still
// matches. The last test tells a reused slot from the tween the handle was made for.
TweenSlot* TweenManager::Resolve(const detail::TweenRef& ref) const {
    if (ref.manager != this || ref.index >= _slotCount) {
        return nullptr;
    }
    TweenSlot& s = At(ref.index);
    return s.state == SlotState::Live && s.generation == ref.generation ? &s : nullptr;
}

// Resolves a handle for a setter or a building call and logs the reason for a refusal.
// `allowNested` is false for operations that would alter the timing a parent sequence has already
// laid out.
TweenSlot* TweenManager::ResolveForSetup(const detail::TweenRef& ref, const char* operation,
                                         bool allowNested) {
    TweenSlot* s = Resolve(ref);
    if (s == nullptr) {
        Log::Warning(std::string("[Tween] ") + operation + " ignored: the tween has ended (stale handle)");
        return nullptr;
    }
    if (!allowNested && s->parent != kNone) {
        Log::Warning(std::string("[Tween] ") + operation +
                     " ignored: the tween is inside a sequence, which drives it");
        return nullptr;
    }
    return s;
}

detail::TweenRef TweenManager::Create(bool isSequence, float duration) {
    // The free list is empty, so a whole chunk is added and threaded in index order. Its last slot
    // ends the list, and _slotCount grows by the full chunk because Resolve uses it as the upper
    // bound for indices.
    if (_freeHead == kNoSlot) {
        auto chunk = std::make_unique<TweenSlot[]>(kChunkSize);
        for (uint32_t i = 0; i < kChunkSize; ++i) {
            chunk[i].index = _slotCount + i;
            chunk[i].nextFree = i + 1 < kChunkSize ? _slotCount + i + 1 : kNoSlot;
        }
        _freeHead = _slotCount;
        _slotCount += kChunkSize;
        _chunks.push_back(std::move(chunk));
    }
    TweenSlot& s = At(_freeHead);
    // The head must move on before nextFree is cleared, or the rest of the free list would be
    // lost.
    _freeHead = s.nextFree;
    s.nextFree = kNone;
    s.state = SlotState::Live;
    s.isSequence = isSequence;
    s.duration = SanitizeSeconds(duration);
    // Sequences and future children are listed too. A tween placed in a sequence later is skipped
    // through its parent field, and its entry goes at the next collection.
    _running.push_back(s.index);
    return detail::TweenRef{this, s.index, s.generation};
}

namespace {
void RequireAccessors(bool ok) {
    if (!ok) {
        throw std::invalid_argument("A tween needs a getter and a setter");
    }
}
} // namespace

Tween TweenManager::To(std::function<float()> getter, std::function<void(float)> setter, float end,
                       float duration) {
    // Checked before Create, so that the exception leaves no live slot without accessors in
    // _running.
    RequireAccessors(getter && setter);
    const detail::TweenRef ref = Create(false, duration);
    TweenSlot& s = At(ref.index);
    s.kind = ValueKind::Float;
    s.to.x = end;
    s.getFloat = std::move(getter);
    s.setFloat = std::move(setter);
    return Tween(ref);
}

Tween TweenManager::ToVector3(std::function<Vector3()> getter, std::function<void(const Vector3&)> setter,
                              const Vector3& end, float duration) {
    RequireAccessors(getter && setter);
    const detail::TweenRef ref = Create(false, duration);
    TweenSlot& s = At(ref.index);
    s.kind = ValueKind::Vector3;
    s.to = Vector4(end, 0.f);
    s.getVector3 = std::move(getter);
    s.setVector3 = std::move(setter);
    return Tween(ref);
}

Tween TweenManager::ToVector4(std::function<Vector4()> getter, std::function<void(const Vector4&)> setter,
                              const Vector4& end, float duration) {
    RequireAccessors(getter && setter);
    const detail::TweenRef ref = Create(false, duration);
    TweenSlot& s = At(ref.index);
    s.kind = ValueKind::Vector4;
    s.to = end;
    s.getVector4 = std::move(getter);
    s.setVector4 = std::move(setter);
    return Tween(ref);
}

namespace {
Vector4 ToVector(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
Color ToColorValue(const Vector4& v) {
    return {v.x, v.y, v.z, v.w};
}
} // namespace

Tween TweenManager::ToColor(std::function<Color()> getter, std::function<void(const Color&)> setter,
                            const Color& end, float duration) {
    // The check cannot be left to ToVector4: the lambdas passed on below wrap the accessors and
    // are never empty themselves, so a missing one would show only when called.
    RequireAccessors(getter && setter);
    return ToVector4([get = std::move(getter)] { return ToVector(get()); },
                     [set = std::move(setter)](const Vector4& v) { set(ToColorValue(v)); }, ToVector(end),
                     duration);
}

// Makes a colour tween and then turns it into an alpha tween, so both share the wrapped accessors.
// The clear colour only fills the end value: an Alpha slot reads just x of it, which is
// overwritten with endAlpha.
Tween TweenManager::ToAlpha(std::function<Color()> getter, std::function<void(const Color&)> setter,
                            float endAlpha, float duration) {
    Tween t = ToColor(std::move(getter), std::move(setter), Color::Clear(), duration);
    TweenSlot& s = At(t.Ref().index);
    s.kind = ValueKind::Alpha;
    s.to.x = endAlpha;
    return t;
}

Tween TweenManager::ToRotation(std::function<Quaternion()> getter,
                               std::function<void(const Quaternion&)> setter, const Quaternion& end,
                               float duration) {
    RequireAccessors(getter && setter);
    const detail::TweenRef ref = Create(false, duration);
    TweenSlot& s = At(ref.index);
    s.kind = ValueKind::Rotation;
    s.toRotation = end;
    s.getRotation = std::move(getter);
    s.setRotation = std::move(setter);
    return Tween(ref);
}

// The only kind with a fixed start. With no getter there is nothing to sample, and onValue
// receives each blended number.
Tween TweenManager::Value(float from, float to, float duration, std::function<void(float)> onValue) {
    RequireAccessors(static_cast<bool>(onValue));
    const detail::TweenRef ref = Create(false, duration);
    TweenSlot& s = At(ref.index);
    s.kind = ValueKind::Value;
    s.from.x = from;
    s.to.x = to;
    s.setFloat = std::move(onValue);
    return Tween(ref);
}

// Starts with duration 0; each item added later extends it to the item's end if that lies beyond.
Sequence TweenManager::NewSequence() {
    return Sequence(Create(true, 0.f));
}

// Counts what the manager advances itself: a sequence with five tweens counts as one. Ended slots
// that still await collection are left out.
int TweenManager::ActiveCount() const {
    int n = 0;
    for (uint32_t index : _running) {
        const TweenSlot& s = At(index);
        n += s.state == SlotState::Live && s.parent == kNone ? 1 : 0;
    }
    return n;
}

// -----------------------------------------------------------------------------------------------
// [Update]

namespace {
// Keeps the manager's nesting count right even when a callback throws.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};
} // namespace

void TweenManager::Fire(std::function<void()>& callback) {
    if (!callback) {
        return;
    }
    // The callback is moved out while it runs, so that it may replace itself (or its tween's other
    // callbacks) without destroying the code being run. Moving a std::function never allocates.
    std::function<void()> running = std::move(callback);
    running();
    // Still empty means that the callback did not install a successor, so it goes back for the
    // next call. Otherwise the new one stays and the old one is destroyed here, after it has
    // returned.
    if (!callback) {
        callback = std::move(running);
    }
}

// Advances each top-level tween once, in creation order. A delta that is negative or not finite
// counts as 0, and a tween given 0 is still visited: its link is checked, its value is written
// again and OnUpdate fires.
void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    scaledDelta = std::isfinite(scaledDelta) && scaledDelta > 0.f ? scaledDelta : 0.f;
    unscaledDelta = std::isfinite(unscaledDelta) && unscaledDelta > 0.f ? unscaledDelta : 0.f;
    {
        DepthGuard guard(_depth);
        // Tweens created by callbacks are appended beyond `count`: they start in the next update.
        const size_t count = _running.size();
        for (size_t i = 0; i < count; ++i) {
            // The index is read afresh on each turn because a callback that creates a tween may
            // reallocate _running. The slot itself does not move.
            TweenSlot& s = At(_running[i]);
            if (s.state == SlotState::Live && s.parent == kNone) {
                Advance(s, s.unscaled ? unscaledDelta : scaledDelta);
            }
        }
    }
    // Placed after the guard's scope, so the depth is back to 0 for an outermost update and ended
    // slots can be recycled.
    Collect();
}

void TweenManager::Advance(TweenSlot& s, float dt) {
    if (LinkDead(s)) {
        // Silent, so not even OnKill runs. This comes before the delay and the accessors, which
        // may hold pointers into the destroyed object.
        KillSlot(s, true);
        return;
    }
    if (s.delayLeft > 0.f) {
        // The part of the frame beyond the delay is played at once, so that chained timing does
        // not drift with the frame rate. With 0.25 s left and dt = 1, delayLeft becomes -0.75 and
        // the tween starts with dt = 0.75.
        s.delayLeft -= dt;
        if (s.delayLeft > 0.f) {
            return;
        }
        dt = -s.delayLeft; // what is left of this frame after the delay
        s.delayLeft = 0.f;
    }
    if (!s.started) {
        Start(s, true);
        // OnStart may have killed or completed the tween. The same test follows the other steps
        // that run user code, as an ended tween must not write values or fire further callbacks.
        if (s.state != SlotState::Live) {
            return;
        }
    }
    const double full = FullDuration(s);
    double position = s.position + dt;
    const bool done = position >= full;
    if (done) {
        // Held to the exact end, so a long last frame still lands on the end value and Elapsed
        // never exceeds the full duration.
        position = full;
    }
    Goto(s, position, true);
    if (s.state != SlotState::Live) {
        return;
    }
    Fire(s.onUpdate);
    if (done && s.state == SlotState::Live) {
        Fire(s.onComplete);
        // Gives the order OnComplete, then OnKill. If OnComplete itself killed the tween, KillSlot
        // returns at once and OnKill is not fired twice.
        KillSlot(s, false);
    }
}

// Samples the start value and only then fires OnStart, so a change that OnStart makes to the
// animated value does not move the start. Sequences have kind None and sample nothing; their
// children are started one by one as the sweep reaches them.
void TweenManager::Start(TweenSlot& s, bool callbacks) {
    s.started = true;
    switch (s.kind) {
    case ValueKind::Float:
        s.from.x = s.getFloat();
        break;
    case ValueKind::Vector3:
        s.from = Vector4(s.getVector3(), 0.f);
        break;
    case ValueKind::Vector4:
        s.from = s.getVector4();
        break;
    case ValueKind::Alpha:
        s.from.x = s.getVector4().w;
        break;
    case ValueKind::Rotation:
        s.fromRotation = s.getRotation();
        break;
    case ValueKind::None:
    case ValueKind::Value:
        break;
    }
    if (callbacks) {
        Fire(s.onStart);
    }
}

// Puts the tween at an absolute position rather than moving it by a step. A plain tween can
// therefore jump either way, which a parent sequence uses to play it backwards.
void TweenManager::Goto(TweenSlot& s, double position, bool callbacks) {
    if (s.isSequence) {
        GotoSequence(s, position, callbacks);
        return;
    }
    int pass = 0;
    float t = 0.f;
    PassAt(s, position, pass, t);
    ApplyValue(s, EaseValue(s.ease, t));
    s.position = position;
}

// Blends as from + (to - from) * e without clamping, so that overshooting eases work: from 10 to
// 20 with e = 1.1 gives 21.
void TweenManager::ApplyValue(TweenSlot& s, float progress) {
    const float e = progress;
    switch (s.kind) {
    case ValueKind::Float:
    case ValueKind::Value:
        s.setFloat(s.from.x + (s.to.x - s.from.x) * e);
        break;
    case ValueKind::Vector3: {
        const Vector3 a(s.from);
        const Vector3 b(s.to);
        s.setVector3(a + (b - a) * e);
        break;
    }
    case ValueKind::Vector4:
        s.setVector4(s.from + (s.to - s.from) * e);
        break;
    case ValueKind::Alpha: {
        // The colour is read again on each step and only its alpha replaced, so another tween may
        // change red, green and blue at the same time.
        Vector4 c = s.getVector4();
        c.w = s.from.x + (s.to.x - s.from.x) * e;
        s.setVector4(c);
        break;
    }
    case ValueKind::Rotation:
        s.setRotation(glm::slerp(s.fromRotation, s.toRotation, e));
        break;
    case ValueKind::None:
        break;
    }
}

// A sequence moves from where its sweep stands (pass, local) to `position`, pass by pass: each
// finished pass is swept to its end; a Restart pass then rewinds its items (no callbacks) and plays
// again from 0, a Yoyo pass turns round. Items are touched only where the sweep crosses them, so
// an item that has not been reached does not write its start value over the items before it.
// Positions only decrease for a sequence inside another one that plays back or restarts.
void TweenManager::GotoSequence(TweenSlot& s, double position, bool callbacks) {
    const float d = s.duration;
    bool inclusive = !s.swept; // the first sweep (and the first after a rewind) includes time 0
    s.swept = true;
    // A parent that restarts rewinds its items without callbacks; played again, this sequence must
    // pass its time-0 items again.
    const bool rewound = position <= 0.0 && !callbacks;
    if (d <= 0.f) {
        // The whole timeline lies at time 0, so one inclusive visit plays it all. Later calls find
        // `swept` set and do not fire its callbacks again.
        if (inclusive) {
            Sweep(s, 0.f, 0.f, callbacks, true);
        }
        s.position = position;
        s.swept = !rewound;
        return;
    }
    int newPass = 0;
    float t = 0.f;
    PassAt(s, position, newPass, t);
    // The ease bends the sequence's own clock. The clamp keeps an overshooting ease on the
    // timeline: 1.1 on a 4 s sequence gives 4, not 4.4. An ease that dips makes the last sweep
    // below run backwards for that stretch.
    const float newLocal = d * std::clamp(EaseValue(s.ease, t), 0.f, 1.f);
    const bool yoyo = s.loopType == LoopType::Yoyo;
    // One long frame may cross several passes, and none may be skipped. Restart with d = 2,
    // linear, from pass 0 at 1.5 to position 4.5: sweep 1.5 to 2, rewind, sweep 0 to 2, rewind,
    // then the last sweep goes from 0 to 0.5 in pass 2.
    while (s.pass < newPass) {
        const float passEnd = yoyo && (s.pass % 2) == 1 ? 0.f : d;
        Sweep(s, s.local, passEnd, callbacks, inclusive);
        if (s.state != SlotState::Live) {
            return;
        }
        ++s.pass;
        if (yoyo) {
            s.local = passEnd;
            // The turning point was visited by the sweep that just ended. Including it again would
            // fire a callback placed there twice.
            inclusive = false;
        } else {
            // Runs backwards so that the earliest item writes last and overlapping tweens end on
            // the first one's start value. The next pass must then include time 0, or items placed
            // there would be missed.
            Sweep(s, d, 0.f, false, false);
            s.local = 0.f;
            inclusive = true;
        }
    }
    // The mirror of the loop above: each pass is swept back to the point where it began before the
    // one before it is entered from its end.
    while (s.pass > newPass) {
        const float passStart = yoyo && (s.pass % 2) == 1 ? d : 0.f;
        Sweep(s, s.local, passStart, callbacks, false);
        if (s.state != SlotState::Live) {
            return;
        }
        --s.pass;
        if (yoyo) {
            s.local = passStart;
        } else {
            Sweep(s, 0.f, d, false, false); // the earlier pass as it ended
            s.local = d;
        }
    }
    Sweep(s, s.local, newLocal, callbacks, inclusive);
    s.local = newLocal;
    s.position = position;
    if (rewound) {
        s.swept = false;
    }
}

// Forward over (from, to] (and `from` itself when `inclusiveStart`), in item order; backwards over
// [to, from), in reverse order, so that the earliest item writes last when going back.
void TweenManager::Sweep(TweenSlot& s, float from, float to, bool callbacks, bool inclusiveStart) {
    const auto visit = [&](size_t i) {
        // The item vector does not change while the sequence runs (it is locked once started), so
        // this reference stays valid through the callbacks.
        SequenceItem& item = s.items[i];
        const float a = item.start;
        const float b = item.start + item.span;
        const bool touched =
            to >= from ? (b > from || (inclusiveStart && b >= from)) && a <= to : a < from && b >= to;
        if (!touched) {
            return;
        }
        if (item.child != kNone) {
            // The child gets its own time, held to its span. For an item at 1 with span 2, a sweep
            // to 1.5 gives 0.5 and a sweep to 5 gives 2, so a child that was jumped over still
            // reaches its end.
            GotoChild(At(item.child), std::clamp(to - a, 0.f, item.span), callbacks);
        } else if (callbacks && item.callback) {
            // Tested for each callback, as an earlier item in this same sweep may have destroyed
            // the linked object.
            if (LinkDead(s)) {
                return;
            }
            Fire(item.callback);
        }
    };
    const size_t n = s.items.size();
    if (to >= from) {
        // The state is part of the loop condition because a callback may end the sequence; the
        // items after it are then left alone.
        for (size_t i = 0; i < n && s.state == SlotState::Live; ++i) {
            visit(i);
        }
    } else {
        for (size_t i = n; i-- > 0 && s.state == SlotState::Live;) {
            visit(i);
        }
    }
}

// Moves a child to `local`, counted from the start of its item, delay included. A child whose
// linked object is gone is passed over while the rest of the sequence plays on.
void TweenManager::GotoChild(TweenSlot& child, float local, bool callbacks) {
    if (child.state != SlotState::Live || LinkDead(child)) {
        return;
    }
    float body = local - child.delay;
    if (body < 0.f) {
        if (!child.started) {
            // Still in its delay and never started: with delay 0.5 and local 0.25, body is -0.25.
            // The getter is not called yet, so the start value is sampled only when the delay is
            // over.
            return;
        }
        body = 0.f; // back into its delay: it shows its start
    }
    if (!child.started) {
        Start(child, callbacks);
        if (child.state != SlotState::Live) {
            return;
        }
    }
    // Finite, because AddTween turns an endless child into one loop and SetLoops is refused once
    // it has a parent.
    const float full = static_cast<float>(FullDuration(child));
    body = std::min(body, full);
    Goto(child, body, callbacks);
    if (child.state != SlotState::Live) {
        return;
    }
    if (callbacks) {
        Fire(child.onUpdate);
    }
    const bool end = body >= full;
    // Later visits at the end do not repeat OnComplete. Moving back off the end clears the mark,
    // so a yoyo or a restart fires it again. The child stays live throughout, as it may be
    // replayed; it ends together with its sequence.
    if (end && !child.atEnd) {
        child.atEnd = true;
        if (callbacks && child.state == SlotState::Live) {
            Fire(child.onComplete);
        }
    } else if (!end) {
        child.atEnd = false;
    }
}

// -----------------------------------------------------------------------------------------------
// [Control]

void TweenManager::CompleteSlot(TweenSlot& s, bool withCallbacks) {
    if (s.state != SlotState::Live) {
        return;
    }
    if (LinkDead(s)) {
        KillSlot(s, true);
        return;
    }
    s.delayLeft = 0.f;
    if (!s.started) {
        Start(s, withCallbacks);
        if (s.state != SlotState::Live) {
            return;
        }
    }
    if (!Endless(s)) {
        Goto(s, FullDuration(s), withCallbacks);
    } else if (s.isSequence) {
        // The end of a forward pass, from wherever the sweep stands.
        const bool inclusive = !s.swept;
        s.swept = true;
        // An endless sequence has no last position, so it is swept forward to the end of one pass,
        // even when a yoyo pass was on its way back.
        Sweep(s, s.local, s.duration, withCallbacks, inclusive);
        s.local = s.duration;
    } else {
        // An endless tween stops on its end value even in a backward pass: between 0 and 10 it
        // finishes at 10.
        ApplyValue(s, EaseValue(s.ease, 1.f));
    }
    if (s.state != SlotState::Live) {
        return;
    }
    if (withCallbacks) {
        Fire(s.onComplete);
    }
    KillSlot(s, false);
}

// Ends a tween where it stands, without writing a value. The state and generation change before
// any callback runs, so OnKill sees its own handle as stale and a second kill from inside it does
// nothing. With `silent`, OnKill is skipped for the children as well.
void TweenManager::KillSlot(TweenSlot& s, bool silent) {
    if (s.state != SlotState::Live) {
        return;
    }
    s.state = SlotState::Ended;
    // Skips 0 when the counter wraps: 0xffffffff is followed by 1, so default handles stay stale.
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    _ended = true;
    if (s.isSequence) {
        for (SequenceItem& item : s.items) {
            if (item.child != kNone) {
                // Children end before the sequence's own OnKill fires, and their handles go stale
                // with it.
                KillSlot(At(item.child), silent);
            }
        }
    }
    if (!silent) {
        Fire(s.onKill);
    }
}

// Resets a slot and puts it at the head of the free list. Children are freed through their
// sequence because Collect skips slots that have a parent. The generation must survive the reset:
// going back to 1 could make an old handle match a new tween.
void TweenManager::FreeSlot(TweenSlot& s) {
    for (SequenceItem& item : s.items) {
        if (item.child != kNone) {
            FreeSlot(At(item.child));
        }
    }
    // Back to the defaults, keeping the identity and the item vector's capacity.
    const uint32_t index = s.index;
    const uint32_t generation = s.generation;
    std::vector<SequenceItem> items = std::move(s.items);
    items.clear();
    // Replaces the callbacks and accessors as well, which releases whatever they captured.
    s = TweenSlot{};
    s.index = index;
    s.generation = generation;
    s.items = std::move(items);
    s.nextFree = _freeHead;
    _freeHead = index;
}

// Recycles ended slots and closes the gaps in _running, keeping the order: 4, 7, 9 with 7 ended
// becomes 4, 9. It returns early while a callback may be on the stack, and when nothing has ended
// since the last pass, so a quiet frame costs no scan.
void TweenManager::Collect() {
    if (_depth > 0 || !_ended) {
        return;
    }
    _ended = false;
    size_t kept = 0;
    for (const uint32_t index : _running) {
        TweenSlot& s = At(index);
        if (s.parent != kNone) {
            continue; // placed in a sequence since: the sequence owns it now
        }
        if (s.state == SlotState::Ended) {
            FreeSlot(s);
        } else if (s.state == SlotState::Live) {
            _running[kept++] = index;
        }
        // Free: a tween that sat in a sequence freed above; its entry goes.
    }
    _running.resize(kept);
}

// Calls `fn` on the live top-level tweens and counts those for which it returns true. The bound is
// fixed beforehand, so tweens created by OnKill or OnComplete during the walk are not visited, and
// even KillAll leaves them running.
template <class Fn> int TweenManager::ForEachRoot(Fn&& fn) {
    int n = 0;
    {
        DepthGuard guard(_depth);
        const size_t count = _running.size();
        for (size_t i = 0; i < count; ++i) {
            TweenSlot& s = At(_running[i]);
            if (s.state == SlotState::Live && s.parent == kNone && fn(s)) {
                ++n;
            }
        }
    }
    Collect();
    return n;
}

int TweenManager::Kill(const TweenId& id, bool complete) {
    return ForEachRoot([&](TweenSlot& s) {
        // The IsNone test matters because tweens without an id all hold the empty one:
        // Kill(TweenId()) would otherwise match each of them.
        if (!(s.id == id) || id.IsNone()) {
            return false;
        }
        complete ? CompleteSlot(s, true) : KillSlot(s, false);
        return true;
    });
}

int TweenManager::Complete(const TweenId& id, bool withCallbacks) {
    return ForEachRoot([&](TweenSlot& s) {
        if (!(s.id == id) || id.IsNone()) {
            return false;
        }
        CompleteSlot(s, withCallbacks);
        return true;
    });
}

int TweenManager::KillTarget(const void* target, bool complete) {
    return ForEachRoot([&](TweenSlot& s) {
        // Null is the target of tweens that never had one set, so it selects nothing rather than
        // all of those.
        if (target == nullptr || s.target != target) {
            return false;
        }
        complete ? CompleteSlot(s, true) : KillSlot(s, false);
        return true;
    });
}

int TweenManager::CompleteTarget(const void* target, bool withCallbacks) {
    return ForEachRoot([&](TweenSlot& s) {
        if (target == nullptr || s.target != target) {
            return false;
        }
        CompleteSlot(s, withCallbacks);
        return true;
    });
}

int TweenManager::KillAll(bool complete) {
    return ForEachRoot([&](TweenSlot& s) {
        complete ? CompleteSlot(s, true) : KillSlot(s, false);
        return true;
    });
}

// -----------------------------------------------------------------------------------------------
// [Handles]

template <class Self> bool TweenHandle<Self>::IsActive() const {
    return _ref.manager != nullptr && _ref.manager->Resolve(_ref) != nullptr;
}

// The common path of the setters. It is static so that a default handle, which has no manager, can
// be reported before any manager is used; `fn` runs only on a slot that resolved.
template <class Fn>
void TweenManager::Setup(const detail::TweenRef& ref, const char* operation, bool allowNested, Fn&& fn) {
    if (ref.manager == nullptr) {
        Log::Warning(std::string("[Tween] ") + operation + " ignored: empty tween handle");
        return;
    }
    if (TweenSlot* s = ref.manager->ResolveForSetup(ref, operation, allowNested)) {
        fn(*s);
    }
}

template <class Self> Self& TweenHandle<Self>::SetEase(Ease ease) {
    // Allowed at any time, even inside a sequence: the ease is looked up on each step, so a change
    // takes effect at the next one, possibly with a jump in the value.
    TweenManager::Setup(_ref, "SetEase", true, [&](TweenSlot& s) { s.ease = ease; });
    return Me();
}

template <class Self> Self& TweenHandle<Self>::SetLoops(int loops, LoopType type) {
    // Refused for a nested tween because the sequence fixed the item's span from the loop count
    // when it was placed. SetDelay is refused for the same reason.
    TweenManager::Setup(_ref, "SetLoops", false, [&](TweenSlot& s) {
        if (s.started) {
            Log::Warning("[Tween] SetLoops ignored: the tween has started");
            return;
        }
        // -5 is stored as -1 and 0 as 1, so the count is either -1 or at least 1.
        s.loops = loops < 0 ? -1 : std::max(loops, 1);
        s.loopType = type;
    });
    return Me();
}

template <class Self> Self& TweenHandle<Self>::SetDelay(float seconds) {
    TweenManager::Setup(_ref, "SetDelay", false, [&](TweenSlot& s) {
        if (s.started) {
            Log::Warning("[Tween] SetDelay ignored: the tween has started");
            return;
        }
        s.delay = SanitizeSeconds(seconds);
        // Both are set: the countdown serves a top-level tween, while `delay` is what AddTween and
        // GotoChild use if the tween is placed in a sequence.
        s.delayLeft = s.delay;
    });
    return Me();
}

template <class Self> Self& TweenHandle<Self>::SetId(const TweenId& id) {
    TweenManager::Setup(_ref, "SetId", true, [&](TweenSlot& s) { s.id = id; });
    return Me();
}

template <class Self> Self& TweenHandle<Self>::SetTarget(const void* target) {
    TweenManager::Setup(_ref, "SetTarget", true, [&](TweenSlot& s) { s.target = target; });
    return Me();
}

template <class Self> Self& TweenHandle<Self>::SetUpdate(bool unscaled) {
    // Update reads this flag on top-level tweens only, so inside a sequence the sequence's own
    // setting decides the clock.
    TweenManager::Setup(_ref, "SetUpdate", true, [&](TweenSlot& s) { s.unscaled = unscaled; });
    return Me();
}

template <class Self> Self& TweenHandle<Self>::SetLink(const GameObject& object) {
    TweenManager::Setup(_ref, "SetLink", true, [&](TweenSlot& s) {
        // Keeps the object's handle rather than its address, so LinkDead can ask whether the
        // object still exists without touching freed memory.
        s.link = object.Handle();
        s.hasLink = true;
    });
    return Me();
}

template <class Self> Self& TweenHandle<Self>::OnStart(std::function<void()> callback) {
    TweenManager::Setup(_ref, "OnStart", true, [&](TweenSlot& s) { s.onStart = std::move(callback); });
    return Me();
}

template <class Self> Self& TweenHandle<Self>::OnUpdate(std::function<void()> callback) {
    TweenManager::Setup(_ref, "OnUpdate", true, [&](TweenSlot& s) { s.onUpdate = std::move(callback); });
    return Me();
}

template <class Self> Self& TweenHandle<Self>::OnComplete(std::function<void()> callback) {
    TweenManager::Setup(_ref, "OnComplete", true, [&](TweenSlot& s) { s.onComplete = std::move(callback); });
    return Me();
}

template <class Self> Self& TweenHandle<Self>::OnKill(std::function<void()> callback) {
    TweenManager::Setup(_ref, "OnKill", true, [&](TweenSlot& s) { s.onKill = std::move(callback); });
    return Me();
}

template <class Self> void TweenHandle<Self>::Kill(bool complete) {
    TweenManager* m = _ref.manager;
    TweenSlot* s = m != nullptr ? m->Resolve(_ref) : nullptr;
    if (s == nullptr) {
        return;
    }
    if (s->parent != kNone) {
        Log::Warning("[Tween] Kill ignored: the tween is inside a sequence, which drives it");
        return;
    }
    {
        // Holds off collection while `s` is in use. Called from a callback during Update, the
        // depth falls back to 1 here, the Collect below does nothing, and Update recycles the slot
        // when it finishes.
        DepthGuard guard(m->_depth);
        complete ? m->CompleteSlot(*s, true) : m->KillSlot(*s, false);
    }
    m->Collect();
}

template <class Self> void TweenHandle<Self>::Complete(bool withCallbacks) {
    TweenManager* m = _ref.manager;
    TweenSlot* s = m != nullptr ? m->Resolve(_ref) : nullptr;
    if (s == nullptr) {
        return;
    }
    if (s->parent != kNone) {
        Log::Warning("[Tween] Complete ignored: the tween is inside a sequence, which drives it");
        return;
    }
    {
        DepthGuard guard(m->_depth);
        m->CompleteSlot(*s, withCallbacks);
    }
    m->Collect();
}

// A stale handle gives 0, which a live tween of no duration gives too. A 1.5 s tween with 4 loops
// gives 6 with loops and 1.5 without.
template <class Self> float TweenHandle<Self>::Duration(bool includeLoops) const {
    const TweenSlot* s = _ref.manager != nullptr ? _ref.manager->Resolve(_ref) : nullptr;
    if (s == nullptr) {
        return 0.f;
    }
    if (!includeLoops) {
        return s->duration;
    }
    return Endless(*s) ? -1.f : static_cast<float>(FullDuration(*s));
}

template <class Self> float TweenHandle<Self>::Elapsed() const {
    const TweenSlot* s = _ref.manager != nullptr ? _ref.manager->Resolve(_ref) : nullptr;
    return s != nullptr ? static_cast<float>(s->position) : 0.f;
}

// The member bodies live in this source file and Tween.h declares these two instantiations extern,
// so both must be made here or callers elsewhere would not link.
template class TweenHandle<Tween>;
template class TweenHandle<Sequence>;

// Sequence building ------------------------------------------------------------------------------

namespace {
void InsertItem(TweenSlot& seq, SequenceItem item) {
    // Sorted by start; an item starting with others goes after them, keeping the order of calls.
    const auto at = std::upper_bound(seq.items.begin(), seq.items.end(), item.start,
                                     [](float start, const SequenceItem& i) { return start < i.start; });
    // Only an item that ends later lengthens the timeline. At duration 3, an item at 1 with span 1
    // leaves it at 3, and one at 4 with span 1 makes it 5.
    seq.duration = std::max(seq.duration, item.start + item.span);
    seq.items.insert(at, std::move(item));
}
} // namespace

// Items may be added only before the start and only at top level: a running sweep relies on the
// item vector staying put, and a parent has already fixed this sequence's span.
TweenSlot* TweenManager::BuildableSequence(const detail::TweenRef& ref, const char* operation) {
    TweenSlot* seq = ResolveForSetup(ref, operation, false);
    if (seq != nullptr && seq->started) {
        Log::Warning(std::string("[Tween] ") + operation + " ignored: the sequence has started");
        return nullptr;
    }
    return seq;
}

void TweenManager::AddTween(const detail::TweenRef& sequence, const detail::TweenRef& tween,
                            Placement placement, float seconds) {
    // Indexed by the numeric value of `placement`, so the names must stay in the order of its
    // enumerators.
    static constexpr const char* kNames[] = {"Append", "Join", "Insert"};
    const char* operation = kNames[static_cast<int>(placement)];
    TweenSlot* seq = BuildableSequence(sequence, operation);
    if (seq == nullptr) {
        return;
    }
    // Resolved against this manager, so a tween made by another manager is refused like an ended
    // one; `child` is stored as a bare index and would mean a different slot here.
    TweenSlot* child = Resolve(tween);
    if (child == nullptr || child == seq || child->parent != kNone || child->started) {
        Log::Warning(std::string("[Tween] ") + operation +
                     " ignored: the tween has ended, has started, is already in a sequence or is the "
                     "sequence itself");
        return;
    }
    if (child->loops < 0) {
        Log::Warning(std::string("[Tween] ") + operation +
                     ": an endless tween inside a sequence plays one loop");
        child->loops = 1;
    }
    SequenceItem item;
    item.child = child->index;
    // Delay 0.5, duration 1 and 3 loops give a span of 3.5. The endless count was replaced above,
    // as -1 would make the span negative.
    item.span = child->delay + child->duration * static_cast<float>(child->loops);
    switch (placement) {
    case Placement::Append:
        // The end of the whole timeline, not of the last appended item: after an Insert at 5 with
        // span 1, an Append starts at 6 if nothing ends later.
        item.start = seq->duration;
        seq->lastAppendStart = item.start;
        break;
    case Placement::Join:
        // With nothing appended yet this is 0, so the tween starts with the timeline.
        item.start = seq->lastAppendStart;
        break;
    case Placement::Insert:
        item.start = SanitizeSeconds(seconds);
        break;
    }
    // From here on Update, Kill by id or target and ActiveCount pass over the child, and the
    // sequence drives it alone.
    child->parent = seq->index;
    InsertItem(*seq, std::move(item));
}

// Adds an interval (a span without a callback) or a callback (span 0). An interval needs no work
// when swept; its effect is the length it gives the timeline.
void TweenManager::AddItem(const detail::TweenRef& sequence, const char* operation, bool append,
                           float seconds, float interval, std::function<void()> callback) {
    TweenSlot* seq = BuildableSequence(sequence, operation);
    if (seq == nullptr) {
        return;
    }
    SequenceItem item;
    item.start = append ? seq->duration : SanitizeSeconds(seconds);
    item.span = SanitizeSeconds(interval);
    item.callback = std::move(callback);
    // An appended callback leaves the Join point alone: after Append(a), AppendCallback(f),
    // Join(b), tween b starts together with a.
    if (append && !item.callback) {
        seq->lastAppendStart = item.start; // an interval: a later Join runs with it
    }
    InsertItem(*seq, std::move(item));
}

Sequence& Sequence::Append(const Tween& tween) {
    TweenManager::AddTweenTo(_ref, tween.Ref(), TweenManager::Placement::Append, 0.f);
    return *this;
}
Sequence& Sequence::Join(const Tween& tween) {
    TweenManager::AddTweenTo(_ref, tween.Ref(), TweenManager::Placement::Join, 0.f);
    return *this;
}
Sequence& Sequence::Insert(float seconds, const Tween& tween) {
    TweenManager::AddTweenTo(_ref, tween.Ref(), TweenManager::Placement::Insert, seconds);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    TweenManager::AddItemTo(_ref, "AppendInterval", true, 0.f, seconds, nullptr);
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    TweenManager::AddItemTo(_ref, "AppendCallback", true, 0.f, 0.f, std::move(callback));
    return *this;
}
Sequence& Sequence::InsertCallback(float seconds, std::function<void()> callback) {
    TweenManager::AddItemTo(_ref, "InsertCallback", false, seconds, 0.f, std::move(callback));
    return *this;
}

// Static like Setup, so that an empty sequence handle is logged instead of being followed to a
// null manager. AddItemTo does the same for intervals and callbacks.
void TweenManager::AddTweenTo(const detail::TweenRef& sequence, const detail::TweenRef& tween,
                              Placement placement, float seconds) {
    if (sequence.manager == nullptr) {
        Log::Warning("[Tween] sequence building ignored: empty sequence handle");
        return;
    }
    sequence.manager->AddTween(sequence, tween, placement, seconds);
}

void TweenManager::AddItemTo(const detail::TweenRef& sequence, const char* operation, bool append,
                             float seconds, float interval, std::function<void()> callback) {
    if (sequence.manager == nullptr) {
        Log::Warning(std::string("[Tween] ") + operation + " ignored: empty sequence handle");
        return;
    }
    sequence.manager->AddItem(sequence, operation, append, seconds, interval, std::move(callback));
}

} // namespace engine
