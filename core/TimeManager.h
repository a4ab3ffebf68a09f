#pragma once
// Owns the engine's time scale and physics step during play: normal time at every new game, a
// constant scale on request, and time warps (a slow- or fast-motion episode whose scale follows an
// authored curve over a fixed span of real time, after which normal time returns by itself). The
// physics step is always scaled with the time scale, so physics keeps its steps per scaled second.

#include "core/data/BaseDataSettings.h"

#include "engine/anim/AnimationCurve.h"
#include "engine/object/Component.h"

#include <optional>
#include <string>

class CoreGameManager;

// One time warp as a designer authors it.
struct TimewarpSettings : public BaseDataSettings {
    float DurationTimewarp = 0.f; // seconds of real time; 0 or less: the warp is never started
    // Time scale over the warp's normalized time 0..1; values below 0 count as 0.
    engine::AnimationCurve TimeScaleSinceStartWarp;
};

class TimeManager : public engine::Component {
public:
    TimeManager();

    // Editor-set: the standard slow-motion warp (content/timewarps.json, "bulletTime").
    TimewarpSettings _settingsBulletTime;

    // Reads the bullet-time warp from ContentPath(relativePath); on any problem it is logged, the
    // settings stay as they were and false is returned.
    bool LoadFromContent(const std::string& relativePath = "timewarps.json");

    // Stores the game and captures the physics step in force as the step of normal time.
    void Init(CoreGameManager* game);
    // Normal time: scale 1, the captured step, no warp.
    void Reset();
    // Advances the running warp while the game runs.
    void DoUpdate();
    // Scale := timeScaleNew (negative counts as 0); step := captured step x the scale in force.
    void ChangeTimeScaleTo(float timeScaleNew);
    // Starts (or restarts, replacing the running one) a warp; the scale changes at the next update.
    // A warp switched off or without a positive duration is ignored.
    void StartTimeWarp(const TimewarpSettings& settingsTimewarp);
    void StartTimeWarpBulletTime() { StartTimeWarp(_settingsBulletTime); }
    void StopTimeWarp() { Reset(); }

    bool IsTimeWarping() const { return _settingTimewarpCurrent.has_value(); }
    float FixedDTInit() const { return _fixedDTInit; }
    float TimeSinceTimeWarp() const { return _timeSinceTimeWarp; }
    float TimeSinceTimeWarpNormalized() const { return _timeSinceTimeWarpNormalized; }

private:
    CoreGameManager* _game = nullptr;
    float _fixedDTInit;                                      // physics step of normal time
    std::optional<TimewarpSettings> _settingTimewarpCurrent; // a copy: a caller's record may go
    float _timeSinceTimeWarp = 0.f;                          // real seconds since the warp started
    float _timeSinceTimeWarpNormalized = 0.f;                // _timeSinceTimeWarp / its duration
};
