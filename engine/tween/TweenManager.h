#pragma once
// The tween library's pool and clock. The runtime calls Update once per frame, after LateUpdate;
// everything else creates tweens (To, Value, NewSequence, and the transform shortcuts of
// TransformTweens.h) and stops them by handle, id or target.
//
// Tweens live in slots allocated in chunks that never move; an ended tween's slot goes back to a
// free list after the update (or the kill) that ended it. Once enough slots exist, a frame that
// only advances running tweens allocates nothing; creating a tween allocates only what its
// callbacks capture.
//
// Contents: TweenManager (creation, control, update); the slot layout lives in TweenManager.cpp.

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/tween/Tween.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

struct TweenSlot;

class TweenManager {
public:
    // The manager the runtime updates.
    static TweenManager& Instance();

    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // --- Creation. A tween takes its start value from the getter when it starts (after its
    // delay), so it continues from wherever the value is by then. Negative or non-finite
    // durations count as 0; a tween of duration 0 lands on its end value in the next update, even
    // when that update advances no time (under a time scale of 0).
    Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
    Tween ToVector3(std::function<Vector3()> getter, std::function<void(const Vector3&)> setter,
                    const Vector3& end, float duration);
    Tween ToVector4(std::function<Vector4()> getter, std::function<void(const Vector4&)> setter,
                    const Vector4& end, float duration);
    // All four channels.
    Tween ToColor(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& end,
                  float duration);
    // Only the alpha of a colour; red, green and blue are read again at every step, so another
    // writer of the colour keeps them.
    Tween ToAlpha(std::function<Color()> getter, std::function<void(const Color&)> setter, float endAlpha,
                  float duration);
    // Rotations follow the shortest arc.
    Tween ToRotation(std::function<Quaternion()> getter, std::function<void(const Quaternion&)> setter,
                     const Quaternion& end, float duration);
    // From a given value instead of a getter; `onValue` receives every step's value.
    Tween Value(float from, float to, float duration, std::function<void(float)> onValue);
    Sequence NewSequence();

    // --- Control. Each returns how many tweens it ended. Only top-level tweens are selected (a
    // tween inside a sequence goes with its sequence).
    int Kill(const TweenId& id, bool complete = false);
    int Complete(const TweenId& id, bool withCallbacks = true);
    int KillTarget(const void* target, bool complete = false);
    int CompleteTarget(const void* target, bool withCallbacks = true);
    int KillAll(bool complete = false);

    // Advances every running tween: those set to unscaled time by `unscaledDelta`, the others by
    // `scaledDelta` (seconds; negative values count as 0). Tweens created during the update start
    // in the next one.
    void Update(float scaledDelta, float unscaledDelta);

    // Top-level tweens alive (waiting or running).
    int ActiveCount() const;
    // Slots made so far, free or used (the pool's high-water mark).
    int Capacity() const { return static_cast<int>(_slotCount); }

private:
    template <class Self> friend class TweenHandle;
    friend class Sequence;

    static constexpr uint32_t kChunkSize = 64;
    static constexpr uint32_t kNoSlot = 0xffffffffu;

    TweenSlot& At(uint32_t index) const;
    // The slot of a handle when it is live; null for a stale handle.
    TweenSlot* Resolve(const detail::TweenRef& ref) const;
    // As Resolve, and logs a warning naming the operation when the handle is stale or the tween
    // sits inside a sequence while `allowNested` is false.
    TweenSlot* ResolveForSetup(const detail::TweenRef& ref, const char* operation, bool allowNested);
    // Runs `fn` on the live slot of a set-up call; logs and skips a stale or empty handle.
    template <class Fn>
    static void Setup(const detail::TweenRef& ref, const char* operation, bool allowNested, Fn&& fn);
    detail::TweenRef Create(bool isSequence, float duration);

    enum class Placement { Append, Join, Insert };
    static void AddTweenTo(const detail::TweenRef& sequence, const detail::TweenRef& tween,
                           Placement placement, float seconds);
    static void AddItemTo(const detail::TweenRef& sequence, const char* operation, bool append, float seconds,
                          float interval, std::function<void()> callback);
    // The sequence of a building call, or null (logged) once it has started or ended.
    TweenSlot* BuildableSequence(const detail::TweenRef& ref, const char* operation);
    void AddTween(const detail::TweenRef& sequence, const detail::TweenRef& tween, Placement placement,
                  float seconds);
    void AddItem(const detail::TweenRef& sequence, const char* operation, bool append, float seconds,
                 float interval, std::function<void()> callback);
    template <class Fn> int ForEachRoot(Fn&& fn);

    void Advance(TweenSlot& s, float dt);
    void Start(TweenSlot& s, bool callbacks);
    void Goto(TweenSlot& s, double position, bool callbacks);
    void ApplyValue(TweenSlot& s, float progress);
    void GotoSequence(TweenSlot& s, double position, bool callbacks);
    void Sweep(TweenSlot& s, float from, float to, bool callbacks, bool inclusiveStart);
    void GotoChild(TweenSlot& child, float local, bool callbacks);
    void CompleteSlot(TweenSlot& s, bool withCallbacks);
    // Marks the tween (and a sequence's children) ended; fires OnKill unless `silent`.
    void KillSlot(TweenSlot& s, bool silent);
    void FreeSlot(TweenSlot& s);
    // Returns ended slots to the free list and drops them from the running list; only when no
    // operation of the manager is in progress (a callback may still be running otherwise).
    void Collect();
    static void Fire(std::function<void()>& callback);

    std::vector<std::unique_ptr<TweenSlot[]>> _chunks; // stable addresses: callbacks may create tweens
    uint32_t _slotCount = 0;
    uint32_t _freeHead = kNoSlot;
    // Top-level tweens in creation order, which is the order they are advanced in: of two tweens
    // writing the same value, the later one wins.
    std::vector<uint32_t> _running;
    int _depth = 0;      // nesting of Update/Kill/Complete calls; Collect waits for 0
    bool _ended = false; // some slot ended since the last Collect
};

} // namespace engine
