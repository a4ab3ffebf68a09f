/*
 * Checks curve evaluation, the ready-made curve shapes and the upkeep of the key list. Evaluation
 * runs from a table in which each case builds its own curve and compares one sample with a value
 * worked out by hand. The other tests build curves through the helpers, AddKey or a list, and look
 * at both the keys kept and the values they give.
 */
#include "engine/anim/AnimationCurve.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using engine::AnimationCurve;
using engine::Keyframe;

namespace {
constexpr float kInf = AnimationCurve::kStepTangent;

struct CurveCase {
    const char* name;
    std::vector<Keyframe> keys;
    float time;
    float expected;
};
} // namespace

TEST(AnimationCurve, EvaluatesKeysTangentsAndRange) {
    // A key holds time, value, in tangent and out tangent. Midway through this 2 s segment each
    // tangent has weight 0.125, so the result is 1 x 2 x 0.125 + 1 x 2 x 0.125 = 0.5.
    const std::vector<Keyframe> rampTangents = {{0.f, 0.f, 0.f, 1.f}, {2.f, 0.f, -1.f, 0.f}};
    // Out of order on purpose. At 1.5 the segment runs from value 2 to 4 with slopes 2 and 0: 1 +
    // 0.25 + 2 = 3.25.
    const std::vector<Keyframe> three = {{2.f, 4.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 0.f}, {1.f, 2.f, 2.f, 2.f}};
    // With flat ends the curve is 3t² - 2t³, so t = 0.25 gives 0.1875 - 0.03125 = 0.15625.
    const CurveCase cases[] = {
        {"no key", {}, 0.3f, 0.f},
        {"one key, before", {{1.f, 7.f, 3.f, 3.f}}, -5.f, 7.f},
        {"one key, after", {{1.f, 7.f, 3.f, 3.f}}, 9.f, 7.f},
        {"flat ends: smooth step midway", {{0.f, 0.f}, {1.f, 1.f}}, 0.25f, 0.15625f},
        {"flat ends: centre", {{0.f, 0.f}, {1.f, 1.f}}, 0.5f, 0.5f},
        // Tangents are slopes per second: over a 2 s segment they weigh twice as much as over 1 s.
        {"tangents scaled by the interval", rampTangents, 1.f, 0.5f},
        {"held before the first key", rampTangents, -1.f, 0.f},
        {"held after the last key", {{0.f, 0.f}, {1.f, 3.f, 5.f, 5.f}}, 4.f, 3.f},
        {"exactly on an inner key", three, 1.f, 2.f},
        {"unsorted keys: second segment", three, 1.5f, 3.25f},
        {"step by the out tangent", {{0.f, 1.f, 0.f, kInf}, {1.f, 5.f}}, 0.99f, 1.f},
        {"step by the in tangent", {{0.f, 1.f}, {1.f, 5.f, kInf, 0.f}}, 0.5f, 1.f},
        {"step reaches the next key", {{0.f, 1.f, 0.f, kInf}, {1.f, 5.f}}, 1.f, 5.f},
        {"not a number: first key", {{0.f, 2.f}, {1.f, 3.f}}, std::nanf(""), 2.f},
    };
    for (const CurveCase& c : cases) {
        const AnimationCurve curve(c.keys);
        EXPECT_NEAR(curve.Evaluate(c.time), c.expected, 1e-5f) << c.name;
    }
}

TEST(AnimationCurve, HelpersShapeTheirSegment) {
    const AnimationCurve linear = AnimationCurve::Linear(1.f, 10.f, 3.f, 20.f);
    EXPECT_FLOAT_EQ(linear(2.f), 15.f);
    EXPECT_FLOAT_EQ(linear(2.5f), 17.5f);
    EXPECT_FLOAT_EQ(linear(0.f), 10.f);
    EXPECT_FLOAT_EQ(linear.LastKeyTime(), 3.f);

    const AnimationCurve ease = AnimationCurve::EaseInOut(0.f, 0.f, 2.f, 4.f);
    // Time 0.5 is a quarter of the 2 s range, hence the smooth step value at 0.25 scaled by the
    // height 4.
    EXPECT_FLOAT_EQ(ease(0.5f), 4.f * 0.15625f);
    EXPECT_FLOAT_EQ(ease(1.f), 2.f);

    const AnimationCurve constant = AnimationCurve::Constant(0.f, 1.f, 0.7f);
    EXPECT_FLOAT_EQ(constant(0.3f), 0.7f);

    // A zero-length range is one key.
    EXPECT_EQ(AnimationCurve::Linear(1.f, 2.f, 1.f, 5.f).Length(), 1);
    EXPECT_FLOAT_EQ(AnimationCurve::Linear(1.f, 2.f, 1.f, 5.f)(8.f), 2.f);
}

TEST(AnimationCurve, KeysStaySortedAndTimesUnique) {
    AnimationCurve curve;
    // AddKey returns the index the key lands on after sorting, or -1 when the time is taken or not
    // finite.
    EXPECT_EQ(curve.AddKey(2.f, 1.f), 0);
    EXPECT_EQ(curve.AddKey(0.f, 0.f), 0);
    EXPECT_EQ(curve.AddKey(1.f, 5.f), 1);
    EXPECT_EQ(curve.AddKey(1.f, 9.f), -1);
    EXPECT_EQ(curve.AddKey(INFINITY, 9.f), -1);
    ASSERT_EQ(curve.Length(), 3);
    EXPECT_FLOAT_EQ(curve.Keys()[1].value, 5.f);
    // An index past the end is ignored, so only the next call removes a key, the one at time 0.
    curve.RemoveKey(7);
    curve.RemoveKey(0);
    EXPECT_FLOAT_EQ(curve.FirstKeyTime(), 1.f);

    engine::ScopedLogCapture log;
    const AnimationCurve withDuplicate{{0.f, 0.f}, {1.f, 1.f}, {1.f, 8.f}};
    EXPECT_EQ(withDuplicate.Length(), 2);
    // The first of two keys at the same time wins: value 1 stays and 8 is dropped with a warning.
    EXPECT_FLOAT_EQ(withDuplicate(1.f), 1.f);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "[AnimationCurve] key at time 1"), 1);
}
