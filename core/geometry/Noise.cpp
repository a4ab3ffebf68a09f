/*
 * Computes noise values at points in space from a list of named channels, each with its own
 * algorithm, scale, layers and output range. getNoise finds the channel by name, takes its value
 * from getRawNoise and applies the sharp edge if the channel has one. getRawNoise shifts the point
 * by channel, averages the layers through SumLayers, shapes the result by style and maps it to the
 * range. Channels must be added before they are asked for.
 */
#include "core/geometry/Noise.h"

#include "engine/base/Log.h"

#include <cmath>
#include <cstdint>

Channel::Channel(std::string channelName, Algorithm channelAlgorithm)
    : name(std::move(channelName)), algorithm(channelAlgorithm) {}

// The default threshold is half the maximum, whatever the minimum: a maximum of 10 gives 5.
Channel::Channel(std::string channelName, Algorithm channelAlgorithm, float channelScale,
                 NoiseStyle channelStyle, float channelMin, float channelMax, Edge channelEdge)
    : Channel(std::move(channelName), channelAlgorithm, channelScale, channelStyle, channelMin, channelMax,
              channelEdge, channelMax * 0.5f) {}

Channel::Channel(std::string channelName, Algorithm channelAlgorithm, float channelScale,
                 NoiseStyle channelStyle, float channelMin, float channelMax, Edge channelEdge,
                 float threshold)
    : name(std::move(channelName)), scale(channelScale), min(channelMin), max(channelMax),
      edge_threshold(threshold), style(channelStyle), edge(channelEdge), algorithm(channelAlgorithm) {}

// Returns the channel itself so calls can be chained. Call it before addChannel, which stores a
// copy.
Channel& Channel::setFractal(int layers, float lacunarity, float gain) {
    fractalEnabled = true;
    fractalsettings = FractalSettings{layers, lacunarity, gain};
    return *this;
}

Noise::Noise() : Noise(engine::Random::FromTime()) {}

Noise::Noise(int seed) : Noise(engine::Random(static_cast<uint64_t>(static_cast<int64_t>(seed)))) {}

// The members are built in declaration order: the generator first, then both algorithms from it.
Noise::Noise(engine::Random random) : _random(random), _perlin(_random), _simplex(_random) {}

// The position in the list becomes the channel's ID and also sets its offset in getRawNoise, so
// changing the order of adding changes the noise.
void Noise::addChannel(const Channel& channel) {
    _channel.push_back(channel);
}

float Noise::getNoise(const engine::Vector3& p, std::string_view channelName) const {
    int id = -1;
    // The search runs to the end, so of two channels with the same name the one added last
    // answers.
    for (size_t i = 0; i < _channel.size(); ++i) {
        if (_channel[i].name == channelName) {
            id = static_cast<int>(i);
        }
    }
    if (id < 0) {
        engine::Log::Error("The channel: \"" + std::string(channelName) +
                           "\" could not be found. Make sure you used the same channel name when adding the "
                           "channel and using getNoise()");
        return 0.f;
    }
    const float v = getRawNoise(p, id);
    const Channel& c = _channel[static_cast<size_t>(id)];
    // The comparison is strict: with threshold 0.5 and maximum 1, 0.6 gives 1 and 0.5 gives 0. The
    // low side is 0, not the channel's minimum.
    if (c.edge == Edge::Sharp) {
        return v > c.edge_threshold ? c.max : 0.f;
    }
    return v;
}

namespace {

// The fractal sum of one channel: `sample(k)` is one layer's value at q * k. The algorithm is
// chosen once per call, outside the layer loop.
template <class Sample>
void SumLayers(const FractalSettings& f, double baseFactor, Sample sample, double& sum, double& total) {
    // With 3 layers, lacunarity 2 and gain 0.5, the frequencies are 1, 2, 4 and the weights 1,
    // 0.5, 0.25. The sample applies its weight itself; `total` reaches 1.75, by which the caller
    // divides.
    double amplitude = 1.0, frequency = 1.0;
    for (int layer = 0; layer < f.layers; ++layer) {
        sum += sample(amplitude, frequency * baseFactor);
        total += amplitude;
        amplitude *= f.gain;
        frequency *= f.lacunarity;
    }
}

} // namespace

float Noise::getRawNoise(const engine::Vector3& p, int channelID) const {
    const Channel& c = _channel.at(static_cast<size_t>(channelID));
    // Channels sample regions 10000 apart, so two with equal settings still differ. Doubles keep
    // the detail: near 20000 a float moves in steps of about 0.002.
    const double offset = channelID * 10000.0;
    const double qx = p.x + offset, qy = p.y + offset, qz = p.z + offset;
    const double scale = c.scale;
    double sum = 0.0, total = 0.0;
    const FractalSettings& f = c.fractalsettings;
    switch (c.algorithm) {
    case Algorithm::Perlin3d:
        SumLayers(
            f, 1.0 / scale, [&](double a, double k) { return a * _perlin.noise3D(qx * k, qy * k, qz * k); },
            sum, total);
        break;
    case Algorithm::Simplex2d:
        // Takes x and z, so the value does not change with height.
        SumLayers(
            f, 1.0 / (scale * 1.7), [&](double a, double k) { return a * _simplex.noise2D(qx * k, qz * k); },
            sum, total);
        break;
    case Algorithm::Simplex3d:
        SumLayers(
            f, 1.0 / (scale * 1.5),
            [&](double a, double k) { return a * _simplex.noise3D(qx * k, qy * k, qz * k); }, sum, total);
        break;
    case Algorithm::Marble3d:
        SumLayers(
            f, 1.0 / (scale * 1.5),
            [&](double a, double k) {
                const double t = _simplex.noise3D(qx * k, qy * k, qz * k);
                // The sine makes bands along x, which the noise bends; halving and shifting bring
                // it from -1..1 to 0..1.
                return a * (0.5 + 0.5 * std::sin(2.0 * qx * k + 2.0 * t));
            },
            sum, total);
        break;
    case Algorithm::Turbulence3d:
        SumLayers(
            f, 1.0 / (scale * 1.5),
            [&](double a, double k) {
                const double t = _perlin.noise3D(qx * k, qy * k, qz * k);
                // Folds the noise around 0.5: 0.2 and 0.8 both give 0.6, and 0.5 gives 0.
                return std::fabs(a * (2.0 * t - 1.0));
            },
            sum, total);
        break;
    case Algorithm::Wood3d:
        SumLayers(
            f, 1.0 / (scale * 1.4),
            [&](double a, double k) {
                const double t = _simplex.noise3D(qx * k, qy * k, qz * k) * 10.0;
                // Keeps the distance to the nearest whole number, which forms rings: noise 0.33
                // becomes 3.3 and leaves 0.3.
                return a * (t - std::nearbyint(t)); // halves to even in the default rounding mode
            },
            sum, total);
        break;
    }
    // A channel without layers sums nothing: its value is the bottom of its range.
    double v = total != 0.0 ? sum / total : 0.0;
    // Powers pull values between 0 and 1 towards the minimum: 0.5 becomes 0.25, 0.125 or 0.0625.
    switch (c.style) {
    case NoiseStyle::Second:
        v = v * v;
        break;
    case NoiseStyle::Third:
        v = v * v * v;
        break;
    case NoiseStyle::Fourth:
        v = v * v * v * v;
        break;
    case NoiseStyle::Linear:
        break;
    }
    // With a range of 2 to 6, 0.25 gives 3. Nothing is clamped here.
    return static_cast<float>(c.min + v * (c.max - c.min));
}
