/*
 * Draws the atlas shapes as mathematical outlines. RasteriseShapeCells walks the kShapes table and
 * calls each shape's function at every pixel centre of its cell, with x and y in 0..1 and y up.
 * Most functions build a signed distance (negative inside) from boxes, polygons, segments and
 * arcs, join or cut these with min and max, and let Coverage turn the result into a soft edge. The
 * table's order is the cell number used by the name and border lookups and by the atlas.
 */
#include "engine/render/UiAtlasShapes_internal.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace engine::detail {

namespace {

using P = glm::vec2;
constexpr float kPi = std::numbers::pi_v<float>;

// Projects p on the line and clamps t to stay between the ends. The tiny lower bound avoids
// dividing by zero when a equals b; the result is then the distance to a.
float SegmentDistance(P p, P a, P b) {
    const P ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(1e-12f, glm::dot(ab, ab)), 0.f, 1.f);
    return glm::length(p - (a + ab * t));
}

// Signed distance to a closed polygon (negative inside), by crossings and the nearest edge.
float PolygonDistance(P p, const std::vector<P>& poly) {
    float d = 1e9f;
    bool inside = false;
    // j trails i by one and starts at the last point, which closes the polygon.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        d = std::min(d, SegmentDistance(p, poly[i], poly[j]));
        // Counts the edges crossed by a ray from p towards +x; an odd count means inside.
        // Comparing with > on both ends counts a corner at the ray's height once, and skips level
        // edges, whose height difference would be a zero divisor.
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x) {
            inside = !inside;
        }
    }
    return inside ? -d : d;
}

// `half` includes the rounding: the box is first shrunk by `radius`, then the distance is grown by
// it. With half 0.2 and radius 0.09 the core reaches 0.11 and the edge is still at 0.2. The radius
// must not exceed the smaller half size. The min term gives the negative distance inside the core.
float RoundedBox(P p, P center, P half, float radius) {
    const P q = glm::abs(p - center) - (half - P(radius));
    return glm::length(glm::max(q, P(0.f))) + std::min(std::max(q.x, q.y), 0.f) - radius;
}

// Scales the distance to pixels and ramps over one pixel: half a pixel inside gives 1, on the edge
// 0.5, half a pixel outside 0.
float Coverage(float signedDistance) {
    return std::clamp(0.5f - signedDistance * kCellSize, 0.f, 1.f);
}

// Ten points 36 degrees apart, the first straight up, alternating between the tips (0.47) and the
// notches (0.2).
std::vector<P> StarPolygon() {
    std::vector<P> s;
    for (int i = 0; i < 10; ++i) {
        const float a = kPi * 0.5f + static_cast<float>(i) * kPi / 5.f;
        const float r = i % 2 == 0 ? 0.47f : 0.2f;
        s.push_back(P(0.5f, 0.48f) + r * P(std::cos(a), std::sin(a)));
    }
    return s;
}

// Samples a closed curve at 64 points. Its x runs over -16..16, so dividing by 36 gives about
// 0.06..0.94 of the cell; the lowest y, -17 at t = pi, lands near 0.06.
std::vector<P> HeartPolygon() {
    std::vector<P> h;
    for (int i = 0; i < 64; ++i) {
        const float t = 2.f * kPi * static_cast<float>(i) / 64.f;
        const float x = 16.f * std::pow(std::sin(t), 3.f);
        const float y =
            13.f * std::cos(t) - 5.f * std::cos(2.f * t) - 2.f * std::cos(3.f * t) - std::cos(4.f * t);
        h.push_back(P(0.5f + x / 36.f, 0.53f + y / 36.f));
    }
    return h;
}

// A ring of radius r and half thickness w, kept only between angles a0 and a1 (radians from +x,
// counter-clockwise, a0 < a1), with round ends.
float ArcDistance(P p, P c, float r, float w, float a0, float a1) {
    const P d = p - c;
    float a = std::atan2(d.y, d.x);
    // atan2 gives -pi..pi, while a range may run past pi. For a range from 0.5 pi to 2 pi, a point
    // straight down (-0.5 pi) becomes 1.5 pi and is found inside. Angles are only raised, so a0
    // must not be below -pi.
    while (a < a0) {
        a += 2.f * kPi;
    }
    if (a <= a1) {
        return std::fabs(glm::length(d) - r) - w;
    }
    // Beyond the angles the nearest part is one of the two ends, each a disc of radius w.
    const P e0 = c + r * P(std::cos(a0), std::sin(a0));
    const P e1 = c + r * P(std::cos(a1), std::sin(a1));
    return std::min(glm::length(p - e0), glm::length(p - e1)) - w;
}

