/*
 * Drives one float property from a curve: Start finds the component behind the chosen property,
 * Play or PlayBackward put the value at one end of the curve and set the state, and Update then
 * advances it. On the way down, progress goes through curveToUse to Apply, which maps it into the
 * min/max range, and on to SetValue, which writes the property. currentState is what ties them
 * together, since Update does nothing unless a run is in progress. Start has to come before the
 * first value is applied, because the targets and initial values that SetValue relies on are
 * stored there.
 */
#include "core/things/GenericFloatParamModifier.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "engine/ui/UiElements.h"

#include <algorithm>

// The name table is indexed by the enumerator's number, so both must keep the same order. A value
// outside it comes back as its number: 14 gives "14".
std::string ValueToModifyName(ValueToModify value) {
    const int i = static_cast<int>(value);
    if (i >= 0 && i < static_cast<int>(kValueToModifyNames.size())) {
        return std::string(kValueToModifyNames[static_cast<size_t>(i)]);
    }
    return std::to_string(i);
}

// Looks up the light, renderer or graphic just for the property selected at this moment. If
// valueToModify changes later to one of those, its pointer is still null and SetValue skips it
// silently.
void GenericFloatParamModifier::Start() {
    rtsfm = GetGameObject().GetComponent<engine::RectTransform>();
    if (rtsfm != nullptr) {
        // Kept once so that the anchored offsets are added to a fixed base and do not pile up from
        // frame to frame.
        rtsfmInitAnchor = rtsfm->anchoredPosition;
    }
    currentState = ParamAnimState::None;
    switch (valueToModify) {
    case ValueToModify::TintColorAlpha:
        _meshRenderer = GetGameObject().GetComponent<engine::MeshRenderer>();
        if (_meshRenderer != nullptr) {
            colorInit = _meshRenderer->GetMaterial().GetColor(kTintColor);
        }
        break;
    case ValueToModify::LightIntensity:
        _light = GetGameObject().GetComponent<engine::Light>();
        break;
    case ValueToModify::GraphicColorAlpha:
        _graphicImage = GetGameObject().GetComponent<engine::Image>();
        if (_graphicImage == nullptr) {
            _graphicText = GetGameObject().GetComponent<engine::Text>();
        }
        break;
    default:
        break;
    }
    // Must come last: Play applies a value at once and so needs the targets found above.
    if (autoPlayOnStart) {
        Play();
    }
}

void GenericFloatParamModifier::SetValue(float v) {
    engine::Transform& t = GetTransform();
    switch (valueToModify) {
    case ValueToModify::RectTransformRotZ: {
        const engine::Vector3 e = t.EulerAngles();
        t.SetEulerAngles({e.x, e.y, v});
        break;
    }
    case ValueToModify::RectTransformRotY: {
        const engine::Vector3 e = t.EulerAngles();
        t.SetEulerAngles({e.x, v, e.z});
        break;
    }
    case ValueToModify::RectTransformRotX: {
        const engine::Vector3 e = t.EulerAngles();
        t.SetEulerAngles({v, e.y, e.z});
        break;
    }
    case ValueToModify::PositionY: {
        const engine::Vector3 p = t.Position();
        t.SetPosition({p.x, v, p.z});
        break;
    }
    case ValueToModify::PositionX: {
        const engine::Vector3 p = t.Position();
        t.SetPosition({v, p.y, p.z});
        break;
    }
    case ValueToModify::PositionZ: {
        const engine::Vector3 p = t.Position();
        t.SetPosition({p.x, p.y, v});
        break;
    }
    case ValueToModify::RtsfmLocalX:
        if (rtsfm != nullptr) {
            rtsfm->anchoredPosition = rtsfmInitAnchor + engine::Vector2(v, 0.f);
        }
        break;
    case ValueToModify::RtsfmLocalY:
        if (rtsfm != nullptr) {
            rtsfm->anchoredPosition = rtsfmInitAnchor + engine::Vector2(0.f, v);
        }
        break;
    case ValueToModify::ScaleUniform:
        t.SetLocalScale(engine::Vector3(v));
        break;
    case ValueToModify::LightIntensity:
        if (_light != nullptr) {
            _light->intensity = v;
        }
        break;
    case ValueToModify::TintColorAlpha:
        if (_meshRenderer != nullptr) {
            // Colour channels come from the material as Start found it, so a tint set on it
            // afterwards is overwritten here; the graphic case below keeps the current colour
            // instead.
            _meshRenderer->GetMaterial().SetColor(kTintColor, colorInit.WithAlpha(v));
        }
        break;
    case ValueToModify::GraphicColorAlpha:
        if (_graphicImage != nullptr) {
            _graphicImage->color = _graphicImage->color.WithAlpha(v);
        } else if (_graphicText != nullptr) {
            _graphicText->color = _graphicText->color.WithAlpha(v);
        }
        break;
    case ValueToModify::RotLocalY:
        // Multiplies onto the present rotation, so v acts as a step and not as an angle to reach:
        // a steady v of 2 turns the object 120 degrees in 60 frames.
        t.SetLocalRotation(t.LocalRotation() * engine::math::Euler(0.f, v, 0.f));
        break;
    default:
        engine::Log::Warning("[GenericFloatParamModifier] valueToModify: " +
                             ValueToModifyName(valueToModify) + " not supported");
        break;
    }
}

