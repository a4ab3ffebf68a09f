#pragma once
// The catalogue of shared animation curves: twelve named curves that fades, shakes, counters and the
// volume conversion all use, so that the framework and the game share one set of shapes. Their keys
// are authored in content/curves.json; the scene builder loads them (LoadFromContent) and the
// central game manager registers the catalogue (Init) in the first stage of its start-up.
//
// curves.json holds one entry per curve, each a list of keys:
//   { "curveShakeCam": { "keys": [ { "time": 0, "value": 0, "inTangent": 0, "outTangent": 4 }, ... ] },
//     ... }
// Every curve must be there, with at least one key, times finite and strictly increasing;
// tangents are optional (0), and "step" makes a tangent a step. Anything else refuses the whole
// file with one message naming the file, the place and the problem; the curves are then left as
// they were.

#include "engine/anim/AnimationCurve.h"
#include "engine/object/Component.h"

#include <array>
#include <string>
#include <string_view>

class CurveManager : public engine::Component {
public:
    // The registered catalogue; nullptr until Init has run.
    static CurveManager* Instance() { return instance; }

    engine::AnimationCurve curveEaseInBasic; // fade and flying-text progress over 0..1
    engine::AnimationCurve curveEaseOutBasic;
    engine::AnimationCurve curveEaseInQuad;
    engine::AnimationCurve curveEaseInLinear; // fade samples
    engine::AnimationCurve curveEaseOutLinear;
    engine::AnimationCurve curveGaussLoop;
    engine::AnimationCurve curveShakeCam;       // fixed camera shake over 0..1; HUD counter pulse
    engine::AnimationCurve progressiveShakeCam; // progressive shake amplitude from time 0
    engine::AnimationCurve curveSizeModifiableValue;
    engine::AnimationCurve modifiableValueCatchUp;
    engine::AnimationCurve curveVolumeSliderToDB; // volume slider 0..1 to the mixer level in dB
    engine::AnimationCurve notificationY;

    // The curves' names, in declaration order (the keys of curves.json).
    static const std::array<const char*, 12>& CurveNames();
    // The curve of that name, or nullptr.
    engine::AnimationCurve* CurveNamed(std::string_view name);

    // Registers this catalogue as Instance; a catalogue away from the world origin is reported
    // (its generated splines would be offset) and still serves.
    void Init();

    // Reads the twelve curves from ContentPath(relativePath). All or nothing: on any problem the
    // curves are left unchanged, the problem is logged and false is returned.
    bool LoadFromContent(const std::string& relativePath = "curves.json");
    // The same from text already read; `fileName` names the file in messages.
    bool LoadFromText(std::string_view text, const std::string& fileName);

    void OnDestroy() override;

private:
    static inline CurveManager* instance = nullptr;
};
