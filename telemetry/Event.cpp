/*
 * Keeps an event as three typed field lists, refuses a name that occurs twice across them, and
 * writes events as JSON. The builder checks each name as it is put, so building skips the check
 * that the public constructor makes. Encoding takes two passes: an upper bound on the size is
 * summed first, then the bytes go through a raw pointer into a per-thread buffer, and the used
 * part is appended to the output. The writer checks no bounds, so it and the size estimate must
 * change together.
 */
#include "telemetry/Event.h"

#include "telemetry/Json.h"
#include "telemetry/JsonInternal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace telemetry {

namespace {

// The names seen so far; the first ones on the stack, as an event rarely has more than a dozen.
class SeenNames {
public:
    bool Contains(std::string_view name) const {
        // `_count` also includes the names in `_more`, so it is capped at the array's 16 before it
        // limits the search.
        const auto end = _small.begin() + static_cast<std::ptrdiff_t>(std::min(_count, _small.size()));
        return std::find(_small.begin(), end, name) != end ||
               std::find(_more.begin(), _more.end(), name) != _more.end();
    }
    void Add(std::string_view name) {
        if (_count < _small.size()) {
            _small[_count] = name;
        } else {
            _more.push_back(name);
        }
        ++_count;
    }

private:
    // These are views: the field lists being checked must stay alive and unchanged while this
    // object is in use.
    std::array<std::string_view, 16> _small{};
    std::vector<std::string_view> _more;
    std::size_t _count = 0;
};

// Runs on one list after another with the same `seen`, which is how a name repeated in lists of
// different types is found.
template <class T> void CheckAgainst(SeenNames& seen, const Fields<T>& fields) {
    for (const auto& field : fields) {
        if (seen.Contains(field.first)) {
            throw std::invalid_argument("Two times the same key: " + field.first);
        }
        seen.Add(field.first);
    }
}

// The most bytes an event's encoding can take: every text fully escaped, every number at its
// longest. Only buffer capacity; the bytes actually written are far fewer.
std::size_t Bound(const Event& event) {
    // Starts with the two braces. The 2 added for a text or integer field is its colon and comma,
    // the comma being counted even for the first field, which has none.
    std::size_t size = 2;
    for (const auto& [name, value] : event.StringFields()) {
        size += detail::JsonStringBound(name) + detail::JsonStringBound(value) + 2;
    }
    for (const auto& [name, value] : event.BooleanFields()) {
        // 7 is a comma and ":false", the longer of the two literals at 6 bytes.
        size += detail::JsonStringBound(name) + 7;
    }
    for (const auto& [name, value] : event.LongFields()) {
        size += detail::JsonStringBound(name) + detail::kMaxIntegerBytes + 2;
    }
    return size;
}

// Writes from `p` on and returns the place after the last byte; the caller must provide at least
// Bound(event) bytes. Texts come first, then booleans, then integers, whatever the order in which
// they were put.
char* WriteEvent(char* p, const Event& event) {
    *p++ = '{';
    bool first = true;
    const auto separate = [&] {
        if (!first) {
            *p++ = ',';
        }
        first = false;
    };
    for (const auto& [name, value] : event.StringFields()) {
        separate();
        p = detail::WriteJsonString(p, name);
        *p++ = ':';
        p = detail::WriteJsonString(p, value);
    }
    for (const auto& [name, value] : event.BooleanFields()) {
        separate();
        p = detail::WriteJsonString(p, name);
        const std::string_view literal = value ? ":true" : ":false";
        std::memcpy(p, literal.data(), literal.size());
        p += literal.size();
    }
    for (const auto& [name, value] : event.LongFields()) {
        separate();
        p = detail::WriteJsonString(p, name);
        *p++ = ':';
        p = detail::WriteJsonInteger(p, value);
    }
    *p++ = '}';
    return p;
}

// Encoding goes through one scratch buffer per thread, sized for the worst case and kept, so a
// steady stream of batches allocates only the result.
char* Scratch(std::size_t bytes) {
    thread_local std::unique_ptr<char[]> buffer;
    thread_local std::size_t capacity = 0;
    if (capacity < bytes) {
        // Growing drops the old contents and invalidates earlier pointers, so an encoding must ask
        // for all its room in one call.
        buffer.reset(new char[bytes]);
        // Set only after the allocation has succeeded; if it throws, buffer and capacity still
        // match.
        capacity = bytes;
    }
    return buffer.get();
}

} // namespace