float Union(float a, float b) {
    return std::min(a, b);
}
// Negating the hole swaps its inside and outside; the max then keeps what is in `a` and not in the
// hole.
float Cut(float a, float hole) {
    return std::max(a, -hole);
}

float Speaker(P p) {
    return PolygonDistance(
        p, {{0.1f, 0.37f}, {0.28f, 0.37f}, {0.5f, 0.17f}, {0.5f, 0.83f}, {0.28f, 0.63f}, {0.1f, 0.63f}});
}

float GearAlpha(P p) {
    const P d = p - P(0.5f);
    const float r = glm::length(d);
    const float a = std::atan2(d.y, d.x);
    // Eight teeth around the circle. The factor 2.5 with the clamp flattens tips and gaps and
    // leaves short flanks; the result runs from 0 in a gap to 1 on a tip, so the rim lies between
    // radius 0.33 and 0.45.
    const float tooth = std::clamp(std::cos(8.f * a) * 2.5f, -1.f, 1.f) * 0.5f + 0.5f;
    const float outer = r - (0.33f + 0.12f * tooth);
    // The 0.8 widens the rim's soft edge to 1.25 pixels measured along the radius.
    return Coverage(Cut(outer * 0.8f, r - 0.13f));
}

float SoundOnAlpha(P p) {
    const float waves = Union(ArcDistance(p, {0.5f, 0.5f}, 0.17f, 0.045f, -0.8f, 0.8f),
                              ArcDistance(p, {0.5f, 0.5f}, 0.33f, 0.045f, -0.9f, 0.9f));
    return Coverage(Union(Speaker(p), waves));
}

float SoundOffAlpha(P p) {
    // Bare segments have no area; taking 0.05 off the distance makes them round-ended strokes 0.1
    // wide.
    const float cross = Union(SegmentDistance(p, {0.64f, 0.36f}, {0.9f, 0.64f}),
                              SegmentDistance(p, {0.64f, 0.64f}, {0.9f, 0.36f})) -
                        0.05f;
    return Coverage(Union(Speaker(p), cross));
}

float HandAlpha(P p) {
    const float finger = RoundedBox(p, {0.42f, 0.64f}, {0.075f, 0.28f}, 0.075f);
    const float palm = RoundedBox(p, {0.52f, 0.32f}, {0.2f, 0.2f}, 0.09f);
    const float knuckles = RoundedBox(p, {0.62f, 0.47f}, {0.12f, 0.08f}, 0.07f);
    const float thumb = RoundedBox(p, {0.27f, 0.36f}, {0.07f, 0.12f}, 0.06f);
    return Coverage(Union(Union(finger, palm), Union(knuckles, thumb)));
}

float SpinnerAlpha(P p) {
    // Three quarters of a ring, counter-clockwise from the top to the right, which leaves the
    // upper right quarter open.
    return Coverage(ArcDistance(p, {0.5f, 0.5f}, 0.36f, 0.07f, 0.5f * kPi, 2.f * kPi));
}

float RetryAlpha(P p) {
    // Leaves a gap of 0.45 + 0.75 = 1.2 radians on the right, where the arrow head goes.
    const float a0 = 0.45f, a1 = 2.f * kPi - 0.75f;
    const P c(0.5f);
    const float r = 0.31f;
    const float arc = ArcDistance(p, c, r, 0.085f, a0, a1); // bold: it must read at 64 px
    // The head at the arc's start, pointing on clockwise.
    const P e = c + r * P(std::cos(a0), std::sin(a0));
    const P n(std::cos(a0), std::sin(a0));
    // The outward direction n turned a quarter clockwise, along the circle.
    const P t(std::sin(a0), -std::cos(a0));
    const float head = PolygonDistance(p, {e + n * 0.18f, e - n * 0.18f, e + t * 0.2f});
    return Coverage(Union(arc, head));
}

float HomeAlpha(P p) {
    const float roof = PolygonDistance(p, {{0.06f, 0.5f}, {0.5f, 0.9f}, {0.94f, 0.5f}});
    const float body = RoundedBox(p, {0.5f, 0.31f}, {0.29f, 0.24f}, 0.02f);
    // Its lower edge (0.06) lies below the body's (0.07), so the cut opens right through the
    // floor.
    const float door = RoundedBox(p, {0.5f, 0.22f}, {0.08f, 0.16f}, 0.02f);
    return Coverage(Cut(Union(roof, body), door));
}

