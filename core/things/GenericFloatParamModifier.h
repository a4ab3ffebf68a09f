#pragma once
// Animates one float property of its object (a position or rotation axis, a uniform scale, a
// light's intensity, a colour's alpha, an anchored UI offset) between minValue and maxValue along
// an authored curve, forwards or backwards, once or looping, driven by time or by the main
// camera's heading. It takes the engine's calls itself: its targets are found before the first
// frame, and each frame advances the animation.
//
// Progress p in [0, 1] sets the value minValue + (maxValue - minValue) x curve(p), the curve's
// answer held to [0, 1]. A forward animation ends (state None, value at curve(1)) in the first
// frame whose progress passes 1; a backward one at curve(0). A looping time animation winds its
// clock back by timeTotal at most once a frame, so it ends only in a frame longer than timeTotal.

#include "engine/anim/AnimationCurve.h"
#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <array>
#include <string>
#include <string_view>

namespace engine {
class Image;
class Light;
class MeshRenderer;
class RectTransform;
class Text;
} // namespace engine

enum class ValueToModify : int {
    None = 0,
    RectTransformRotZ = 1, // Euler angles (x, y, v)
    PositionY = 2,         // world position (x, v, z)
    PositionX = 3,
    PositionZ = 4,
    RtsfmLocalX = 5, // anchored position = the initial one + (v, 0)
    RtsfmLocalY = 6,
    RectTransformRotY = 7,
    RectTransformRotX = 8,
    ScaleUniform = 9,       // local scale (v, v, v)
    LightIntensity = 10,    // the object's light
    TintColorAlpha = 11,    // the mesh renderer's material colour "_TintColor", alpha v
    GraphicColorAlpha = 12, // the UI graphic's (image, else text) colour, alpha v
    RotLocalY = 13,         // turns by v degrees about the object's own y axis at every setting
};
inline constexpr std::array<std::string_view, 14> kValueToModifyNames{
    "None",           "RectTransformRotZ", "PositionY",         "PositionX",         "PositionZ",
    "RtsfmLocalX",    "RtsfmLocalY",       "RectTransformRotY", "RectTransformRotX", "ScaleUniform",
    "LightIntensity", "TintColorAlpha",    "GraphicColorAlpha", "RotLocalY"};
std::string ValueToModifyName(ValueToModify value);

enum class EnumAnimFloat : int { Time = 0, CameraAngleY = 1 };
enum class ParamAnimState : int { None = 0, PlayForward = 1, Stopped = 2, PlayBackward = 3 };

class GenericFloatParamModifier : public engine::Component {
public:
    static constexpr const char* kTintColor = "_TintColor";

    // --- Editor-set ---
    ValueToModify valueToModify = ValueToModify::None;
    EnumAnimFloat animWith = EnumAnimFloat::Time;
    bool autoPlayOnStart = false;
    bool isLoop = false;
    float timeTotal = 1.f;  // seconds of one run
    float timeOffset = 0.f; // seconds a forward run starts into its curve
    float minValue = 0.f;
    float maxValue = 1.f;
    engine::AnimationCurve curveToUse = engine::AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);

    // --- Run time ---
    ParamAnimState currentState = ParamAnimState::None;
    float timeSinceStartAnim = 0.f;
    float factorAnim = 0.f;
    engine::RectTransform* rtsfm = nullptr;
    engine::Vector2 rtsfmInitAnchor{0.f};
    engine::Color colorInit = engine::Color::Clear();

    // Applies v to the property named by valueToModify.
    void SetValue(float v);
    // From the start of the curve (nothing when already playing forward).
    void Play();
    // From the end of the curve back (nothing when already playing backward).
    void PlayBackward();
    // The value at curve(c) (c held to [0, 1]).
    void Apply(float c);

    void Start() override;
    void Update() override;

private:
    engine::Light* _light = nullptr;
    engine::MeshRenderer* _meshRenderer = nullptr;
    engine::Image* _graphicImage = nullptr; // the UI graphic: an image, else a text
    engine::Text* _graphicText = nullptr;
};