void GenericFloatParamModifier::Apply(float c) {
    // A curve may overshoot, so its answer is held in range first. With minValue 2 and maxValue 6,
    // 0.25 gives 3 and 1.2 gives 6.
    c = std::clamp(c, 0.f, 1.f);
    SetValue(minValue + (maxValue - minValue) * c);
}

// Interrupts a backward run by jumping to the curve's start. The value shown now is that of
// curve(0) even with a timeOffset, which first counts in the next Update.
void GenericFloatParamModifier::Play() {
    if (currentState == ParamAnimState::PlayForward) {
        return;
    }
    Apply(curveToUse.Evaluate(0.f));
    currentState = ParamAnimState::PlayForward;
    timeSinceStartAnim = timeOffset;
}

void GenericFloatParamModifier::PlayBackward() {
    if (currentState == ParamAnimState::PlayBackward) {
        return;
    }
    Apply(curveToUse.Evaluate(1.f));
    currentState = ParamAnimState::PlayBackward;
    timeSinceStartAnim = 0.f;
}

void GenericFloatParamModifier::Update() {
    if (currentState != ParamAnimState::PlayForward && currentState != ParamAnimState::PlayBackward) {
        return;
    }
    timeSinceStartAnim += engine::Time::DeltaTime();
    if (animWith == EnumAnimFloat::Time) {
        if (isLoop && timeSinceStartAnim > timeTotal) {
            // Subtracting keeps the overshoot, so the loop does not drift: with timeTotal 2, a
            // clock of 2.1 becomes 0.1 and progress 0.05.
            timeSinceStartAnim -= timeTotal;
        }
        factorAnim = timeSinceStartAnim / timeTotal;
    } else {
        const engine::Camera* camera = engine::Camera::Main();
        // A heading of 90 degrees gives progress 0.25. Without a main camera progress is 0, which
        // holds the value at the starting end of the run.
        factorAnim = camera != nullptr ? camera->GetTransform().EulerAngles().y / 360.f : 0.f;
    }
    if (currentState == ParamAnimState::PlayForward) {
        Apply(curveToUse.Evaluate(factorAnim));
        if (factorAnim > 1.f) {
            // The last frame usually lands past the end, for example at 1.04, so the value is set
            // again at exactly 1. Progress of exactly 1 does not end the run yet.
            Apply(curveToUse.Evaluate(1.f));
            currentState = ParamAnimState::None;
        }
    } else {
        // Same clock, mirrored curve: progress 0.25 reads the curve at 0.75.
        Apply(curveToUse.Evaluate(1.f - factorAnim));
        if (factorAnim > 1.f) {
            Apply(curveToUse.Evaluate(0.f));
            currentState = ParamAnimState::None;
        }
    }
}
