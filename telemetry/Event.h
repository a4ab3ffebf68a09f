#pragma once
// The telemetry record: flat fields of three types, each type kept in the order its fields were
// put, and its JSON encoding, which is the exact request body the event backend receives.
//
// Wire format of one event: `{`, then every string field, then every boolean, then every integer,
// each as "name":value and separated by single commas; no whitespace anywhere. Strings are JSON
// strings with the standard escapes (Json.h), booleans `true`/`false`, integers plain decimal. A
// batch is {"events":[e1,e2,...]}. Events are made through Event::Builder, which starts every event
// with the string fields event_type and value.
//
// Errors are caller errors, raised as std::invalid_argument with the kit's fixed messages; nothing
// here logs. Main thread only.

#include "telemetry/TextArg.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace telemetry {

// Fields of one type in insertion order.
template <class T> using Fields = std::vector<std::pair<std::string, T>>;

class Event {
public:
    class Builder;

    // Copies the three lists, then checks that no name occurs twice across or within them
    // ("Two times the same key: " followed by the name).
    Event(Fields<std::string> stringFields, Fields<bool> booleanFields, Fields<int64_t> longFields);

    const Fields<std::string>& StringFields() const { return _stringFields; }
    const Fields<bool>& BooleanFields() const { return _booleanFields; }
    const Fields<int64_t>& LongFields() const { return _longFields; }
    // The value of a field of that type, absent when the event has none by that name.
    const std::string* GetString(std::string_view name) const;
    std::optional<int64_t> GetLong(std::string_view name) const;

    static std::string ToJson(const Event& event);
    static std::string ToJson(const std::vector<Event>& events);
    // The same encodings appended to `out`, for callers that reuse a buffer.
    static void AppendJson(std::string& out, const Event& event);
    static void AppendJson(std::string& out, const std::vector<Event>& events);

    // `text` escaped for use inside a JSON string (without the quotes).
    static std::string EscapeQuote(std::string_view text);
    static void EnsureValidEvent(const Event& event);
    // Fails with "Should not be null" when the text is absent.
    static void CheckNotNull(TextArg text);

    friend bool operator==(const Event&, const Event&) = default;

    // The lists of an event that is done with, emptied but keeping their room, for a new builder
    // to fill: a sender that hands these on makes events without allocating their lists.
    struct Room {
        Fields<std::string> stringFields;
        Fields<bool> booleanFields;
        Fields<int64_t> longFields;
    };
    static Room TakeRoom(Event&& event);

private:
    // For the builder, whose Puts have refused every repeated name already.
    struct Checked {};
    Event(Checked, Fields<std::string> stringFields, Fields<bool> booleanFields, Fields<int64_t> longFields);

    Fields<std::string> _stringFields;
    Fields<bool> _booleanFields;
    Fields<int64_t> _longFields;
};

class Event::Builder {
public:
    // Both texts must be present ("Should not be null"); they become the fields event_type and
    // value, in that order.
    Builder(TextArg eventType, TextArg eventValue);
    // The same, filling the lists of `room` (whatever they hold is dropped first).
    Builder(TextArg eventType, TextArg eventValue, Room room);

    // Each Put refuses an absent name or text value ("Should not be null") and a name already put
    // under any type ("Key already put: " followed by the name); a refused Put changes nothing.
    Builder& Put(TextArg fieldName, TextArg fieldValue);
    // The same for a text the caller gives away: it moves into the event rather than being copied.
    Builder& PutText(TextArg fieldName, std::string fieldValue);
    template <std::same_as<bool> B> Builder& Put(TextArg fieldName, B fieldValue) {
        return PutBoolean(fieldName, fieldValue);
    }
    template <std::integral I>
    requires(!std::same_as<I, bool> &&
             (std::is_signed_v<I> || sizeof(I) < sizeof(int64_t))) Builder& Put(TextArg fieldName,
                                                                                I fieldValue) {
        return PutLong(fieldName, static_cast<int64_t>(fieldValue));
    }

    // A new event from the fields put so far; the builder stays usable and later Puts do not
    // change events already built.
    Event Build() const&;
    // The same for a builder that is done: its fields move into the event.
    Event Build() &&;

    // Every name put so far, in order, across the three types.
    std::vector<std::string> Keys() const;
    // The fields put so far, by type (interceptors read them).
    const Fields<std::string>& StringFields() const { return _stringFields; }
    const Fields<bool>& BooleanFields() const { return _booleanFields; }
    const Fields<int64_t>& LongFields() const { return _longFields; }

private:
    Builder& PutBoolean(TextArg fieldName, bool fieldValue);
    Builder& PutLong(TextArg fieldName, int64_t fieldValue);
    void CheckNewKey(TextArg fieldName) const;

    // The type of each field put, in order ('s', 'b', 'l'): with the three lists this gives every
    // name in order (Keys) without a list of copied names. A short text, so an event of up to 15
    // fields keeps it without the heap.
    std::string _keyTypes;
    Fields<std::string> _stringFields;
    Fields<bool> _booleanFields;
    Fields<int64_t> _longFields;
};

} // namespace telemetry
