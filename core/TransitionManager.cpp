/*
 * Runs each visual change as a coroutine that waits, notes its start time and writes to its target
 * once per frame until the duration is over. The static methods pair the target's pointer with a
 * liveness handle and start the coroutine on the shared instance, which must be set first. Fades
 * and colour changes finish with one write after the loop, because the last frame inside it
 * usually falls short of the curve's end. Moves and stretches keep the value of their last frame.
 */
#include "core/TransitionManager.h"

#include "core/things/BaseSprite.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiElements.h"

#include <algorithm>
#include <stdexcept>

namespace {

float Now() {
    return static_cast<float>(engine::Time::TimeSinceLevelLoad());
}
float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

// The target's object, checked each frame: a destroyed target ends the change.
struct Target {
    // Taken when the change is requested, while the target surely exists. The coroutines also hold
    // a raw pointer, which they may use only after Alive() has returned true since their last
    // wait.
    engine::ObjectHandle handle;
    explicit Target(const engine::Component& c) : handle(c.GetGameObject().Handle()) {}
    explicit Target(const engine::Transform& t) : handle(t.GetGameObject().Handle()) {}
    bool Alive() const { return handle.IsAlive(); }
};

engine::Color Times(const engine::Color& c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a * f};
}

// Target and curve are taken by value because the coroutine outlives the call that started it. The
// curve gives the blend between the two alphas, not the alpha itself: from 1 to 0, a curve value
// of 0.25 sets 0.75. Clamping keeps the result between the two ends even if the curve overshoots.
engine::Routine crtn_ChangeAlpha(BaseSprite* sprite, Target target, float alphaStart, float alphaEnd,
                                 float delaySecs, float durationSecs, engine::AnimationCurve curve) {
    co_await engine::WaitForSeconds{delaySecs};
    // Read after the wait, so the delay does not eat into the duration.
    const float start = Now();
    while (Now() < start + durationSecs) {
        if (!target.Alive()) {
            co_return;
        }
        sprite->SetAlpha(alphaStart +
                         (alphaEnd - alphaStart) * Clamp01(curve((Now() - start) / durationSecs)));
        co_await engine::NextFrame{};
    }
    // With a duration of 0 the loop is skipped, which also avoids dividing by zero, and this write
    // alone applies the change.
    if (target.Alive()) {
        sprite->SetAlpha(alphaStart + (alphaEnd - alphaStart) * Clamp01(curve(1.f)));
    }
}

engine::Routine crtn_ChangeColor(engine::SpriteRenderer* renderer, Target target, engine::Color colStart,
                                 engine::Color colorEnd, float delaySecs, float durationSecs,
                                 engine::AnimationCurve curve) {
    co_await engine::WaitForSeconds{delaySecs};
    const float start = Now();
    while (Now() < start + durationSecs) {
        if (!target.Alive()) {
            co_return;
        }
        renderer->color = engine::LerpColor(colStart, colorEnd, curve((Now() - start) / durationSecs));
        co_await engine::NextFrame{};
    }
    if (target.Alive()) {
        // The end follows the curve, so one that returns to 0 leaves the renderer at colStart.
        renderer->color = engine::LerpColor(colStart, colorEnd, curve(1.f));
    }
}

engine::Routine crtn_ChangeTextColor(engine::Text* txt, Target target, engine::Color colStart,
                                     engine::Color colorEnd, float delaySecs, float durationSecs,
                                     engine::AnimationCurve curve) {
    co_await engine::WaitForSeconds{delaySecs};
    const float start = Now();
    while (Now() < start + durationSecs) {
        if (!target.Alive()) {
            co_return;
        }
        txt->color = engine::LerpColor(colStart, colorEnd, curve((Now() - start) / durationSecs));
        co_await engine::NextFrame{};
    }
    if (target.Alive()) {
        // Unlike the renderer's change, this ignores the curve's last value.
        txt->color = colorEnd;
    }
}

engine::Routine crtn_ChangeTextAlpha(engine::Text* txt, Target target, float delaySecs, float durationSecs,
                                     engine::AnimationCurve curve) {
    co_await engine::WaitForSeconds{delaySecs};
    const float start = Now();
    while (Now() < start + durationSecs) {
        if (!target.Alive()) {
            co_return;
        }
        // Here the curve is the alpha itself and is not clamped; red, green and blue stay as they
        // are.
        txt->color.a = curve((Now() - start) / durationSecs);
        co_await engine::NextFrame{};
    }
    if (target.Alive()) {
        txt->color.a = curve(1.f);
    }
}

engine::Routine crtn_MoveY(engine::Transform* tsfm, Target target, float delaySecs, float durationSecs,
                           float factorMove, engine::AnimationCurve curve) {
    // Even a zero wait would give up the current frame, so it is skipped to let the first move
    // happen within the call.
    if (delaySecs > 0.f) {
        co_await engine::WaitForSeconds{delaySecs};
    }
    if (!target.Alive()) {
        co_return;
    }
    const float start = Now();
    // Read after the delay, so the move starts from where the target stands by then. Each frame's
    // offset is added to this fixed position and does not accumulate: from y 2 with factorMove 3,
    // a curve value of 0.5 gives 3.5. X and z are written back too, which overrides other movement
    // of the target meanwhile.
    const engine::Vector3 initial = tsfm->LocalPosition();
    while (Now() < start + durationSecs) {
        if (!target.Alive()) {
            co_return;
        }
        tsfm->SetLocalPosition(initial +
                               engine::Vector3(0.f, factorMove * curve((Now() - start) / durationSecs), 0.f));
        co_await engine::NextFrame{};
    }
}

