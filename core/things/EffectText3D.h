#pragma once
// A flying text in the world: it stands at its start position (or the character's, when it
// follows it) plus a fixed offset, rises along curveMoveUpDown by factorUpDown units and fades
// along curveTxtAlpha over the use's stop delay; a billboard text turns with the camera.

#include "core/things/SpecialEffect.h"

#include "engine/anim/AnimationCurve.h"

namespace engine {
class Text;
} // namespace engine

class EffectText3D : public SpecialEffect {
public:
    // --- Editor-set ---
    engine::Text* txt3DFlying = nullptr;
    engine::AnimationCurve curveTxtAlpha;
    engine::AnimationCurve curveMoveUpDown;
    float factorUpDown = 0.f;

    bool IsBillboard() const { return _isBillboard; }
    void SetIsBillboard(bool billboard) { _isBillboard = billboard; }

    // One-time: remembers the authored font size.
    void Init() override;
    using SpecialEffect::Init;
    // Text, colour, offset and billboard of this use; the font size back to the authored one.
    void SetupFly(const std::string& txtToShow_, bool isFollowChar_, const engine::Color& color,
                  const engine::Vector3& offset_, bool isBillboard_);
    void SetFontSize(float size);

    bool DoUpdate() override;

    bool IsFollowChar() const { return _isFollowChar; }
    engine::Vector3 OffsetFixed() const { return _offsetFixed; }

private:
    bool _isBillboard = false;
    engine::Color _colUpdate = engine::Color::White();
    engine::Vector3 _offsetFixed{0.f};
    bool _isFollowChar = false;
    float _fontSizeInit = 0.f;
};
