#include "engine/render/UiLayout.h"

#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiElements.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

glm::mat3 Translate(const Vector2& t) {
    glm::mat3 m(1.f);
    m[2] = glm::vec3(t, 1.f);
    return m;
}

glm::mat3 RotateScale(float radians, const Vector2& s) {
    const float c = std::cos(radians), n = std::sin(radians);
    glm::mat3 m(1.f);
    m[0] = glm::vec3(c * s.x, n * s.x, 0.f);
    m[1] = glm::vec3(-n * s.y, c * s.y, 0.f);
    return m;
}

// Turn about Z of a rotation: where it takes the X axis.
float AngleAboutZ(const Quaternion& q) {
    const Vector3 x = q * Vector3(1.f, 0.f, 0.f);
    return std::atan2(x.y, x.x);
}

} // namespace

float RectTransformUtility::CanvasScale(const Canvas& canvas) {
    const float rw = std::max(1.f, canvas.referenceResolution.x);
    const float rh = std::max(1.f, canvas.referenceResolution.y);
    return std::min(static_cast<float>(Camera::ScreenWidth()) / rw,
                    static_cast<float>(Camera::ScreenHeight()) / rh);
}

UiFrame RectTransformUtility::CanvasFrame(const Canvas& canvas) {
    const float s = CanvasScale(canvas);
    UiFrame f;
    f.toScreen = glm::mat3(1.f);
    f.toScreen[0][0] = s;
    f.toScreen[1][1] = s;
    f.rect = {0.f, 0.f, static_cast<float>(Camera::ScreenWidth()) / s,
              static_cast<float>(Camera::ScreenHeight()) / s};
    return f;
}

UiFrame RectTransformUtility::ChildFrame(const UiFrame& parent, GameObject& child) {
    Vector2 anchorMin(0.f), anchorMax(1.f), pivot(0.5f), anchored(0.f), sizeDelta(0.f);
    if (const auto* rt = child.GetComponent<RectTransform>()) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
        pivot = rt->pivot;
        anchored = rt->anchoredPosition;
        sizeDelta = rt->sizeDelta;
    }
    const Rect& p = parent.rect;
    const Vector2 lo = p.Min() + anchorMin * Vector2(p.width, p.height);
    const Vector2 hi = p.Min() + anchorMax * Vector2(p.width, p.height);
    const Vector2 size = hi - lo + sizeDelta;
    const Vector2 pivotAt = lo + (hi - lo) * pivot + anchored;

    const Transform& t = child.GetTransform();
    const Vector3 lp = t.LocalPosition();
    const Vector3 ls = t.LocalScale();
    UiFrame f;
    f.toScreen = parent.toScreen * Translate(pivotAt + Vector2(lp.x, lp.y)) *
                 RotateScale(AngleAboutZ(t.LocalRotation()), Vector2(ls.x, ls.y));
    f.rect = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    return f;
}

bool RectTransformUtility::FrameOf(GameObject& object, UiFrame& out) {
    if (const auto* canvas = object.GetComponent<Canvas>()) {
        out = CanvasFrame(*canvas);
        return true;
    }
    Transform* parent = object.GetTransform().Parent();
    if (parent == nullptr) {
        return false;
    }
    UiFrame above;
    if (!FrameOf(parent->GetGameObject(), above)) {
        return false;
    }
    out = ChildFrame(above, object);
    return true;
}

std::array<Vector2, 4> RectTransformUtility::GetScreenCorners(const RectTransform& rect) {
    UiFrame f;
    if (!FrameOf(rect.GetGameObject(), f)) {
        return {};
    }
    const Rect& r = f.rect;
    return {f.ToScreen({r.x, r.y}), f.ToScreen({r.x, r.y + r.height}),
            f.ToScreen({r.x + r.width, r.y + r.height}), f.ToScreen({r.x + r.width, r.y})};
}

Rect RectTransformUtility::ScreenRect(const RectTransform& rect) {
    const auto c = GetScreenCorners(rect);
    Vector2 lo = c[0], hi = c[0];
    for (const Vector2& p : c) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect,
                                                        const Vector2& screenPoint) {
    UiFrame f;
    if (!FrameOf(rect.GetGameObject(), f)) {
        return false;
    }
    const float det = glm::determinant(f.toScreen);
    if (std::fabs(det) < 1e-12f) {
        return false; // scaled to nothing
    }
    const glm::vec3 local = glm::inverse(f.toScreen) * glm::vec3(screenPoint, 1.f);
    return f.rect.Contains({local.x, local.y});
}

} // namespace engine
