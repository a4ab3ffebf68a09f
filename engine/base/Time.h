#pragma once
// The engine clock. The runtime advances it once per frame (BeginFrame); everything else reads it.
// Durations are seconds. Scaled time stops under a time scale of 0; unscaled and real time do not.

#include <cstdint>

namespace engine {

namespace detail {
struct TimeState {
    float timeScale = 1.f;
    float fixedDeltaTime = 0.02f;
    float deltaTime = 0.f;
    float unscaledDeltaTime = 0.f;
    double scaledTime = 0.0;
    double unscaledTime = 0.0;
    double realtime = 0.0;
    double levelLoadScaledTime = 0.0;
    int64_t frameCount = 0;
    int targetFrameRate = -1;
    bool inFixedStep = false;
};
} // namespace detail

class Time {
public:
    static float TimeScale() { return s.timeScale; }
    // Negative scales are refused (kept at 0), as a clock cannot run backwards.
    static void SetTimeScale(float scale) { s.timeScale = scale < 0.f ? 0.f : scale; }

    // Duration of one physics step, in scaled seconds. 0 stops the physics steps.
    static float FixedDeltaTime() { return s.fixedDeltaTime; }
    static void SetFixedDeltaTime(float seconds) { s.fixedDeltaTime = seconds < 0.f ? 0.f : seconds; }

    // Scaled duration of this frame (inside a physics step: the step duration).
    static float DeltaTime() { return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime; }
    static float UnscaledDeltaTime() { return s.unscaledDeltaTime; }
    // Scaled time since start.
    static double ScaledTime() { return s.scaledTime; }
    static double UnscaledTime() { return s.unscaledTime; }
    // Real time since start; the headless driver advances it with its virtual clock.
    static double RealtimeSinceStartup() { return s.realtime; }
    static double TimeSinceLevelLoad() { return s.scaledTime - s.levelLoadScaledTime; }
    static int64_t FrameCount() { return s.frameCount; }

    // Frames per second the window driver aims for; -1 means the platform default (vsync).
    static int TargetFrameRate() { return s.targetFrameRate; }
    static void SetTargetFrameRate(int fps) { s.targetFrameRate = fps; }

    // A single frame never advances scaled time by more than this, so a stall does not make the
    // game jump (the physics steps catch up at most this much).
    static constexpr float kMaximumDeltaTime = 1.f / 3.f;

    // --- Driven by the runtime ---
    // Starts a frame that lasted `unscaledDelta` seconds, with the real clock now at `realtime`.
    static void BeginFrame(float unscaledDelta, double realtime);
    static void SetInFixedStep(bool inStep) { s.inFixedStep = inStep; }
    static void MarkLevelLoaded() { s.levelLoadScaledTime = s.scaledTime; }
    // Back to the state of a fresh process (tests and a new run of the runtime).
    static void Reset();

private:
    static inline detail::TimeState s{};
};

} // namespace engine