float TrophyAlpha(P p) {
    const float bowl = Cut(RoundedBox(p, {0.5f, 0.64f}, {0.22f, 0.24f}, 0.18f),
                           -(p.y - 0.88f)); // flat rim at the top
    // Half rings centred on the bowl's sides (0.5 - 0.22 and 0.5 + 0.22), so their ends run into
    // the bowl.
    const float handles = Union(ArcDistance(p, {0.28f, 0.66f}, 0.11f, 0.035f, 0.5f * kPi, 1.5f * kPi),
                                ArcDistance(p, {0.72f, 0.66f}, 0.11f, 0.035f, -0.5f * kPi, 0.5f * kPi));
    const float stem = RoundedBox(p, {0.5f, 0.33f}, {0.05f, 0.1f}, 0.01f);
    const float base = RoundedBox(p, {0.5f, 0.17f}, {0.2f, 0.06f}, 0.02f);
    return Coverage(Union(Union(bowl, handles), Union(stem, base)));
}

float FlagAlpha(P p) {
    const float pole = RoundedBox(p, {0.2f, 0.5f}, {0.035f, 0.42f}, 0.03f);
    // The pole and everything off the cloth leave here, so the square numbers below are never
    // negative.
    if (pole < 0.f || p.x < 0.24f || p.x > 0.88f || p.y < 0.48f || p.y > 0.9f) {
        return Coverage(Union(pole, RoundedBox(p, {0.56f, 0.69f}, {0.32f, 0.21f}, 0.01f)));
    }
    // A checkered cloth: the light squares are see-through, so the flag reads as a finish flag
    // whatever its tint.
    const int cx = static_cast<int>((p.x - 0.24f) / 0.16f), cy = static_cast<int>((p.y - 0.48f) / 0.14f);
    const float cloth = Coverage(RoundedBox(p, {0.56f, 0.69f}, {0.32f, 0.21f}, 0.01f));
    // Four columns by three rows. The point (0.45, 0.55) is in column 1, row 0: an odd sum, so a
    // light square at 0.3 of the coverage.
    return (cx + cy) % 2 == 0 ? cloth : cloth * 0.3f;
}

// A bird's wing rising to the right: a curved leading edge and three feathers along its back.
float WingAlpha(P p) {
    static const std::vector<P> wing{{0.10f, 0.30f}, {0.16f, 0.52f}, {0.30f, 0.70f}, {0.50f, 0.83f},
                                     {0.72f, 0.90f}, {0.93f, 0.90f}, {0.84f, 0.77f}, {0.93f, 0.70f},
                                     {0.78f, 0.60f}, {0.86f, 0.50f}, {0.68f, 0.43f}, {0.72f, 0.33f},
                                     {0.52f, 0.31f}, {0.50f, 0.20f}, {0.30f, 0.20f}};
    return Coverage(PolygonDistance(p, wing));
}

// One row of the table. `alpha` is a plain function pointer, so the lambdas in the table can't
// capture anything.
struct Shape {
    const char* name;
    float border;
    float (*alpha)(P p); // p in 0..1, y up
};

// Kept after the first call, as is the heart: a cell asks for its shape at 128 * 128 = 16384
// points.
const std::vector<P>& Star() {
    static const std::vector<P> s = StarPolygon();
    return s;
}
const std::vector<P>& Heart() {
    static const std::vector<P> h = HeartPolygon();
    return h;
}

// Just over the corner's reach in RoundedRect, a 1-pixel margin plus a radius of 30, so the whole
// curve stays in the border when the sprite is sliced.
constexpr float kRoundedBorder = 32.f;

