/*
 * Keeps a UI text over a point of the world while curves drive its height, alpha and scale. A use
 * begins with one of the two public setups, which share Setup for parent, start position, text and
 * colour. DoUpdate lets SpecialEffect advance first and stops when that returns false; otherwise
 * it computes the place afresh from the anchor, so no error builds up from frame to frame.
 */
#include "core/things/EffectText2D.h"

#include "core/CoreGameManager.h"
#include "core/geometry/CurveManager.h"
#include "core/things/ThingsInternal.h"
#include "core/ui/CoreUIManager.h"

#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"

#include <cmath>

namespace {

constexpr float kBounceUpDown = -22.f;

float EaseIn(float t) {
    const CurveManager* curves = CurveManager::Instance();
    // Without a curve manager the progress is used as it is.
    return curves != nullptr ? curves->curveEaseInBasic.Evaluate(t) : t;
}

// Moves a UI element so that its pivot lands on the screen point (its local x, y are canvas units
// of its parent).
void PlaceAtScreenPoint(engine::GameObject& object, const engine::Vector2& screen) {
    engine::Transform* parent = object.GetTransform().Parent();
    engine::UiFrame parentFrame;
    engine::UiFrame own;
    if (parent == nullptr || !engine::RectTransformUtility::FrameOf(parent->GetGameObject(), parentFrame) ||
        !engine::RectTransformUtility::FrameOf(object, own)) {
        return;
    }
    const glm::mat2 linear(parentFrame.toScreen);
    // A parent scaled to zero on an axis has no inverse; the element then stays where it is.
    if (std::fabs(glm::determinant(linear)) < 1e-12f) {
        return;
    }
    // A difference of two screen points needs only the linear part of the frame, not its
    // translation. If one canvas unit covers 2 pixels, a gap of 100 pixels becomes a move of 50
    // units.
    const engine::Vector2 delta = glm::inverse(linear) * (screen - own.ToScreen(engine::Vector2(0.f)));
    engine::Transform& t = object.GetTransform();
    const engine::Vector3 lp = t.LocalPosition();
    t.SetLocalPosition({lp.x + delta.x, lp.y + delta.y, lp.z});
}

} // namespace

void EffectText2D::Setup(const std::string& text, const engine::Color& color) {
    CoreGameManager* game = Game();
    if (game != nullptr && game->UIManager != nullptr && game->UIManager->rootAllUIEffects != nullptr) {
        GetTransform().SetParent(game->UIManager->rootAllUIEffects, true);
    }
    // Scale and position are set after the change of parent, so that it cannot alter them.
    GetTransform().SetLocalScale(engine::Vector3(1.f));
    GetTransform().SetPosition(_posInit);
    if (txtFlying != nullptr) {
        txtFlying->color = color;
        txtFlying->text = text;
    }
}

void EffectText2D::SetupBouncesOnGround(const std::string& text, const engine::Color& color) {
    Setup(text, color);
    fUpDown = kBounceUpDown;
    _isFollowChar = false;
}

void EffectText2D::SetupFlyFromSky(const std::string& text, const engine::Color& color, bool isFollowChar_) {
    Setup(text, color);
    _isFollowChar = isFollowChar_;
    DoUpdate();
}

bool EffectText2D::DoUpdate() {
    if (!SpecialEffect::DoUpdate()) {
        return false;
    }
    const float t = UseProgress();
    if (txtFlying != nullptr) {
        txtFlying->color.a = curveTxtAlpha.Evaluate(EaseIn(t));
    }
    // The curve is inverted, so the offset shrinks as the curve rises: with fUpDown 1 and a curve
    // from 0 to 1, the text starts one unit above the anchor and ends on it.
    const engine::Vector3 vertical = engine::math::Up() * (fUpDown * (1.f - curveMoveUpDown.Evaluate(t)));
    CoreGameManager* game = Game();
    const engine::Vector3 anchor =
        _isFollowChar && game != nullptr && game->GameManagerSpecific != nullptr ? game->PosChar() : _posInit;
    // Without a camera the text keeps its last place, but its scale still follows the curve.
    if (const engine::Camera* camera = things_internal::CurrentCamera(game)) {
        const engine::Vector3 screen = camera->WorldToScreenPoint(anchor + offset + vertical);
        PlaceAtScreenPoint(GetGameObject(), {screen.x, screen.y});
    }
    GetTransform().SetLocalScale(engine::Vector3(1.f) * cScale.Evaluate(t));
    return true;
}
