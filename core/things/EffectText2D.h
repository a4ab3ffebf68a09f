#pragma once
// A flying text on the screen-space UI (scores, bonuses): it is placed at the camera's screen point
// of a world anchor (its start position, or the character when it follows it), rises or falls along
// curveMoveUpDown by fUpDown reference pixels, fades along curveTxtAlpha and scales along cScale,
// all over the use's stop delay.

#include "core/things/SpecialEffect.h"

#include "engine/anim/AnimationCurve.h"

namespace engine {
class Text;
} // namespace engine

class EffectText2D : public SpecialEffect {
public:
    // --- Editor-set ---
    engine::Text* txtFlying = nullptr;
    engine::AnimationCurve curveTxtAlpha;
    engine::AnimationCurve curveMoveUpDown;
    engine::AnimationCurve curveMoveLeftRight; // kept for designers; no movement reads it
    engine::Vector3 offset{0.f};               // world offset from the anchor
    engine::AnimationCurve cScale;
    float fUpDown = 0.f;

    // Under the UI manager's effect root, at the use's start position, falling onto it from
    // 22 pixels above (fUpDown = -22), not following the character.
    void SetupBouncesOnGround(const std::string& text, const engine::Color& color);
    // The same with the authored fUpDown, following the character when asked; placed at once.
    void SetupFlyFromSky(const std::string& text, const engine::Color& color, bool isFollowChar_);

    bool DoUpdate() override;

    bool IsFollowChar() const { return _isFollowChar; }

private:
    void Setup(const std::string& text, const engine::Color& color);

    bool _isFollowChar = false;
};
