/*
 * Supplies the points and bounds of two camera-facing ribbons. A line hands out a list set by
 * code, or pulls it from its source at the first read after the source was marked due. A trail
 * keeps a ring of aged points, and each Step ages them, drops the expired ones and then may lay a
 * new one. Enabling enters a renderer in the registry's list; disabling or destroying it takes it
 * out, and both calls share _listed.
 */
#include "engine/render/LineRenderer.h"

#include "engine/object/GameObject.h"
#include "engine/render/RenderRegistry_internal.h"

#include <algorithm>

namespace engine {

// --- LineRenderer ---

void LineRenderer::SetPosition(int index, const Vector3& p) {
    if (index >= 0 && index < PositionCount()) { // fills due points first: the others stay
        _positions[static_cast<size_t>(index)] = p;
    }
}

void LineRenderer::SetPositionCount(int count) {
    if (count <= 0) {
        _due = nullptr; // nothing of the due points would be kept
    }
    // Called for its effect: a pending fill runs now, so the resize works on the filled points and
    // a later read cannot overwrite the new count.
    Points();
    _positions.resize(static_cast<size_t>(std::max(0, count)), Vector3(0.f));
}

Vector3 LineRenderer::GetPosition(int index) const {
    const std::vector<Vector3>& points = Points();
    return index >= 0 && index < static_cast<int>(points.size()) ? points[static_cast<size_t>(index)] : Vector3(0.f);
}

void LineRenderer::WorldPositions(std::vector<Vector3>& out) const {
    out.clear();
    const std::vector<Vector3>& points = Points();
    if (useWorldSpace) {
        out.insert(out.end(), points.begin(), points.end());
        return;
    }
    const Matrix4 m = GetTransform().LocalToWorldMatrix();
    for (const Vector3& p : points) {
        out.push_back(Vector3(m * Vector4(p, 1.f)));
    }
}

Bounds LineRenderer::WorldBounds() const {
    Bounds b;
    const Matrix4 m = useWorldSpace ? Matrix4(1.f) : GetTransform().LocalToWorldMatrix();
    const std::vector<Vector3>& points = Points();
    for (size_t i = 0; i < points.size(); ++i) {
        const Vector3 p = Vector3(m * Vector4(points[i], 1.f));
        if (i == 0) {
            // The first point replaces the centre, because a default box sits at the origin and
            // growing it from there would stretch the bounds to the origin.
            b.center = p;
        } else {
            b.Encapsulate(p);
        }
    }
    b.extents += Vector3(std::max(startWidth, endWidth) * 0.5f);
    return b;
}

void LineRenderer::OnEnable() {
    detail::List(this, _listed);
}
void LineRenderer::OnDisable() {
    detail::Unlist(this, _listed);
}
LineRenderer::~LineRenderer() {
    detail::Unlist(this, _listed);
}

// --- TrailRenderer ---

void TrailRenderer::Clear() {
    _first = 0;
    _count = 0;
}

Vector3 TrailRenderer::GetPosition(int index) const {
    return index >= 0 && index < _count ? At(index).position : Vector3(0.f);
}

float TrailRenderer::GetAge(int index) const {
    return index >= 0 && index < _count ? At(index).age : 0.f;
}

void TrailRenderer::Step(float dt) {
    for (int i = 0; i < _count; ++i) {
        At(i).age += dt;
    }
    // All points age by the same dt and new ones start at 0, so index 0 is the oldest and the loop
    // can stop at the first point still young enough.
    while (_count > 0 && At(0).age > time) {
        _first = (_first + 1) % kMaxPoints;
        --_count;
    }
    if (!emitting) {
        return;
    }
    const Vector3 here = GetTransform().Position();
    if (_count > 0 && glm::length(here - At(_count - 1).position) < minVertexDistance) {
        return;
    }
    // A full ring gives up its oldest point. With _first at 255 it wraps to 0, and At(255) below
    // then names the slot just freed.
    if (_count == kMaxPoints) {
        _first = (_first + 1) % kMaxPoints;
        --_count;
    }
    At(_count) = {here, 0.f};
    ++_count;
}

Bounds TrailRenderer::WorldBounds() const {
    Bounds b;
    // The ribbon runs on to the object itself, so its position belongs in the box even when no
    // point is laid.
    b.center = GetTransform().Position();
    for (int i = 0; i < _count; ++i) {
        b.Encapsulate(At(i).position);
    }
    b.extents += Vector3(std::max(startWidth, endWidth) * 0.5f);
    return b;
}

void TrailRenderer::OnEnable() {
    detail::List(this, _listed);
}
void TrailRenderer::OnDisable() {
    detail::Unlist(this, _listed);
    Clear(); // a trail does not stretch from where its object was hidden to where it comes back
}
TrailRenderer::~TrailRenderer() {
    detail::Unlist(this, _listed);
}

} // namespace engine
