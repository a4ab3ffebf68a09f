/*
 * Turns the text of a curves file into twelve ready animation curves, or refuses it with one
 * logged message and changes nothing. LoadFromContent reads the file and hands its text to
 * LoadFromText, which parses it, rejects unknown names and runs ReadCurve in catalogue order into
 * a local array. The helpers return an optional Problem, empty on success, and the first one found
 * travels up to be logged. Once the twelve have passed, they are moved into the members. Init and
 * OnDestroy handle the shared instance pointer, apart from loading.
 */
#include "core/geometry/CurveManager.h"

#include "core/ContentJson.h"
#include "core/ContentPath.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

namespace {

using Json = content::Json;

constexpr const char* kArea = "[CurveManager] ";

// The first problem found in a curves file: where, and what.
struct Problem {
    // Path inside the file, lengthened as the reading goes deeper, such as
    // curveShakeCam.keys[2].time.
    std::string place;
    std::string what;
};

// Empty means refused, for a non-number as for a number a float cannot hold: 1e39 is a finite
// double but lies above the float maximum of about 3.4e38.
std::optional<float> ReadNumber(const Json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    // Checked as a double first: a value beyond float range has no float to become.
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    return static_cast<float>(d);
}

// A tangent: a finite number, or "step".
std::optional<float> ReadTangent(const Json& value) {
    if (value.is_string() && value.get<std::string>() == "step") {
        return engine::AnimationCurve::kStepTangent;
    }
    return ReadNumber(value);
}

// What a curve's keys may hold. The curves are read over 0..1 (the progressive shake over a few
// seconds) and give fractions, scales and offsets of a few units; the volume curve gives the
// mixer's level in dB, from silence (-80) to a little above full volume. Tangents steeper than
// 10000 per unit of time only come from a slip of the pen.
struct KeyBounds {
    float timeMax;
    float valueMin;
    float valueMax;
};
constexpr float kMaxTangent = 10000.f;

// Chosen by exact name: if the volume curve were renamed only in the catalogue, it would get the
// general bounds and its -80 would be refused. A key at time 1.5 passes for curveShakeCam but not
// for curveVolumeSliderToDB.
KeyBounds BoundsOf(const std::string& name) {
    if (name == "curveVolumeSliderToDB") {
        return {1.f, -80.f, 10.f};
    }
    return {10.f, -10.f, 10.f};
}

std::string Text(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(v));
    return buffer;
}

// Both ends belong to the range: 10 passes against -10..10, while 11 gives "must be from -10 to
// 10, but is 11".
std::optional<Problem> OutOfBounds(const std::string& place, float v, float lo, float hi) {
    if (v >= lo && v <= hi) {
        return std::nullopt;
    }
    return Problem{place, "must be from " + Text(lo) + " to " + Text(hi) + ", but is " + Text(v)};
}

std::optional<Problem> CheckKey(const engine::Keyframe& key, const std::string& name,
                                const std::string& place) {
    const KeyBounds b = BoundsOf(name);
    if (auto p = OutOfBounds(place + ".time", key.time, 0.f, b.timeMax)) {
        return p;
    }
    if (auto p = OutOfBounds(place + ".value", key.value, b.valueMin, b.valueMax)) {
        return p;
    }
    for (const auto& [field, tangent] :
         {std::pair{".inTangent", key.inTangent}, std::pair{".outTangent", key.outTangent}}) {
        // The step marker stands for a jump, not a slope, so the steepness limit does not apply to
        // it.
        if (tangent != engine::AnimationCurve::kStepTangent) {
            if (auto p = OutOfBounds(place + field, tangent, -kMaxTangent, kMaxTangent)) {
                return p;
            }
        }
    }
    return std::nullopt;
}

// Assigns `out` only after the last key has passed, so a refusal leaves it as it was.
std::optional<Problem> ReadCurve(const Json& entry, const std::string& name, engine::AnimationCurve& out) {
    if (!entry.is_object()) {
        return Problem{name, "expected an object with \"keys\""};
    }
    // Looking for unknown fields first means a misspelt "keyz" is reported by name, not as a
    // missing "keys".
    for (const auto& [field, value] : entry.items()) {
        if (field != "keys") {
            return Problem{name + "." + field, "unknown field (a curve has only \"keys\")"};
        }
    }
    const auto keysIt = entry.find("keys");
    if (keysIt == entry.end()) {
        return Problem{name, "missing \"keys\""};
    }
    if (!keysIt->is_array() || keysIt->empty()) {
        return Problem{name + ".keys", "expected a list of at least one key"};
    }
    std::vector<engine::Keyframe> keys;
    keys.reserve(keysIt->size());
    for (size_t i = 0; i < keysIt->size(); ++i) {
        const Json& k = (*keysIt)[i];
        const std::string place = name + ".keys[" + std::to_string(i) + "]";
        if (!k.is_object()) {
            return Problem{place, "expected an object with \"time\" and \"value\""};
        }
        engine::Keyframe key;
        // Zero is a valid time and value, so presence needs its own flags. Tangents have none
        // because they may be omitted, which keeps the Keyframe's defaults.
        bool hasTime = false;
        bool hasValue = false;
        for (const auto& [field, value] : k.items()) {
            std::optional<float> read;
            if (field == "time" || field == "value") {
                read = ReadNumber(value);
                if (!read) {
                    return Problem{place + "." + field, "expected a finite number"};
                }
                (field == "time" ? key.time : key.value) = *read;
                (field == "time" ? hasTime : hasValue) = true;
            } else if (field == "inTangent" || field == "outTangent") {
                read = ReadTangent(value);
                if (!read) {
                    return Problem{place + "." + field, "expected a finite number or \"step\""};
                }
                (field == "inTangent" ? key.inTangent : key.outTangent) = *read;
            } else {
                return Problem{place + "." + field,
                               "unknown field (a key has time, value, inTangent, outTangent)"};
            }
        }
        if (!hasTime || !hasValue) {
            return Problem{place, hasTime ? "missing \"value\"" : "missing \"time\""};
        }
        if (std::optional<Problem> p = CheckKey(key, name, place)) {
            return p;
        }
        // The first key has no predecessor and may start anywhere within the bounds. Times 0, 0.5,
        // 0.5 are refused at keys[2].
        if (!keys.empty() && !(key.time > keys.back().time)) {
            return Problem{place + ".time", "times must increase strictly from key to key"};
        }
        keys.push_back(key);
    }
    out = engine::AnimationCurve(keys);
    return std::nullopt;
}

} // namespace

