/*
 * Turns a description, four lists of property names by type, into typed values and into JSON text.
 * One handler constructor fills the maps with starting values, the other with values read from a
 * JSON string. Both writers share WriteObject, which walks the lists and asks a small source
 * object, Defaults or HandlerValues, for each pair. The description thus decides which properties
 * are read and written, and in what order.
 */
#include "music/CustomData.h"

#include "music/JsonFormat.h"

#include <stdexcept>

namespace music {

namespace {

// emplace keeps an existing entry and reports false, so a repeated name throws out of the
// handler's constructor. Each type has its own map, so lists of different types may share a name.
template <class T> void Put(std::map<std::string, T>& values, const std::string& name, T value) {
    if (!values.emplace(name, std::move(value)).second) {
        throw std::invalid_argument("CustomDataHandler: the property \"" + name +
                                    "\" is described twice in one list");
    }
}

// Writes {pair,pair,...} from the pairs `write` returns; a name it skips gives an empty pair.
template <class Write> std::string WriteObject(const CustomDataDescription& d, Write write) {
    std::string out = "{";
    auto add = [&out](const std::string& pair) {
        if (!pair.empty()) {
            out += pair;
            out += ',';
        }
    };
    for (const std::string& name : d.Int) {
        add(write.Int(name));
    }
    for (const std::string& name : d.Float) {
        add(write.Float(name));
    }
    for (const std::string& name : d.Text) {
        add(write.Text(name));
    }
    for (const std::string& name : d.Bool) {
        add(write.Bool(name));
    }
    // Each pair brings a trailing comma, so the last one is cut: "{a,b," becomes "{a,b" and then
    // "{a,b}". With no pairs only the opening brace is there and must stay, giving "{}".
    if (out.size() > 1) {
        out.pop_back();
    }
    return out + "}";
}

// Keep these values equal to those the constructor without JSON stores, so that FormatToJson
// matches ToJson on a freshly built handler.
struct Defaults {
    std::string Int(const std::string& n) const { return JsonFormat::FormatInt(n, 0); }
    std::string Float(const std::string& n) const { return JsonFormat::FormatFloat(n, 0.f); }
    std::string Text(const std::string& n) const { return JsonFormat::FormatText(n, ""); }
    std::string Bool(const std::string& n) const { return JsonFormat::FormatBool(n, false); }
};

// Holds a reference, so it must not outlive the handler. A name the handler lacks yields an empty
// pair, which WriteObject leaves out.
struct HandlerValues {
    const CustomDataHandler& h;
    std::string Int(const std::string& n) const {
        const auto it = h.IntValues.find(n);
        return it == h.IntValues.end() ? "" : JsonFormat::FormatInt(n, it->second);
    }
    std::string Float(const std::string& n) const {
        const auto it = h.FloatValues.find(n);
        return it == h.FloatValues.end() ? "" : JsonFormat::FormatFloat(n, it->second);
    }
    std::string Text(const std::string& n) const {
        const auto it = h.TextValues.find(n);
        return it == h.TextValues.end() ? "" : JsonFormat::FormatText(n, it->second);
    }
    std::string Bool(const std::string& n) const {
        const auto it = h.BoolValues.find(n);
        return it == h.BoolValues.end() ? "" : JsonFormat::FormatBool(n, it->second);
    }
};

} // namespace

std::string CustomDataDescription::FormatToJson() const {
    return WriteObject(*this, Defaults{});
}

CustomDataHandler::CustomDataHandler(const CustomDataDescription& description) {
    for (const std::string& name : description.Int) {
        Put(IntValues, name, 0);
    }
    for (const std::string& name : description.Float) {
        Put(FloatValues, name, 0.f);
    }
    for (const std::string& name : description.Text) {
        Put(TextValues, name, std::string());
    }
    for (const std::string& name : description.Bool) {
        Put(BoolValues, name, false);
    }
}

// Looks up only the described names, so other properties in the JSON are not kept and a later
// ToJson does not write them back.
CustomDataHandler::CustomDataHandler(const CustomDataDescription& description, std::string_view json) {
    for (const std::string& name : description.Int) {
        Put(IntValues, name, JsonFormat::ExtractInt(name, json));
    }
    for (const std::string& name : description.Float) {
        Put(FloatValues, name, JsonFormat::ExtractFloat(name, json));
    }
    for (const std::string& name : description.Text) {
        Put(TextValues, name, JsonFormat::Extract(name, json));
    }
    for (const std::string& name : description.Bool) {
        Put(BoolValues, name, JsonFormat::ExtractBool(name, json));
    }
}

std::string CustomDataHandler::ToJson(const CustomDataDescription& description,
                                      const CustomDataHandler& handler) {
    return WriteObject(description, HandlerValues{handler});
}

} // namespace music
