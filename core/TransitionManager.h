#pragma once
// Small timed visual changes (fades, colour changes, vertical moves and stretches) run as staged
// routines on one shared component, so that any code starts one with a single static call and all
// of them stop together at a new game. Each change waits its delay, then drives its target every
// frame from an authored curve over its duration, on scaled time since the scene was loaded.
//
// A change whose target is destroyed while it runs ends at the next frame instead of writing to
// the freed target.

#include "engine/anim/AnimationCurve.h"
#include "engine/base/Color.h"
#include "engine/object/Component.h"
#include "engine/routine/Routine.h"

class BaseSprite;
class CoreGameManager;
namespace engine {
class Image;
class SpriteRenderer;
class Text;
class Transform;
} // namespace engine

class TransitionManager : public engine::Component {
public:
    // The component every change runs on; set by the core at start-up or by Init.
    static TransitionManager* Instance() { return _instance; }
    static void SetInstance(TransitionManager* instance) { _instance = instance; }

    // Each starts its routine on Instance(); starting one before Instance() is set is a caller error
    // (std::logic_error). Curves are copied: the caller's may go.
    static void ChangeAlpha(BaseSprite& sprite, float alphaStart, float alphaEnd, float delaySecs,
                            float durationSecs, const engine::AnimationCurve& curveToUse);
    static void ChangeColor(engine::SpriteRenderer& spriteRenderer, engine::Color colStart,
                            engine::Color colorEnd, float delaySecs, float durationSecs,
                            const engine::AnimationCurve& curveToUse);
    // For screen and world texts alike (one text component serves both here); ends exactly at colorEnd.
    static void ChangeTextColor(engine::Text& txt, engine::Color colStart, engine::Color colorEnd,
                                float delaySecs, float durationSecs,
                                const engine::AnimationCurve& curveToUse);
    // One text-alpha change runs at a time in the whole game: a new one stops the running one,
    // whichever text that drives.
    static void ChangeTextAlpha(engine::Text& txt, float delaySecs, float durationSecs,
                                const engine::AnimationCurve& curveToUse);
    // Starts at once when delaySecs is 0 (the target moves in the frame of the call).
    static void MoveY(engine::Transform& tsfm, float delaySecs, float durationSecs, float factorMove,
                      const engine::AnimationCurve& curveToUse);
    // Only the vertical scale changes; even a zero delay waits for the next frame.
    static void ChangeScale(engine::Transform& tsfm, float delaySecs, float durationSecs, float factorScale,
                            const engine::AnimationCurve& curveToUse);
    // The routine, not started: the image's colour (alpha 1) times the curve, all four channels.
    engine::Routine crtn_setImageAlpha(engine::Image& img, float delaySecs, float durationSecs,
                                       engine::AnimationCurve curveToUse);

    void Init(CoreGameManager* game);
    // Stops every change (each new game); targets keep what they were last set to.
    void Reset();
    void OnDestroy() override;

    // The running text-alpha change (empty when none).
    static engine::RoutineHandle RunningTextAlpha() {
        return _crtnChangeTxtAlpha.IsRunning() ? _crtnChangeTxtAlpha : engine::RoutineHandle{};
    }

private:
    static TransitionManager& Running();

    static inline TransitionManager* _instance = nullptr;
    static inline engine::RoutineHandle _crtnChangeTxtAlpha{};
};
