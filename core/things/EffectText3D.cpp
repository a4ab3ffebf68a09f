/*
 * Moves and fades a text that stands in the world. Init stores the authored font size, SetupFly
 * loads the values of one use and restores that size, and DoUpdate places the text afresh from its
 * anchor. A special size must therefore be set with SetFontSize after SetupFly.
 */
#include "core/things/EffectText3D.h"

#include "core/CoreGameManager.h"
#include "core/geometry/CurveManager.h"
#include "core/things/BaseCameraManager.h"

#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"

namespace {

float EaseIn(float t) {
    const CurveManager* curves = CurveManager::Instance();
    return curves != nullptr ? curves->curveEaseInBasic.Evaluate(t) : t;
}

} // namespace

void EffectText3D::Init() {
    SpecialEffect::Init();
    _fontSizeInit = txt3DFlying != nullptr ? txt3DFlying->fontSize : 0.f;
}

void EffectText3D::SetupFly(const std::string& txtToShow_, bool isFollowChar_, const engine::Color& color,
                            const engine::Vector3& offset_, bool isBillboard_) {
    if (txt3DFlying != nullptr) {
        txt3DFlying->text = txtToShow_;
        txt3DFlying->fontSize = _fontSizeInit;
    }
    _isFollowChar = isFollowChar_;
    _isBillboard = isBillboard_;
    _colUpdate = color;
    _offsetFixed = offset_;
}

void EffectText3D::SetFontSize(float size) {
    if (txt3DFlying != nullptr) {
        txt3DFlying->fontSize = size;
    }
}

bool EffectText3D::DoUpdate() {
    if (!SpecialEffect::DoUpdate()) {
        return false;
    }
    const float t = UseProgress();
    const float alpha = curveTxtAlpha.Evaluate(EaseIn(t));
    // The curve replaces the alpha of the colour given to SetupFly; only its red, green and blue
    // last.
    _colUpdate.a = alpha;
    if (txt3DFlying != nullptr) {
        txt3DFlying->color = _colUpdate;
    }
    // The offset grows with the curve: with a factor of 1 and a curve value of 0.5, the text is
    // half a unit up.
    const engine::Vector3 vertical = engine::math::Up() * (factorUpDown * curveMoveUpDown.Evaluate(t));
    CoreGameManager* game = Game();
    const bool follow = _isFollowChar && game != nullptr && game->GameManagerSpecific != nullptr;
    const engine::Vector3 anchor = follow ? game->PosChar() : _posInit;
    GetTransform().SetPosition(anchor + _offsetFixed + vertical);
    if (_isBillboard && game != nullptr && game->GameManagerSpecific != nullptr) {
        if (const BaseCameraManager* camera = game->cam()) {
            // Copying the camera's rotation, instead of aiming at its position, keeps the text
            // parallel to the screen.
            GetTransform().SetRotation(camera->GetTransform().Rotation());
        }
    }
    return true;
}
