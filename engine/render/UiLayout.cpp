/*
 * Works out where UI objects lie on the screen. A UiFrame pairs a rectangle in the object's own
 * units with a matrix to pixels; FrameOf climbs to the nearest Canvas and applies ChildFrame on
 * the way back down. Corner, bounds and hit queries start from FrameOf and cache nothing.
 * ApplyLayouts writes instead of reading: it fits the safe areas first, since groups inside them
 * measure the result, then places the children of layout groups. Queries made before it see the
 * older rectangles.
 */
#include "engine/render/UiLayout.h"

#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiRegistry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

glm::mat3 Translate(const Vector2& t) {
    glm::mat3 m(1.f);
    // glm matrices are indexed by column, so the third one holds the shift.
    m[2] = glm::vec3(t, 1.f);
    return m;
}

glm::mat3 RotateScale(float radians, const Vector2& s) {
    const float c = std::cos(radians), n = std::sin(radians);
    glm::mat3 m(1.f);
    // Each column is a turned axis times its own scale: scaling happens first, along the object's
    // own axes, and then the turn.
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
    // The floors of 1 here and below keep a zero size from causing a division by zero or the
    // logarithm of 0.
    const float rw = std::max(1.f, canvas.referenceResolution.x);
    const float rh = std::max(1.f, canvas.referenceResolution.y);
    const float sx = std::max(1.f, static_cast<float>(Camera::ScreenWidth())) / rw;
    const float sy = std::max(1.f, static_cast<float>(Camera::ScreenHeight())) / rh;
    if (canvas.scaleMode == CanvasScaleMode::MatchWidthOrHeight) {
        const float m = math::Clamp01(canvas.matchWidthOrHeight);
        // Blends the logarithms so that doubling and halving cancel out: sx = 2, sy = 0.5 and m =
        // 0.5 give 1, where a plain average would give 1.25.
        return std::exp2(std::log2(sx) * (1.f - m) + std::log2(sy) * m);
    }
    // The smaller factor lets the whole reference area fit on the screen in both directions.
    return std::min(sx, sy);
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
    // These defaults stand for a child without a RectTransform: it fills its parent and turns
    // about the middle.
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
    // sizeDelta is added to the span between the anchors: in a parent 200 wide, anchors 0.25 and
    // 0.75 with a delta of 20 give 120. With equal anchors it is the whole size.
    const Vector2 size = hi - lo + sizeDelta;
    const Vector2 pivotAt = lo + (hi - lo) * pivot + anchored;

    const Transform& t = child.GetTransform();
    const Vector3 lp = t.LocalPosition();
    const Vector3 ls = t.LocalScale();
    UiFrame f;
    // Read from the right: scale and turn about the pivot, move the pivot into place, then apply
    // the parent's matrix. Another order would make the object swing around its parent's origin.
    f.toScreen = parent.toScreen * Translate(pivotAt + Vector2(lp.x, lp.y)) *
                 RotateScale(AngleAboutZ(t.LocalRotation()), Vector2(ls.x, ls.y));
    // The pivot is the origin of the child's own units: width 100 with pivot 0.5 runs from -50 to
    // 50.
    f.rect = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    return f;
}

// A Canvas on the object itself ends the climb, so a nested canvas ignores its parents. With no
// canvas above, the result is false and `out` is left as it was.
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
        // Without a canvas all four corners are zero, and ScreenRect then gives an empty rectangle
        // at the origin.
        return {};
    }
    const Rect& r = f.rect;
    return {f.ToScreen({r.x, r.y}), f.ToScreen({r.x, r.y + r.height}),
            f.ToScreen({r.x + r.width, r.y + r.height}), f.ToScreen({r.x + r.width, r.y})};
}

Rect RectTransformUtility::ScreenRect(const RectTransform& rect) {
    const auto c = GetScreenCorners(rect);
    // A turned rectangle is wider than its sides, so all four corners are compared.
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
    // The point is brought into the rectangle's own units, so a turned object is hit only within
    // its real outline, not its bounding box.
    const glm::vec3 local = glm::inverse(f.toScreen) * glm::vec3(screenPoint, 1.f);
    return f.rect.Contains({local.x, local.y});
}

// --- Layouts ---

namespace {

int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.Parent(); p != nullptr; p = p->Parent()) {
        ++d;
    }
    return d;
}

struct Placed {
    RectTransform* rect;
    Vector2 size;
};

// Fractions of the spare room left before the block: 0 (start), 0.5 (centre), 1 (end), with x
// from the left and y from the top.
Vector2 AlignmentOf(TextAnchor a) {
    // Needs the enum to count row by row, three to a row: value 5 is column 2 of row 1 and gives
    // (1, 0.5).
    const int i = static_cast<int>(a);
    return {0.5f * static_cast<float>(i % 3), 0.5f * static_cast<float>(i / 3)};
}

