#pragma once
// Handles to tweens. A tween drives one value from where it is when the tween starts to an end value
// over a duration, shaped by an ease; a sequence places tweens, intervals and callbacks on a timeline
// of its own. Both are made by the `TweenManager` (TweenManager.h) and advanced by it once a frame.
//
// A handle is an index into the manager's pool plus a generation: once the tween has ended (it
// completed, was killed, or its linked object was destroyed) its slot may be reused, and the old
// handle is refused from then on. IsActive, Kill and Complete on a stale handle quietly do nothing,
// as "stop it if it still runs" is ordinary use; the setters on a stale handle log a warning.
//
// Set-up calls chain: tweens.To(...).SetEase(Ease::OutSine).SetLoops(-1, LoopType::Yoyo).SetId("slow").

#include "engine/tween/Ease.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class TweenManager;

enum class LoopType {
    Restart, // each loop starts again from the start value
    Yoyo,    // every second loop plays backwards
};

// What Kill and Complete select tweens by: an integer, a text, or an object's address.
class TweenId {
public:
    TweenId() = default;
    TweenId(int value) : _kind(Kind::Int), _int(value) {}
    TweenId(std::string_view text) : _kind(Kind::Text), _text(text) {}
    TweenId(const char* text) : TweenId(std::string_view(text != nullptr ? text : "")) {}
    TweenId(const std::string& text) : TweenId(std::string_view(text)) {}
    // Tweens that belong to one object (the pieces of a chain, the segments of a strand).
    static TweenId Object(const void* object) {
        TweenId id;
        id._kind = Kind::Object;
        id._object = object;
        return id;
    }

    bool IsNone() const { return _kind == Kind::None; }
    bool operator==(const TweenId& other) const = default;

private:
    enum class Kind : uint8_t { None, Int, Text, Object };
    Kind _kind = Kind::None;
    int _int = 0;
    std::string _text;
    const void* _object = nullptr;
};

namespace detail {
struct TweenRef {
    TweenManager* manager = nullptr;
    uint32_t index = 0;
    uint32_t generation = 0; // 0 is never a live generation: a default handle is stale
};
} // namespace detail

// The operations shared by tweens and sequences; each setter returns the handle for chaining.
template <class Self> class TweenHandle {
public:
    // The tween is waiting for its delay or running; false once it has ended, and for stale handles.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

    Self& SetEase(Ease ease);
    // `loops` plays in all; -1 (any negative) loops forever, 0 counts as 1. A tween of zero duration
    // never loops forever: it plays once.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Seconds waited before the tween starts; ignored once it has started.
    Self& SetDelay(float seconds);
    Self& SetId(const TweenId& id);
    // The object (usually a transform) the tween acts on, for KillTarget and CompleteTarget.
    Self& SetTarget(const void* target);
    // true: advanced by the unscaled frame time, so it runs while the time scale is 0.
    Self& SetUpdate(bool unscaled);
    // The tween ends, without any callback, in the first update after `object` is destroyed:
    // the callbacks of such a tween are about that object, which is gone.
    Self& SetLink(const GameObject& object);

    // Fired when the tween starts (after its delay), after each update, when it completes (after
    // all loops), and when it ends for any reason other than its linked object's destruction
    // (after OnComplete, or on Kill).
    Self& OnStart(std::function<void()> callback);
    Self& OnUpdate(std::function<void()> callback);
    Self& OnComplete(std::function<void()> callback);
    Self& OnKill(std::function<void()> callback);

    // Ends the tween. With `complete`, first as Complete(true) does.
    void Kill(bool complete = false);
    // Jumps to the end of the timeline (an endless tween: to the end value of a forward pass) and
    // ends the tween. `withCallbacks` false skips OnStart, OnUpdate and OnComplete (and the
    // callbacks inside a sequence); OnKill is still fired.
    void Complete(bool withCallbacks = true);

    // Seconds of one loop, or of all loops (-1 when endless); the delay is not included.
    float Duration(bool includeLoops = true) const;
    // Seconds played since the start, loops included (the delay is not).
    float Elapsed() const;

    detail::TweenRef Ref() const { return _ref; }

protected:
    TweenHandle() = default;
    explicit TweenHandle(detail::TweenRef ref) : _ref(ref) {}
    Self& Me() { return static_cast<Self&>(*this); }

    detail::TweenRef _ref;
};

class Tween : public TweenHandle<Tween> {
public:
    Tween() = default;
    explicit Tween(detail::TweenRef ref) : TweenHandle(ref) {}
};

// A timeline of tweens, intervals and callbacks. A tween placed in a sequence is driven by it: it
// must not have started, it cannot be placed twice, and its own handle can no longer kill or
// complete it (the sequence's can). An endless tween inside a sequence plays one loop. Nothing can be
// added once the sequence has started.
class Sequence : public TweenHandle<Sequence> {
public:
    Sequence() = default;
    explicit Sequence(detail::TweenRef ref) : TweenHandle(ref) {}
    operator Tween() const { return Tween(_ref); }

    // At the end of the timeline.
    Sequence& Append(const Tween& tween);
    // At the start of the last item placed by Append or AppendInterval (they run together).
    Sequence& Join(const Tween& tween);
    // At `seconds` from the start of the timeline.
    Sequence& Insert(float seconds, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float seconds, std::function<void()> callback);
};

extern template class TweenHandle<Tween>;
extern template class TweenHandle<Sequence>;

} // namespace engine
