/*
 * Drives the engine's time scale and physics step, and reads the slow-motion warp from JSON.
 * ReadCurve and ReadWarp fill local records and report trouble through one shared Check, so
 * LoadFromContent can replace the stored warp in a single move at its end. StartTimeWarp copies a
 * warp and zeroes its clock; DoUpdate then turns elapsed real time into a curve position and sets
 * scale and step, until Reset restores normal time. Steps are derived from the one captured by the
 * constructor or Init, so Init must run while time is normal.
 */
#include "core/TimeManager.h"

#include "core/ContentJson.h"
#include "core/ContentPath.h"
#include "core/CoreGameManager.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"

#include <algorithm>
#include <vector>

namespace content {
namespace {

// A curve as curves.json writes one: {"keys": [{"time", "value", "inTangent", "outTangent"}...]},
// at least one key, times strictly increasing.
bool ReadCurve(Check& check, const Json& v, const std::string& place, engine::AnimationCurve& out) {
    ObjectReader curve(check, v, place, {"keys", "note"});
    const Json* keys = curve.RequiredArray("keys");
    if (check.Failed() || keys == nullptr) {
        return false;
    }
    if (keys->empty()) {
        return check.Fail(place + ".keys", "needs at least one key");
    }
    std::vector<engine::Keyframe> read;
    for (size_t i = 0; i < keys->size(); ++i) {
        const std::string at = place + ".keys[" + std::to_string(i) + "]";
        ObjectReader key(check, (*keys)[i], at, {"time", "value", "inTangent", "outTangent"});
        engine::Keyframe k;
        // Normalized time of the warp; a time scale past 4 steps the physics too coarsely.
        key.Required("time", k.time, Range{0.0, 1.0});
        key.Required("value", k.value, Range{-1.0, 4.0});
        key.Optional("inTangent", k.inTangent, Range{-1000.0, 1000.0});
        key.Optional("outTangent", k.outTangent, Range{-1000.0, 1000.0});
        if (check.Failed()) {
            return false;
        }
        // Equal times fail too: 0, 0.5, 0.5 is refused at keys[2].time.
        if (!read.empty() && !(k.time > read.back().time)) {
            return check.Fail(at + ".time", "times must increase strictly from key to key");
        }
        read.push_back(k);
    }
    out = engine::AnimationCurve(read);
    return true;
}

bool ReadWarp(Check& check, const Json& v, const std::string& place, TimewarpSettings& out) {
    ObjectReader warp(check, v, place, {"IsInGame", "DurationTimewarp", "TimeScaleSinceStartWarp", "note"});
    TimewarpSettings read;
    warp.Optional("IsInGame", read.IsInGame);
    warp.Required("DurationTimewarp", read.DurationTimewarp, Range{0.0, 10.0, "s"});
    if (const Json* curve = warp.Field("TimeScaleSinceStartWarp", true);
        curve != nullptr && !check.Failed()) {
        // The result needs no test here: a failure stays in check, which is read just below,
        // before out is touched.
        ReadCurve(check, *curve, warp.PlaceOf("TimeScaleSinceStartWarp"), read.TimeScaleSinceStartWarp);
    }
    if (check.Failed()) {
        return false;
    }
    out = std::move(read);
    return true;
}

} // namespace
} // namespace content

// Captured here as well as in Init, so that a Reset or ChangeTimeScaleTo before Init has a step to
// work from.
TimeManager::TimeManager() : _fixedDTInit(engine::Time::FixedDeltaTime()) {}

bool TimeManager::LoadFromContent(const std::string& relativePath) {
    const std::string path = ContentPath(relativePath);
    content::Check check(path);
    content::Json json;
    TimewarpSettings bulletTime;
    if (content::ParseFile(check, path, json)) {
        content::ObjectReader file(check, json, "", {"bulletTime", "note"});
        if (const content::Json* warp = file.Field("bulletTime", true); warp != nullptr && !check.Failed()) {
            content::ReadWarp(check, *warp, "bulletTime", bulletTime);
        }
    }
    if (check.Failed()) {
        engine::Log::Error("[TimeManager] " + check.Error());
        return false;
    }
    _settingsBulletTime = std::move(bulletTime);
    return true;
}

void TimeManager::Init(CoreGameManager* game) {
    _game = game;
    _fixedDTInit = engine::Time::FixedDeltaTime();
}

void TimeManager::Reset() {
    engine::Time::SetTimeScale(1.f);
    engine::Time::SetFixedDeltaTime(_fixedDTInit);
    _settingTimewarpCurrent.reset();
}

void TimeManager::ChangeTimeScaleTo(float timeScaleNew) {
    engine::Time::SetTimeScale(timeScaleNew);
    // Reads the scale back from the engine, so the step matches the scale in force even where that
    // differs from the argument. With a captured step of 0.02 s, scale 0.5 gives 0.01 s. A running
    // warp is not cancelled: its next DoUpdate overwrites both values.
    engine::Time::SetFixedDeltaTime(_fixedDTInit * engine::Time::TimeScale());
}

void TimeManager::StartTimeWarp(const TimewarpSettings& settingsTimewarp) {
    // The duration test also protects the division in DoUpdate.
    if (!settingsTimewarp.IsInGame || !(settingsTimewarp.DurationTimewarp > 0.f)) {
        return;
    }
    _settingTimewarpCurrent = settingsTimewarp;
    _timeSinceTimeWarp = 0.f;
    _timeSinceTimeWarpNormalized = 0.f;
}

void TimeManager::DoUpdate() {
    if (_game == nullptr || !_game->IsGameRunning()) {
        return;
    }
    if (!_settingTimewarpCurrent || _game->IsPaused()) {
        return;
    }
    // Real time, because on scaled time a curve that reaches 0 would stop the warp's own clock and
    // the warp would never end. Paused frames return above and add nothing, so the warp continues
    // where it stood.
    _timeSinceTimeWarp += engine::Time::UnscaledDeltaTime();
    _timeSinceTimeWarpNormalized = _timeSinceTimeWarp / _settingTimewarpCurrent->DurationTimewarp;
    // In a 2 s warp, 0.5 s gives 0.25 and the curve is read there; at 2 s the value is 1 and
    // normal time returns without reading the curve.
    if (_timeSinceTimeWarpNormalized < 1.f) {
        // Authored keys may go down to -1, and tangents can carry the curve below its keys.
        const float scale = std::max(
            _settingTimewarpCurrent->TimeScaleSinceStartWarp.Evaluate(_timeSinceTimeWarpNormalized), 0.f);
        engine::Time::SetTimeScale(scale);
        engine::Time::SetFixedDeltaTime(_fixedDTInit * engine::Time::TimeScale());
    } else {
        Reset();
    }
}