engine::Routine crtn_Scale(engine::Transform* tsfm, Target target, float delaySecs, float durationSecs,
                           float factorScale, engine::AnimationCurve curve) {
    co_await engine::WaitForSeconds{delaySecs};
    if (!target.Alive()) {
        co_return;
    }
    const float start = Now();
    const engine::Vector3 initial = tsfm->LocalScale();
    while (Now() < start + durationSecs) {
        if (!target.Alive()) {
            co_return;
        }
        // The factor is added, not multiplied: a vertical scale of 2 with factorScale 0.5 peaks at
        // 2.5 when the curve reaches 1.
        tsfm->SetLocalScale(initial +
                            engine::Vector3(0.f, factorScale * curve((Now() - start) / durationSecs), 0.f));
        co_await engine::NextFrame{};
    }
}

} // namespace

TransitionManager& TransitionManager::Running() {
    if (_instance == nullptr) {
        throw std::logic_error(
            "TransitionManager: a change was started before TransitionManager.Instance was set");
    }
    return *_instance;
}

void TransitionManager::ChangeAlpha(BaseSprite& sprite, float alphaStart, float alphaEnd, float delaySecs,
                                    float durationSecs, const engine::AnimationCurve& curveToUse) {
    engine::StartRoutine(Running(), crtn_ChangeAlpha(&sprite, Target(sprite), alphaStart, alphaEnd, delaySecs,
                                                     durationSecs, curveToUse));
}

void TransitionManager::ChangeColor(engine::SpriteRenderer& spriteRenderer, engine::Color colStart,
                                    engine::Color colorEnd, float delaySecs, float durationSecs,
                                    const engine::AnimationCurve& curveToUse) {
    engine::StartRoutine(Running(), crtn_ChangeColor(&spriteRenderer, Target(spriteRenderer), colStart,
                                                     colorEnd, delaySecs, durationSecs, curveToUse));
}

void TransitionManager::ChangeTextColor(engine::Text& txt, engine::Color colStart, engine::Color colorEnd,
                                        float delaySecs, float durationSecs,
                                        const engine::AnimationCurve& curveToUse) {
    engine::StartRoutine(Running(), crtn_ChangeTextColor(&txt, Target(txt), colStart, colorEnd, delaySecs,
                                                         durationSecs, curveToUse));
}

void TransitionManager::ChangeTextAlpha(engine::Text& txt, float delaySecs, float durationSecs,
                                        const engine::AnimationCurve& curveToUse) {
    // Checked first, so that a missing instance throws before the running change is stopped.
    TransitionManager& running = Running();
    engine::StopRoutine(_crtnChangeTxtAlpha);
    // Emptied before the start, so that a start that throws leaves no handle to the stopped
    // routine.
    _crtnChangeTxtAlpha = {};
    _crtnChangeTxtAlpha = engine::StartRoutine(
        running, crtn_ChangeTextAlpha(&txt, Target(txt), delaySecs, durationSecs, curveToUse));
}

void TransitionManager::MoveY(engine::Transform& tsfm, float delaySecs, float durationSecs, float factorMove,
                              const engine::AnimationCurve& curveToUse) {
    engine::StartRoutine(Running(),
                         crtn_MoveY(&tsfm, Target(tsfm), delaySecs, durationSecs, factorMove, curveToUse));
}

void TransitionManager::ChangeScale(engine::Transform& tsfm, float delaySecs, float durationSecs,
                                    float factorScale, const engine::AnimationCurve& curveToUse) {
    engine::StartRoutine(Running(),
                         crtn_Scale(&tsfm, Target(tsfm), delaySecs, durationSecs, factorScale, curveToUse));
}

engine::Routine TransitionManager::crtn_setImageAlpha(engine::Image& img, float delaySecs, float durationSecs,
                                                      engine::AnimationCurve curveToUse) {
    engine::Image* image = &img;
    const Target target(img);
    // Alpha is forced to 1 so that an earlier fade does not weaken this one. A colour of (1, 0.5,
    // 0) at curve value 0.5 becomes (0.5, 0.25, 0) with alpha 0.5. The image is read here without
    // a liveness check, so it must still exist when the routine begins.
    const engine::Color origin = img.color.WithAlpha(1.f);
    // Applied before the wait, so the image already shows the curve's start during the delay.
    image->color = Times(origin, curveToUse(0.f));
    co_await engine::WaitForSeconds{delaySecs};
    const float start = Now();
    while (Now() < start + durationSecs) {
        if (!target.Alive()) {
            co_return;
        }
        image->color = Times(origin, curveToUse((Now() - start) / durationSecs));
        co_await engine::NextFrame{};
    }
    if (target.Alive()) {
        image->color = Times(origin, curveToUse(1.f));
    }
}

void TransitionManager::Init(CoreGameManager* /*game*/) {
    _instance = this;
}

void TransitionManager::Reset() {
    engine::StopAllRoutines(*this);
    _crtnChangeTxtAlpha = {};
}

void TransitionManager::OnDestroy() {
    // A manager that has been replaced must not clear its successor's registration.
    if (_instance == this) {
        _instance = nullptr;
    }
    _crtnChangeTxtAlpha = {};
}