Event::Event(Fields<std::string> stringFields, Fields<bool> booleanFields, Fields<int64_t> longFields)
    : _stringFields(std::move(stringFields)), _booleanFields(std::move(booleanFields)),
      _longFields(std::move(longFields)) {
    EnsureValidEvent(*this);
}

// Makes no duplicate check: whoever passes the tag vouches for the names, as the builder does
// through CheckNewKey.
Event::Event(Checked, Fields<std::string> stringFields, Fields<bool> booleanFields,
             Fields<int64_t> longFields)
    : _stringFields(std::move(stringFields)), _booleanFields(std::move(booleanFields)),
      _longFields(std::move(longFields)) {}

// The pointer leads into this event's own list, so it must not be used after the event is gone or
// moved from. Null means no text field has the name.
const std::string* Event::GetString(std::string_view name) const {
    for (const auto& [n, value] : _stringFields) {
        if (n == name) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<int64_t> Event::GetLong(std::string_view name) const {
    for (const auto& [n, value] : _longFields) {
        if (n == name) {
            return value;
        }
    }
    return std::nullopt;
}

void Event::EnsureValidEvent(const Event& event) {
    // Names within one list are checked too: unlike a dictionary, a list could hold a name twice.
    SeenNames seen;
    CheckAgainst(seen, event._stringFields);
    CheckAgainst(seen, event._booleanFields);
    CheckAgainst(seen, event._longFields);
}

void Event::CheckNotNull(TextArg text) {
    if (!text) {
        throw std::invalid_argument("Should not be null");
    }
}

std::string Event::EscapeQuote(std::string_view text) {
    std::string out;
    // The extra eighth is only a guess at the room for escapes; the text can still grow beyond it.
    out.reserve(text.size() + text.size() / 8);
    AppendJsonEscaped(out, text);
    return out;
}

void Event::AppendJson(std::string& out, const Event& event) {
    char* begin = Scratch(Bound(event));
    out.append(begin, WriteEvent(begin, event));
}

void Event::AppendJson(std::string& out, const std::vector<Event>& events) {
    static constexpr std::string_view kOpen = "{\"events\":[";
    static constexpr std::string_view kClose = "]}";
    std::size_t bound = kOpen.size() + kClose.size();
    for (const Event& event : events) {
        // The extra byte is the comma between two events.
        bound += Bound(event) + 1;
    }
    char* begin = Scratch(bound);
    char* p = begin;
    std::memcpy(p, kOpen.data(), kOpen.size());
    p += kOpen.size();
    // With no events the loop writes nothing and the result is {"events":[]}.
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0) {
            *p++ = ',';
        }
        p = WriteEvent(p, events[i]);
    }
    std::memcpy(p, kClose.data(), kClose.size());
    p += kClose.size();
    out.append(begin, p);
}

std::string Event::ToJson(const Event& event) {
    std::string out;
    AppendJson(out, event);
    return out;
}

std::string Event::ToJson(const std::vector<Event>& events) {
    std::string out;
    AppendJson(out, events);
    return out;
}

// Empties an event to reuse its lists: clearing removes the fields but keeps the reserved memory,
// which the next builder can fill without allocating it again.
Event::Room Event::TakeRoom(Event&& event) {
    Room room{std::move(event._stringFields), std::move(event._booleanFields), std::move(event._longFields)};
    room.stringFields.clear();
    room.booleanFields.clear();
    room.longFields.clear();
    return room;
}