// Positions matter: entry i here must name entry i of the pointer table in CurveNamed, or a
// curve's keys would land in another member. A new curve needs a place in both tables and a larger
// size wherever 12 is written.
const std::array<const char*, 12>& CurveManager::CurveNames() {
    static const std::array<const char*, 12> names = {
        "curveEaseInBasic",         "curveEaseOutBasic",      "curveEaseInQuad",       "curveEaseInLinear",
        "curveEaseOutLinear",       "curveGaussLoop",         "curveShakeCam",         "progressiveShakeCam",
        "curveSizeModifiableValue", "modifiableValueCatchUp", "curveVolumeSliderToDB", "notificationY"};
    return names;
}

// The pointer leads into this component: it stays valid across a reload, which assigns to the same
// members, but not beyond the component's life.
engine::AnimationCurve* CurveManager::CurveNamed(std::string_view name) {
    engine::AnimationCurve* const curves[] = {
        &curveEaseInBasic,         &curveEaseOutBasic,      &curveEaseInQuad,       &curveEaseInLinear,
        &curveEaseOutLinear,       &curveGaussLoop,         &curveShakeCam,         &progressiveShakeCam,
        &curveSizeModifiableValue, &modifiableValueCatchUp, &curveVolumeSliderToDB, &notificationY};
    for (size_t i = 0; i < CurveNames().size(); ++i) {
        if (name == CurveNames()[i]) {
            return curves[i];
        }
    }
    return nullptr;
}

void CurveManager::Init() {
    // Set before the position check, so a misplaced catalogue is registered all the same. A later
    // Init on another catalogue replaces this one.
    instance = this;
    if (GetTransform().Position() != engine::Vector3(0.f)) {
        engine::Log::Info(
            "[CurveManager] ERROR position not at Zero, Generated Splines will have an offset!!");
    }
}

void CurveManager::OnDestroy() {
    // An older catalogue destroyed after a newer one has registered must not unregister the newer
    // one.
    if (instance == this) {
        instance = nullptr;
    }
}

bool CurveManager::LoadFromContent(const std::string& relativePath) {
    const std::string path = ContentPath(relativePath);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        engine::Log::Error(std::string(kArea) + "Refused " + path + ": cannot be opened for reading");
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return LoadFromText(text.str(), path);
}

bool CurveManager::LoadFromText(std::string_view text, const std::string& fileName) {
    auto refuse = [&](const Problem& p) {
        engine::Log::Error(std::string(kArea) + "Refused " + fileName + ": " + p.place + ": " + p.what);
        return false;
    };
    Json root;
    content::Check syntax(fileName);
    if (!content::ParseText(syntax, text, root)) {
        engine::Log::Error(std::string(kArea) + "Refused " + syntax.Error());
        return false;
    }
    if (!root.is_object()) {
        return refuse({"top level", "expected an object with one entry per curve"});
    }
    // Runs before the search for missing curves, so a misspelt name is reported as unknown instead
    // of its correct form as missing.
    for (const auto& [name, value] : root.items()) {
        if (CurveNamed(name) == nullptr) {
            return refuse({name, "unknown curve"});
        }
    }
    // Reading straight into the members would leave a mix of old and new curves if, say, the
    // eighth were refused.
    std::array<engine::AnimationCurve, 12> read;
    for (size_t i = 0; i < CurveNames().size(); ++i) {
        const std::string name = CurveNames()[i];
        const auto it = root.find(name);
        if (it == root.end()) {
            return refuse({name, "missing curve"});
        }
        if (const std::optional<Problem> p = ReadCurve(*it, name, read[i])) {
            return refuse(*p);
        }
    }
    // Nothing can be refused from here on, and CurveNamed finds a curve for each name because it
    // searches this same list.
    for (size_t i = 0; i < CurveNames().size(); ++i) {
        *CurveNamed(CurveNames()[i]) = std::move(read[i]);
    }
    return true;
}
