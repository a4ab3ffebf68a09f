#pragma once
// Ribbons that face the camera: LineRenderer draws a polyline set by code; TrailRenderer leaves a
// trail behind its moving object, each point living `time` seconds of scaled time. Both draw with
// their material's "_Color" and "_MainTex" (plain white when none) times a colour from start to
// end, and a width from start to end.

#include "engine/render/Renderers.h"

#include <vector>

namespace engine {

// An owner whose line follows its own state: it says that its points are due, and the line asks
// it for them when they are next read (to be drawn, or by a caller). A frame that is not drawn
// reads none, so the work of a line that only serves the drawing is not done at all.
class LinePointSource {
public:
    // Fills `points` (emptied first) with the line's points now.
    virtual void FillLinePoints(std::vector<Vector3>& points) = 0;

protected:
    ~LinePointSource() = default;
};

class LineRenderer final : public Renderer {
public:
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    // Positions are world points, or points of this object's space when false.
    bool useWorldSpace = true;
    // Joins the last point to the first.
    bool loop = false;

    void SetPositions(std::vector<Vector3> positions) {
        _due = nullptr;
        _positions = std::move(positions);
    }
    void SetPosition(int index, const Vector3& p);
    int PositionCount() const { return static_cast<int>(Points().size()); }
    // Keeps the first `count` points (new ones at the origin).
    void SetPositionCount(int count);
    Vector3 GetPosition(int index) const;
    const std::vector<Vector3>& Positions() const { return Points(); }
    // The points are `source`'s, filled in at the next read (nullptr: no longer due; the points
    // stay as last filled). Any setting of points above cancels it.
    void SetPointsDue(LinePointSource* source) { _due = source; }
    bool PointsDueFrom(const LinePointSource* source) const { return _due == source && source != nullptr; }

    // World positions of the points, into `out` (cleared first).
    void WorldPositions(std::vector<Vector3>& out) const;
    Bounds WorldBounds() const override;

    void OnEnable() override;
    void OnDisable() override;
    ~LineRenderer() override;

private:
    const std::vector<Vector3>& Points() const {
        if (_due != nullptr) {
            LinePointSource* source = _due;
            _due = nullptr;
            _positions.clear();
            source->FillLinePoints(_positions);
        }
        return _positions;
    }

    mutable std::vector<Vector3> _positions;
    mutable LinePointSource* _due = nullptr;
    bool _listed = false;
};

class TrailRenderer final : public Renderer {
public:
    // How long a point lives, in seconds of scaled time.
    float time = 1.f;
    // A new point is laid once the object is this far from the last one.
    float minVertexDistance = 0.1f;
    float startWidth = 0.5f; // at the object
    float endWidth = 0.f;    // at the oldest point
    Color startColor = Color::White();
    Color endColor = Color::White().WithAlpha(0.f);
    // While false the trail lays no points (those laid still age and vanish).
    bool emitting = true;

    static constexpr int kMaxPoints = 256; // the oldest point gives way beyond this

    // Forgets every point.
    void Clear();
    // Points laid, from the oldest to the newest. The ribbon runs on from the newest to the
    // object itself while emitting.
    int PositionCount() const { return _count; }
    Vector3 GetPosition(int index) const;
    // Age in seconds of point `index`.
    float GetAge(int index) const;

    // Ages the points by dt, drops those older than `time` and lays a point where the object is
    // when it has none or has moved `minVertexDistance` from the newest. The render system calls it
    // once per frame with the frame's scaled time.
    void Step(float dt);
    Bounds WorldBounds() const override;

    void OnEnable() override;
    void OnDisable() override;
    ~TrailRenderer() override;

private:
    struct Point {
        Vector3 position;
        float age;
    };
    const Point& At(int i) const { return _points[static_cast<size_t>((_first + i) % kMaxPoints)]; }
    Point& At(int i) { return _points[static_cast<size_t>((_first + i) % kMaxPoints)]; }

    std::vector<Point> _points = std::vector<Point>(kMaxPoints); // ring, allocated once
    int _first = 0;
    int _count = 0;
    bool _listed = false;
};

} // namespace engine
