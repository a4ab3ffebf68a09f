#include "core/geometry/Noise.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

using engine::Vector3;

struct Vector3d {
    double x, y, z;
};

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
    EXPECT_EQ(first.grad3(), second.grad3());
    EXPECT_EQ(first.noise3D(0.3, 0.7, 1.9), before);
    std::multiset<std::array<int, 3>> shuffled(first.grad3().begin(), first.grad3().end());
    std::multiset<std::array<int, 3>> initial(SimplexAlgorithm::grad3Initial.begin(),
                                              SimplexAlgorithm::grad3Initial.end());
    EXPECT_EQ(shuffled, initial); // a permutation of the twelve
}

// Four samples at once, one per lane, against one at a time: points on lattice planes and on whole
// skewed coordinates at and below 0 (where the lanes take the plain floor), negative ones, and far
// ones as a channel's offset and a high layer's frequency make them.
TEST(NoiseAlgorithms, LanesGiveTheSameValuesAsSingleSamples) {
    using noise_lanes::D4;
    engine::Random random(21);
    const PerlinAlgorithm perlin(random);
    const SimplexAlgorithm simplex(random);
    const Vector3 points[] = {{0.f, 0.f, 0.f},       {-1.f, -1.f, -1.f},   {-3.f, 2.f, 1.f},
                              {0.5f, -0.25f, 0.75f}, {-7.3f, 4.1f, -0.6f}, {12.9f, -33.2f, 5.5f}};
    const D4 factors[] = {{1.0, 2.0, 4.0, 8.0}, {1.0, 1.0, 1.0, 1.0}, {0.37, 0.74, 1.48, 2.96}};
    for (const double offset : {0.0, -1.0, 20000.0, 70000.0}) {
        for (const Vector3& p : points) {
            for (const D4& k : factors) {
                const double x = p.x + offset, y = p.y + offset, z = p.z + offset;
                const auto perlinLanes = perlin.noise3DLanes(x * k, y * k, z * k);
                const auto simplex2 = simplex.noise2DLanes(x * k, z * k);
                const auto simplex3 = simplex.noise3DLanes(x * k, y * k, z * k);
                for (int l = 0; l < 4; ++l) {
                    const double kx = x * k[l], ky = y * k[l], kz = z * k[l];
                    SCOPED_TRACE(testing::Message() << kx << " " << ky << " " << kz);
                    EXPECT_NEAR(perlinLanes[l], perlin.noise3D(kx, ky, kz), 2e-6);
                    EXPECT_NEAR(simplex2[l], simplex.noise2D(kx, kz), 2e-6);
                    EXPECT_NEAR(simplex3[l], simplex.noise3D(kx, ky, kz), 2e-6);
                }
            }
        }
    }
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
    const auto at = [&](double k) { return perlin.noise3D(qx * k, qy * k, qz * k); };
    const double k = 1.0 / 4.0;
    const double sum = at(k) + 0.5 * at(2 * k) + 0.25 * at(4 * k);
    EXPECT_NEAR(noise.getRawNoise(p, 1), sum / 1.75, 1e-5);
    EXPECT_NEAR(noise.getRawNoise(p, 0), perlin.noise3D(p.x * k, p.y * k, p.z * k), 1e-6);
}

// Layers go four to a set of lanes, the rest masked or alone: every count is the normalised sum of
// its layers, each layer as one sample gives it.
TEST(NoiseChannels, AnyLayerCountIsTheNormalisedSumOfItsLayers) {
    const Algorithm algorithms[] = {Algorithm::Perlin3d, Algorithm::Simplex2d,    Algorithm::Simplex3d,
                                    Algorithm::Marble3d, Algorithm::Turbulence3d, Algorithm::Wood3d};
    for (const Algorithm algorithm : algorithms) {
        for (int layers = 0; layers <= 9; ++layers) {
            SCOPED_TRACE(testing::Message()
                         << "algorithm " << static_cast<int>(algorithm) << ", " << layers << " layers");
            Noise noise(31);
            noise.addChannel(Channel("c", algorithm, 3.f, NoiseStyle::Linear, -1.f, 2.f, Edge::Smooth)
                                 .setFractal(layers, 1.9f, 0.6f));
            const PerlinAlgorithm& perlin = noise.perlin();
            const SimplexAlgorithm& simplex = noise.simplex();
            for (const Vector3& p : Grid(0.83f, 6)) {
                double sum = 0.0, total = 0.0, amplitude = 1.0, frequency = 1.0;
                bool nearAStep = false; // wood's rounding jumps: float offsets may land either side
                for (int layer = 0; layer < layers; ++layer) {
                    const auto at = [&](double stretch) {
                        return Vector3d{p.x * frequency / (3.0 * stretch), p.y * frequency / (3.0 * stretch),
                                        p.z * frequency / (3.0 * stretch)};
                    };
                    double value = 0.0;
                    switch (algorithm) {
                    case Algorithm::Perlin3d: {
                        const Vector3d q = at(1.0);
                        value = amplitude * perlin.noise3D(q.x, q.y, q.z);
                        break;
                    }
                    case Algorithm::Simplex2d: {
                        const Vector3d q = at(1.7);
                        value = amplitude * simplex.noise2D(q.x, q.z);
                        break;
                    }
                    case Algorithm::Simplex3d: {
                        const Vector3d q = at(1.5);
                        value = amplitude * simplex.noise3D(q.x, q.y, q.z);
                        break;
                    }
                    case Algorithm::Marble3d: {
                        const Vector3d q = at(1.5);
                        const double t = simplex.noise3D(q.x, q.y, q.z);
                        value = amplitude * (0.5 + 0.5 * std::sin(2.0 * q.x + 2.0 * t));
                        break;
                    }
                    case Algorithm::Turbulence3d: {
                        const Vector3d q = at(1.5);
                        value = std::fabs(amplitude * (2.0 * perlin.noise3D(q.x, q.y, q.z) - 1.0));
                        break;
                    }
                    case Algorithm::Wood3d: {
                        const Vector3d q = at(1.4);
                        const double t = simplex.noise3D(q.x, q.y, q.z) * 10.0;
                        nearAStep |= std::fabs(std::fabs(t - std::trunc(t)) - 0.5) < 1e-3;
                        value = amplitude * (t - std::nearbyint(t));
                        break;
                    }
                    }
                    sum += value;
                    total += amplitude;
                    amplitude *= 0.6f;
                    frequency *= 1.9f;
                }
                if (nearAStep) {
                    continue;
                }
                const double v = total != 0.0 ? sum / total : 0.0;
                EXPECT_NEAR(noise.getRawNoise(p, 0), -1.0 + 3.0 * v, 2e-5) << p.x << " " << p.y << " " << p.z;
            }
        }
    }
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
    noise.addChannel(Channel("first", Algorithm::Simplex2d, 5.f, NoiseStyle::Linear, 0.f, 1.f, Edge::Smooth));
    noise.addChannel(Channel("cubed", Algorithm::Simplex2d, 5.f, NoiseStyle::Third, -2.f, 6.f, Edge::Smooth));
    for (const Vector3& p : Grid(0.9f, 5)) {
        const double k = 1.0 / (5.0 * 1.7);
        const float v = noise.simplex().noise2D((p.x + 10000.0) * k, (p.z + 10000.0) * k);
        EXPECT_NEAR(noise.getRawNoise(p, 1), -2.f + v * v * v * 8.f, 1e-4);
    }
}

TEST(NoiseChannels, ASharpChannelGivesZeroOrItsMaximum) {
    Noise noise(17);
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
    EXPECT_EQ(ranged.edge_threshold, 2.f);
}

} // namespace
