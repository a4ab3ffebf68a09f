/*
 * Checks that equal seeds give equal sequences of doubles in [0, 1), and that integer draws
 * exclude the upper bound.
 */
#include "engine/base/Random.h"

#include <gtest/gtest.h>

using engine::Random;

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const double x = a.NextDouble();
        EXPECT_EQ(x, b.NextDouble());
        differs |= x != c.NextDouble();
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
    }
    EXPECT_TRUE(differs);
}

TEST(Random, NextIntStaysInRange) {
    Random r(7);
    int seen[3] = {};
    for (int i = 0; i < 3000; ++i) {
        const int v = r.NextInt(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        ++seen[v];
    }
    // An even spread puts about 1000 of the 3000 draws in each slot, so 800 leaves room for
    // chance.
    for (int count : seen) {
        EXPECT_GT(count, 800);
    }
    EXPECT_EQ(r.NextInt(5, 5), 5);
}
