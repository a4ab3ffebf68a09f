/*
 * Checks noise at two levels: the Perlin and simplex generators on their own, and the channels of
 * Noise, which scale, layer, shape and range-map or threshold a generator's sample. A channel is
 * reached by its index in order of adding through getRawNoise, or by name through getNoise. The
 * index also shifts where the channel samples, so the order of addChannel calls affects the
 * values. Expected channel values are recomputed from the generators inside the same Noise,
 * because another seed would give other numbers.
 */
#include "core/geometry/Noise.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

using engine::Vector3;

// Returns n * n points that cover negative and positive coordinates. With the defaults that is 576
// points, x from -20 to -11.49, y from -3 to 5.51 and z from -12.19 to 12.19. `step` spaces only x
// and y.
std::vector<Vector3> Grid(float step = 0.37f, int n = 24) {
    std::vector<Vector3> points;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            points.emplace_back(-20.f + step * static_cast<float>(i), step * static_cast<float>(j) - 3.f,
                                0.53f * static_cast<float>(i - j));
        }
    }
    return points;
}

TEST(NoiseAlgorithms, StayInTheirRangesAroundOneHalf) {
    engine::Random random(3);
    const PerlinAlgorithm perlin(random);
    const SimplexAlgorithm simplex(random);
    double perlinSum = 0.0;
    float lo = 1.f, hi = 0.f;
    for (const Vector3& p : Grid()) {
        const float values[] = {perlin.noise3D(p), simplex.noise2D(p), simplex.noise3D(p)};
        // The bound is about 0.866, so values from -0.366 to 1.366 pass: callers cannot count on
        // 0..1.
        EXPECT_LE(std::fabs(values[0] - 0.5f), std::sqrt(3.f) / 2.f) << p.x << " " << p.y << " " << p.z;
        EXPECT_GE(values[1], 0.f);
        EXPECT_LE(values[1], 1.f);
        EXPECT_GE(values[2], -0.5f);
        EXPECT_LE(values[2], 1.5f);
        perlinSum += values[0];
        lo = std::min(lo, values[2]);
        hi = std::max(hi, values[2]);
    }
    EXPECT_NEAR(perlinSum / static_cast<double>(Grid().size()), 0.5, 0.1);
    EXPECT_GT(hi - lo, 0.3f); // it varies
}

TEST(NoiseAlgorithms, GradientNoiseIsOneHalfOnLatticePointsAndContinuousBetween) {
    engine::Random random(5);
    const PerlinAlgorithm perlin(random);
    EXPECT_FLOAT_EQ(perlin.noise3D(3.0, -7.0, 12.0), 0.5f);
    EXPECT_NEAR(perlin.noise3D(3.5, 1.25, -2.0), perlin.noise3D(3.5 + 1e-6, 1.25, -2.0), 1e-5);
    // Across a lattice plane the value does not jump.
    EXPECT_NEAR(perlin.noise3D(4.0 - 1e-7, 0.3, 0.6), perlin.noise3D(4.0 + 1e-7, 0.3, 0.6), 1e-5);
}

TEST(NoiseAlgorithms, SimplexTwoDimensionalSamplesTheXZPlane) {
    engine::Random random(9);
    const SimplexAlgorithm simplex(random);
    EXPECT_EQ(simplex.noise2D(Vector3(1.3f, 0.f, 2.7f)), simplex.noise2D(Vector3(1.3f, 55.f, 2.7f)));
    EXPECT_NE(simplex.noise2D(Vector3(1.3f, 0.f, 2.7f)), simplex.noise2D(Vector3(2.7f, 0.f, 1.3f)));
}

TEST(NoiseAlgorithms, FastFloorTakesOneOffAtZeroAndBelow) {
    EXPECT_EQ(SimplexAlgorithm::fastfloor(0.0), -1);
    EXPECT_EQ(SimplexAlgorithm::fastfloor(-0.5), -1);
    EXPECT_EQ(SimplexAlgorithm::fastfloor(-2.0), -3);
    EXPECT_EQ(SimplexAlgorithm::fastfloor(2.7), 2);
}