Event::Builder::Builder(TextArg eventType, TextArg eventValue) : Builder(eventType, eventValue, Room{}) {}

Event::Builder::Builder(TextArg eventType, TextArg eventValue, Room room)
    : _stringFields(std::move(room.stringFields)), _booleanFields(std::move(room.booleanFields)),
      _longFields(std::move(room.longFields)) {
    Event::CheckNotNull(eventType);
    Event::CheckNotNull(eventValue);
    _stringFields.clear();
    _booleanFields.clear();
    _longFields.clear();
    // Room for what the sender adds to every event, so that the list does not grow step by step.
    _stringFields.reserve(8);
    // Going through Put makes these the first two text fields and reserves their names: putting
    // either again throws.
    Put("event_type", eventType);
    Put("value", eventValue);
}

namespace {

template <class T> bool HasName(const Fields<T>& fields, std::string_view name) {
    return std::find_if(fields.begin(), fields.end(), [name](const auto& f) { return f.first == name; }) !=
           fields.end();
}

} // namespace

// Runs before anything is appended, so a refused name leaves the builder as it was.
void Event::Builder::CheckNewKey(TextArg fieldName) const {
    Event::CheckNotNull(fieldName);
    const std::string_view name = fieldName.View();
    if (HasName(_stringFields, name) || HasName(_booleanFields, name) || HasName(_longFields, name)) {
        throw std::invalid_argument("Key already put: " + std::string(name));
    }
}

std::vector<std::string> Event::Builder::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(_keyTypes.size());
    std::size_t s = 0;
    std::size_t b = 0;
    std::size_t l = 0;
    // `_keyTypes` has one letter per put, in order, and each list has its own cursor, which
    // restores the order across lists. After the constructor, a PutLong and a Put give "ssls",
    // read as text 0, text 1, integer 0, text 2.
    for (const char type : _keyTypes) {
        keys.push_back(type == 's'   ? _stringFields[s++].first
                       : type == 'b' ? _booleanFields[b++].first
                                     : _longFields[l++].first);
    }
    return keys;
}

Event::Builder& Event::Builder::Put(TextArg fieldName, TextArg fieldValue) {
    CheckNewKey(fieldName);
    Event::CheckNotNull(fieldValue);
    _stringFields.emplace_back(std::string(fieldName.View()), std::string(fieldValue.View()));
    // Each append to a list needs its letter here, or Keys() would miss the field or read the
    // wrong list.
    _keyTypes += 's';
    return *this;
}

Event::Builder& Event::Builder::PutText(TextArg fieldName, std::string fieldValue) {
    CheckNewKey(fieldName);
    _stringFields.emplace_back(std::string(fieldName.View()), std::move(fieldValue));
    _keyTypes += 's';
    return *this;
}

Event::Builder& Event::Builder::PutBoolean(TextArg fieldName, bool fieldValue) {
    CheckNewKey(fieldName);
    _booleanFields.emplace_back(std::string(fieldName.View()), fieldValue);
    _keyTypes += 'b';
    return *this;
}

Event::Builder& Event::Builder::PutLong(TextArg fieldName, int64_t fieldValue) {
    CheckNewKey(fieldName);
    _longFields.emplace_back(std::string(fieldName.View()), fieldValue);
    _keyTypes += 'l';
    return *this;
}

// Copies the lists, so the builder can take more fields and build again.
Event Event::Builder::Build() const& {
    return Event(Checked{}, _stringFields, _booleanFields, _longFields);
}

// Moves the lists out, which spends the builder: `_keyTypes` would still describe fields that have
// left, so Keys() must not be called afterwards.
Event Event::Builder::Build() && {
    return Event(Checked{}, std::move(_stringFields), std::move(_booleanFields), std::move(_longFields));
}

} // namespace telemetry
