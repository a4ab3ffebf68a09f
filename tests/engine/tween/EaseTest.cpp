/*
 * Samples the easing curves through EaseValue(ease, t) and compares the results with known points.
 * The ends are checked for all the eases in kAllEases, the middle for a chosen set, and the back
 * and elastic shapes for how far they leave the 0 to 1 range. The tests share no state.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

using engine::Ease;
using engine::EaseValue;

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (const Ease ease : engine::kAllEases) {
        EXPECT_NEAR(EaseValue(ease, 0.f), 0.f, 1e-6f) << engine::ToString(ease);
        EXPECT_NEAR(EaseValue(ease, 1.f), 1.f, 1e-6f) << engine::ToString(ease);
        // Outside 0..1 the time is held.
        EXPECT_NEAR(EaseValue(ease, -3.f), 0.f, 1e-6f) << engine::ToString(ease);
        EXPECT_NEAR(EaseValue(ease, 4.f), 1.f, 1e-6f) << engine::ToString(ease);
    }
}

TEST(Ease, ShapesBetweenTheEnds) {
    // The values follow from the curve formulas. InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, and
    // at 0.75 it mirrors to 1 - 0.125 = 0.875. InBounce at 0.5 is 1 minus OutBounce, 1 - 0.765625
    // = 0.234375.
    const struct {
        Ease ease;
        float t;
        float expected;
    } cases[] = {
        {Ease::Linear, 0.3f, 0.3f},         {Ease::InSine, 0.5f, 0.29289322f},
        {Ease::OutSine, 0.5f, 0.70710678f}, {Ease::InOutSine, 0.25f, 0.14644661f},
        {Ease::InQuad, 0.5f, 0.25f},        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},      {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},    {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InExpo, 0.5f, 0.03125f},     {Ease::OutCirc, 0.5f, 0.8660254f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.5f, 0.5f},    {Ease::InOutElastic, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << engine::ToString(c.ease) << " at " << c.t;
    }
}

TEST(Ease, BackAndElasticOvershoot) {
    // Each starting value lies on the failing side of its limit below, so a sample has to show the
    // overshoot.
    float lowestBack = 1.f;
    float highestOutBack = 0.f;
    float highestElastic = 0.f;
    // Samples 0.01 to 0.99, leaving out the ends.
    for (int i = 1; i < 100; ++i) {
        const float t = static_cast<float>(i) / 100.f;
        lowestBack = std::min(lowestBack, EaseValue(Ease::InBack, t));
        highestOutBack = std::max(highestOutBack, EaseValue(Ease::OutBack, t));
        highestElastic = std::max(highestElastic, EaseValue(Ease::OutElastic, t));
        EXPECT_GE(EaseValue(Ease::OutBounce, t), 0.f);
        EXPECT_LE(EaseValue(Ease::OutBounce, t), 1.f);
    }
    EXPECT_LT(lowestBack, -0.09f); // about 10 % below the start
    EXPECT_GT(highestOutBack, 1.09f);
    EXPECT_GT(highestElastic, 1.2f);
}