TEST(NoiseAlgorithms, EachSimplexGeneratorShufflesItsOwnGradients) {
    engine::Random a(1), b(1);
    const SimplexAlgorithm first(a);
    const float before = first.noise3D(0.3, 0.7, 1.9);
    const SimplexAlgorithm second(b); // the same draws: the same order, and `first` is untouched
    // Equal orders also need both shuffles to start from the same table, so grad3Initial itself
    // must stay unshuffled.
    EXPECT_EQ(first.grad3(), second.grad3());
    EXPECT_EQ(first.noise3D(0.3, 0.7, 1.9), before);
    std::multiset<std::array<int, 3>> shuffled(first.grad3().begin(), first.grad3().end());
    std::multiset<std::array<int, 3>> initial(SimplexAlgorithm::grad3Initial.begin(),
                                              SimplexAlgorithm::grad3Initial.end());
    EXPECT_EQ(shuffled, initial); // a permutation of the twelve
}

TEST(NoiseChannels, TheSameSeedGivesTheSameValuesAndAnotherSeedOthers) {
    auto make = [](int seed) {
        Noise noise(seed);
        for (Algorithm a : {Algorithm::Perlin3d, Algorithm::Simplex2d, Algorithm::Simplex3d,
                            Algorithm::Marble3d, Algorithm::Turbulence3d, Algorithm::Wood3d}) {
            noise.addChannel(Channel("c" + std::to_string(static_cast<int>(a)), a, 3.f, NoiseStyle::Linear,
                                     0.f, 1.f, Edge::Smooth)
                                 .setFractal(4, 2.f, 0.5f));
        }
        return noise;
    };
    const Noise a = make(42), b = make(42), c = make(43);
    for (int id = 0; id < 6; ++id) {
        int differing = 0;
        for (const Vector3& p : Grid(1.1f, 6)) {
            EXPECT_EQ(a.getRawNoise(p, id), b.getRawNoise(p, id));
            differing += a.getRawNoise(p, id) != c.getRawNoise(p, id) ? 1 : 0;
        }
        EXPECT_GT(differing, 20) << "channel " << id;
    }
}

TEST(NoiseChannels, FractalLayersAreNormalisedByTheirTotalAmplitude) {
    Noise noise(7);
    noise.addChannel(Channel("one", Algorithm::Perlin3d, 4.f, NoiseStyle::Linear, 0.f, 1.f, Edge::Smooth));
    noise.addChannel(Channel("layers", Algorithm::Perlin3d, 4.f, NoiseStyle::Linear, 0.f, 1.f, Edge::Smooth)
                         .setFractal(3, 2.f, 0.5f));
    const Vector3 p(1.3f, -2.2f, 0.7f);
    // The second channel samples 10000 units on.
    const double qx = p.x + 10000.0, qy = p.y + 10000.0, qz = p.z + 10000.0;
    const PerlinAlgorithm& perlin = noise.perlin();
    // The shifted coordinates stay in double, since near 10000 neighbouring floats are about 0.001
    // apart and the fraction would be blurred.
    const auto at = [&](double k) { return perlin.noise3D(qx * k, qy * k, qz * k); };
    const double k = 1.0 / 4.0;
    // Each layer doubles the frequency and halves the weight; the weights 1 + 0.5 + 0.25 give the
    // divisor 1.75.
    const double sum = at(k) + 0.5 * at(2 * k) + 0.25 * at(4 * k);
    EXPECT_NEAR(noise.getRawNoise(p, 1), sum / 1.75, 1e-5);
    EXPECT_NEAR(noise.getRawNoise(p, 0), perlin.noise3D(p.x * k, p.y * k, p.z * k), 1e-6);
}