// A shape's position is its cell, and the baked coverage is read in the same order. Adding or
// moving a row means baking again, and the atlas has room for 32 cells (four rows of eight).
const std::array<Shape, 26> kShapes{{
    {"Square", 0.f, [](P) { return 1.f; }},
    {"Circle", 0.f, [](P p) { return Coverage(glm::length(p - P(0.5f)) - 0.47f); }},
    {"SoftCircle", 0.f,
     [](P p) {
         // Falls from 1 at the centre to 0 at radius 0.49, flat at both ends so no rim shows;
         // halfway out it is 0.5.
         const float t = std::clamp(1.f - glm::length(p - P(0.5f)) / 0.49f, 0.f, 1.f);
         return t * t * (3.f - 2.f * t);
     }},
    {"Ring", 0.f, [](P p) { return Coverage(std::fabs(glm::length(p - P(0.5f)) - 0.39f) - 0.08f); }},
    {"RoundedRect", kRoundedBorder,
     [](P p) { return Coverage(RoundedBox(p, P(0.5f), P(0.5f - 1.f / kCellSize), 30.f / kCellSize)); }},
    {"Triangle", 0.f,
     [](P p) {
         return Coverage(PolygonDistance(p, {{0.06f, 0.1f}, {0.94f, 0.1f}, {0.5f, 0.9f}}));
     }},
    {"Star", 0.f, [](P p) { return Coverage(PolygonDistance(p, Star())); }},
    {"Heart", 0.f, [](P p) { return Coverage(PolygonDistance(p, Heart())); }},
    {"Diamond", 0.f,
     [](P p) {
         return Coverage(PolygonDistance(p, {{0.5f, 0.04f}, {0.9f, 0.5f}, {0.5f, 0.96f}, {0.1f, 0.5f}}));
     }},
    {"Arrow", 0.f,
     [](P p) {
         return Coverage(PolygonDistance(p, {{0.08f, 0.38f},
                                             {0.55f, 0.38f},
                                             {0.55f, 0.18f},
                                             {0.94f, 0.5f},
                                             {0.55f, 0.82f},
                                             {0.55f, 0.62f},
                                             {0.08f, 0.62f}}));
     }},
    {"Play", 0.f,
     [](P p) {
         return Coverage(PolygonDistance(p, {{0.22f, 0.1f}, {0.88f, 0.5f}, {0.22f, 0.9f}}));
     }},
    {"Pause", 0.f,
     [](P p) {
         return Coverage(std::min(RoundedBox(p, P(0.32f, 0.5f), P(0.12f, 0.4f), 0.03f),
                                  RoundedBox(p, P(0.68f, 0.5f), P(0.12f, 0.4f), 0.03f)));
     }},
    {"Check", 0.f,
     [](P p) {
         // The two strokes share the point (0.4, 0.24), so their round ends join without a gap.
         return Coverage(std::min(SegmentDistance(p, {0.14f, 0.52f}, {0.4f, 0.24f}),
                                  SegmentDistance(p, {0.4f, 0.24f}, {0.88f, 0.8f})) -
                         0.09f);
     }},
    {"Cross", 0.f,
     [](P p) {
         return Coverage(std::min(SegmentDistance(p, {0.18f, 0.18f}, {0.82f, 0.82f}),
                                  SegmentDistance(p, {0.18f, 0.82f}, {0.82f, 0.18f})) -
                         0.09f);
     }},
    {"Coin", 0.f,
     [](P p) {
         const float r = glm::length(p - P(0.5f));
         const float disk = Coverage(r - 0.47f);
         const float groove = Coverage(std::fabs(r - 0.34f) - 0.035f);
         // The groove only lowers the coverage to 0.55, so the ring still shows under any tint.
         return disk * (1.f - 0.45f * groove);
     }},
    {"Lock", 0.f,
     [](P p) {
         const float body = RoundedBox(p, P(0.5f, 0.34f), P(0.32f, 0.24f), 0.05f);
         const float shackle = std::fabs(glm::length((p - P(0.5f, 0.6f)) * P(1.f, 0.9f)) - 0.2f) - 0.06f;
         // Only the ring's part above 0.5 counts; the 1 elsewhere is far outside. The body reaches
         // up to 0.58 and hides that cut.
         return Coverage(std::min(body, p.y > 0.5f ? shackle : 1.f));
     }},
    {"Gear", 0.f, GearAlpha},
    {"SoundOn", 0.f, SoundOnAlpha},
    {"SoundOff", 0.f, SoundOffAlpha},
    {"Hand", 0.f, HandAlpha},
    {"Spinner", 0.f, SpinnerAlpha},
    {"Retry", 0.f, RetryAlpha},
    {"Home", 0.f, HomeAlpha},
    {"Trophy", 0.f, TrophyAlpha},
    {"Flag", 0.f, FlagAlpha},
    {"Wing", 0.f, WingAlpha},
}};

} // namespace

size_t ShapeCount() {
    return kShapes.size();
}

// `cell` must be below ShapeCount(), here and in ShapeBorder.
const char* ShapeName(size_t cell) {
    return kShapes[cell].name;
}

float ShapeBorder(size_t cell) {
    return kShapes[cell].border;
}

std::vector<uint8_t> RasteriseShapeCells() {
    std::vector<uint8_t> alpha(kShapes.size() * kShapeCellBytes);
    for (size_t cell = 0; cell < kShapes.size(); ++cell) {
        uint8_t* out = alpha.data() + cell * kShapeCellBytes;
        for (int row = 0; row < kCellSize; ++row) {
            for (int col = 0; col < kCellSize; ++col) {
                // Rows run down the atlas; shapes are drawn with y up.
                const P p((static_cast<float>(col) + 0.5f) / kCellSize,
                          1.f - (static_cast<float>(row) + 0.5f) / kCellSize);
                const float a = kShapes[cell].alpha(p);
                // Rounds to the nearest step, so a coverage of 0.5 (127.5) is stored as 128.
                out[static_cast<size_t>(row) * kCellSize + static_cast<size_t>(col)] =
                    static_cast<uint8_t>(std::lround(std::clamp(a, 0.f, 1.f) * 255.f));
            }
        }
    }
    return alpha;
}

} // namespace engine::detail
