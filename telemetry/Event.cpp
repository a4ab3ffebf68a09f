#include "telemetry/Event.h"

#include "telemetry/Json.h"

#include <algorithm>
#include <stdexcept>

namespace telemetry {

namespace {

template <class T> void CheckAgainst(std::vector<std::string_view>& seen, const Fields<T>& fields) {
    for (const auto& field : fields) {
        if (std::find(seen.begin(), seen.end(), field.first) != seen.end()) {
            throw std::invalid_argument("Two times the same key: " + field.first);
        }
        seen.push_back(field.first);
    }
}

// A generous guess of an event's encoded size, so that a batch is written with one allocation.
std::size_t EstimateSize(const Event& event) {
    std::size_t size = 2;
    for (const auto& [name, value] : event.StringFields()) {
        size += name.size() + value.size() + 8 + value.size() / 8;
    }
    size += event.BooleanFields().size() * 24 + event.LongFields().size() * 40;
    return size;
}

} // namespace

Event::Event(Fields<std::string> stringFields, Fields<bool> booleanFields, Fields<int64_t> longFields)
    : _stringFields(std::move(stringFields)), _booleanFields(std::move(booleanFields)),
      _longFields(std::move(longFields)) {
    EnsureValidEvent(*this);
}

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
    std::vector<std::string_view> seen;
    seen.reserve(event._stringFields.size() + event._booleanFields.size() + event._longFields.size());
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
    out.reserve(text.size() + text.size() / 8);
    AppendJsonEscaped(out, text);
    return out;
}

void Event::AppendJson(std::string& out, const Event& event) {
    out += '{';
    bool first = true;
    const auto separate = [&] {
        if (!first) {
            out += ',';
        }
        first = false;
    };
    for (const auto& [name, value] : event._stringFields) {
        separate();
        AppendJsonString(out, name);
        out += ':';
        AppendJsonString(out, value);
    }
    for (const auto& [name, value] : event._booleanFields) {
        separate();
        AppendJsonString(out, name);
        out += value ? ":true" : ":false";
    }
    for (const auto& [name, value] : event._longFields) {
        separate();
        AppendJsonString(out, name);
        out += ':';
        AppendJsonInteger(out, value);
    }
    out += '}';
}

void Event::AppendJson(std::string& out, const std::vector<Event>& events) {
    std::size_t estimate = 13;
    for (const Event& event : events) {
        estimate += EstimateSize(event) + 1;
    }
    out.reserve(out.size() + estimate);
    out += "{\"events\":[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendJson(out, events[i]);
    }
    out += "]}";
}

std::string Event::ToJson(const Event& event) {
    std::string out;
    out.reserve(EstimateSize(event));
    AppendJson(out, event);
    return out;
}

std::string Event::ToJson(const std::vector<Event>& events) {
    std::string out;
    AppendJson(out, events);
    return out;
}

Event::Builder::Builder(TextArg eventType, TextArg eventValue) {
    Event::CheckNotNull(eventType);
    Event::CheckNotNull(eventValue);
    Put("event_type", eventType);
    Put("value", eventValue);
}

void Event::Builder::CheckNewKey(TextArg fieldName) const {
    Event::CheckNotNull(fieldName);
    if (std::find(_keys.begin(), _keys.end(), fieldName.View()) != _keys.end()) {
        throw std::invalid_argument("Key already put: " + std::string(fieldName.View()));
    }
}

Event::Builder& Event::Builder::Put(TextArg fieldName, TextArg fieldValue) {
    CheckNewKey(fieldName);
    Event::CheckNotNull(fieldValue);
    _keys.emplace_back(fieldName.View());
    _stringFields.emplace_back(std::string(fieldName.View()), std::string(fieldValue.View()));
    return *this;
}

Event::Builder& Event::Builder::PutBoolean(TextArg fieldName, bool fieldValue) {
    CheckNewKey(fieldName);
    _keys.emplace_back(fieldName.View());
    _booleanFields.emplace_back(std::string(fieldName.View()), fieldValue);
    return *this;
}

Event::Builder& Event::Builder::PutLong(TextArg fieldName, int64_t fieldValue) {
    CheckNewKey(fieldName);
    _keys.emplace_back(fieldName.View());
    _longFields.emplace_back(std::string(fieldName.View()), fieldValue);
    return *this;
}

Event Event::Builder::Build() const {
    return Event(_stringFields, _booleanFields, _longFields);
}

} // namespace telemetry