TEST(NoiseChannels, TwoChannelsOfOneAlgorithmSampleDifferentRegions) {
    Noise noise(11);
    noise.addChannel(Channel("a", Algorithm::Simplex3d));
    noise.addChannel(Channel("b", Algorithm::Simplex3d));
    int differing = 0;
    for (const Vector3& p : Grid(2.3f, 5)) {
        differing += noise.getNoise(p, "a") != noise.getNoise(p, "b") ? 1 : 0;
    }
    EXPECT_GT(differing, 20);
}

TEST(NoiseChannels, StyleShapesAndRangeMaps) {
    Noise noise(13);
    // This channel only takes index 0, so that "cubed" gets index 1 and its shift of 10000.
    noise.addChannel(Channel("first", Algorithm::Simplex2d, 5.f, NoiseStyle::Linear, 0.f, 1.f, Edge::Smooth));
    noise.addChannel(Channel("cubed", Algorithm::Simplex2d, 5.f, NoiseStyle::Third, -2.f, 6.f, Edge::Smooth));
    for (const Vector3& p : Grid(0.9f, 5)) {
        // Simplex2d stretches the scale by a further 1.7, so scale 5 means a period factor of 8.5;
        // the Perlin channels above divide by the scale alone.
        const double k = 1.0 / (5.0 * 1.7);
        const float v = noise.simplex().noise2D((p.x + 10000.0) * k, (p.z + 10000.0) * k);
        // The cube is taken before the range map: v = 0.5 gives 0.125, then -2 + 0.125 * 8 = -1.
        EXPECT_NEAR(noise.getRawNoise(p, 1), -2.f + v * v * v * 8.f, 1e-4);
    }
}

TEST(NoiseChannels, ASharpChannelGivesZeroOrItsMaximum) {
    Noise noise(17);
    // The threshold 1.5 applies to the value after mapping to 0.2..3, so the switch falls at a raw
    // sample of (1.5 - 0.2) / 2.8, about 0.464. Below it the result is 0, not the minimum 0.2.
    noise.addChannel(
        Channel("sharp", Algorithm::Perlin3d, 2.f, NoiseStyle::Linear, 0.2f, 3.f, Edge::Sharp, 1.5f));
    std::set<float> seen;
    for (const Vector3& p : Grid(0.41f, 20)) {
        seen.insert(noise.getNoise(p, "sharp"));
    }
    EXPECT_EQ(seen, (std::set<float>{0.f, 3.f}));
}

TEST(NoiseChannels, TheLastChannelOfANameWinsAndAnUnknownNameGivesZero) {
    Noise noise(19);
    noise.addChannel(Channel("wind", Algorithm::Perlin3d, 1.f, NoiseStyle::Linear, 0.f, 1.f, Edge::Smooth));
    noise.addChannel(Channel("wind", Algorithm::Perlin3d, 1.f, NoiseStyle::Linear, 5.f, 6.f, Edge::Smooth));
    // Perlin can leave 0..1 by about 0.366, so the first channel stays below 1.37 and the second
    // above 4.63; 4 tells them apart.
    EXPECT_GE(noise.getNoise(Vector3(0.3f), "wind"), 4.f);
    engine::ScopedLogCapture log;
    EXPECT_EQ(noise.getNoise(Vector3(0.3f), "gust"), 0.f);
    EXPECT_TRUE(log->Contains("The channel: \"gust\" could not be found. Make sure you used the same channel "
                              "name when adding the channel and using getNoise()"));
}

TEST(NoiseChannels, ConstructorsSetTheirDefaults) {
    const Channel plain("c", Algorithm::Wood3d);
    EXPECT_EQ(plain.scale, 10.f);
    EXPECT_EQ(plain.edge_threshold, 0.5f);
    EXPECT_FALSE(plain.fractalEnabled);
    EXPECT_EQ(plain.fractalsettings.layers, 1);
    const Channel ranged("c", Algorithm::Wood3d, 2.f, NoiseStyle::Second, -1.f, 4.f, Edge::Sharp);
    // With no threshold given it comes out at 2, not at 1.5, the middle of -1..4.
    EXPECT_EQ(ranged.edge_threshold, 2.f);
}

} // namespace