void Lay(LayoutGroup& group, std::vector<Placed>& placed) {
    UiFrame frame;
    if (!RectTransformUtility::FrameOf(group.GetGameObject(), frame)) {
        return;
    }
    placed.clear();
    for (Transform* child : group.GetTransform().Children()) {
        GameObject& c = child->GetGameObject();
        // Skipped children get no slot and no gap, and keep their old rectangle.
        if (!c.ActiveSelf() || c.IsDestroyed()) {
            continue;
        }
        auto* rt = c.GetComponent<RectTransform>();
        const auto* element = c.GetComponent<LayoutElement>();
        if (rt == nullptr || (element != nullptr && element->Enabled() && element->ignoreLayout)) {
            continue;
        }
        placed.push_back({rt, rt->sizeDelta});
    }
    if (placed.empty()) {
        return;
    }
    const RectOffset& pad = group.padding;
    const Vector2 inner(std::max(0.f, frame.rect.width - pad.left - pad.right),
                        std::max(0.f, frame.rect.height - pad.top - pad.bottom));
    const bool vertical = group.Vertical();
    const int along = vertical ? 1 : 0, across = vertical ? 0 : 1;
    const bool controlAlong = vertical ? group.childControlHeight : group.childControlWidth;
    const bool controlAcross = vertical ? group.childControlWidth : group.childControlHeight;
    const auto n = static_cast<float>(placed.size());
    const float gaps = group.spacing * (n - 1.f);
    float total = gaps;
    for (Placed& p : placed) {
        if (controlAlong) {
            // Equal shares of what the gaps leave: 320 of room, spacing 10 and three children give
            // (320 - 20) / 3 = 100 each.
            p.size[along] = std::max(0.f, (inner[along] - gaps) / n);
        }
        if (controlAcross) {
            p.size[across] = inner[across];
        }
        total += p.size[along];
    }
    const Vector2 align = AlignmentOf(group.childAlignment);
    // Positions from the group rectangle's bottom left (where the children's anchors are set).
    float cursor = vertical ? pad.bottom + inner.y - (inner.y - total) * align.y
                            : pad.left + (inner.x - total) * align.x;
    for (const Placed& p : placed) {
        Vector2 lo;
        if (vertical) {
            // y points up, so a column is filled downward: the height comes off first because `lo`
            // is the child's bottom edge.
            cursor -= p.size.y;
            lo = {pad.left + (inner.x - p.size.x) * align.x, cursor};
            cursor -= group.spacing;
        } else {
            // align.y counts from the top while y counts from the bottom, hence 1 - align.y.
            lo = {cursor, pad.bottom + (inner.y - p.size.y) * (1.f - align.y)};
            cursor += p.size.x + group.spacing;
        }
        RectTransform& rt = *p.rect;
        // With both anchors at the bottom left, ChildFrame takes sizeDelta as the full size, and
        // the pivot offset below puts the bottom left corner at `lo`.
        rt.anchorMin = rt.anchorMax = Vector2(0.f);
        rt.sizeDelta = p.size;
        rt.anchoredPosition = lo + p.size * rt.pivot;
    }
}

} // namespace

void RectTransformUtility::ApplyLayouts() {
    const auto& areas = ui::EnabledSafeAreas();
    if (!areas.empty()) {
        const Rect safe = Screen::SafeArea();
        const Vector2 screen(std::max(1, Screen::Width()), std::max(1, Screen::Height()));
        for (SafeArea* area : areas) {
            auto* rt = area->GetGameObject().GetComponent<RectTransform>();
            if (rt == nullptr) {
                rt = &area->GetGameObject().AddComponent<RectTransform>();
            }
            // Anchors are fractions of the parent: on a screen 2000 high, a top inset of 100 gives
            // anchorMax.y = 0.95. This matches the screen when the parent spans the whole canvas.
            rt->anchorMin = safe.Min() / screen;
            rt->anchorMax = safe.Max() / screen;
            rt->anchoredPosition = Vector2(0.f);
            rt->sizeDelta = Vector2(0.f);
        }
    }
    const auto& groups = ui::EnabledLayoutGroups();
    if (groups.empty()) {
        return;
    }
    struct Entry {
        int depth;
        LayoutGroup* group;
    };
    // Kept between calls to reuse their memory, so two calls must not overlap.
    static std::vector<Entry> order;
    static std::vector<Placed> placed;
    order.clear();
    for (LayoutGroup* g : groups) {
        order.push_back({Depth(g->GetTransform()), g});
    }
    // Outer groups first, so that an inner group lays out in the size its parent gave it.
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
    for (const Entry& e : order) {
        Lay(*e.group, placed);
    }
}

} // namespace engine
