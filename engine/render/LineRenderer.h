#pragma once
// Ribbons that face the camera: LineRenderer draws a polyline set by code; TrailRenderer leaves a
// trail behind its moving object, each point living `time` seconds of scaled time. Both draw with
// their material's "_Color" and "_MainTex" (plain white when none) times a colour from start to
// end, and a width from start to end.

#include "engine/render/Renderers.h"

#include <vector>

namespace engine {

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

    void SetPositions(std::vector<Vector3> positions) { _positions = std::move(positions); }
    void SetPosition(int index, const Vector3& p);
    int PositionCount() const { return static_cast<int>(_positions.size()); }
    // Keeps the first `count` points (new ones at the origin).
    void SetPositionCount(int count);
    Vector3 GetPosition(int index) const;
    const std::vector<Vector3>& Positions() const { return _positions; }

    // World positions of the points, into `out` (cleared first).
    void WorldPositions(std::vector<Vector3>& out) const;
    Bounds WorldBounds() const override;

    void OnEnable() override;
    void OnDisable() override;
    ~LineRenderer() override;

private:
    std::vector<Vector3> _positions;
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
