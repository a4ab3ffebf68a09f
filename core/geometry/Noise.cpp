#include "core/geometry/Noise.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

Channel::Channel(std::string channelName, Algorithm channelAlgorithm)
    : name(std::move(channelName)), algorithm(channelAlgorithm) {}

Channel::Channel(std::string channelName, Algorithm channelAlgorithm, float channelScale,
                 NoiseStyle channelStyle, float channelMin, float channelMax, Edge channelEdge)
    : Channel(std::move(channelName), channelAlgorithm, channelScale, channelStyle, channelMin, channelMax,
              channelEdge, channelMax * 0.5f) {}

Channel::Channel(std::string channelName, Algorithm channelAlgorithm, float channelScale,
                 NoiseStyle channelStyle, float channelMin, float channelMax, Edge channelEdge,
                 float threshold)
    : name(std::move(channelName)), scale(channelScale), min(channelMin), max(channelMax),
      edge_threshold(threshold), style(channelStyle), edge(channelEdge), algorithm(channelAlgorithm) {}

Channel& Channel::setFractal(int layers, float lacunarity, float gain) {
    fractalEnabled = true;
    fractalsettings = FractalSettings{layers, lacunarity, gain};
    return *this;
}

Noise::Noise() : Noise(engine::Random::FromTime()) {}

Noise::Noise(int seed) : Noise(engine::Random(static_cast<uint64_t>(static_cast<int64_t>(seed)))) {}

// The members are built in declaration order: the generator first, then both algorithms from it.
Noise::Noise(engine::Random random) : _random(random), _perlin(_random), _simplex(_random) {}

void Noise::addChannel(const Channel& channel) {
    const double scale = channel.scale;
    double stretch = 1.0;
    switch (channel.algorithm) {
    case Algorithm::Perlin3d:
        break;
    case Algorithm::Simplex2d:
        stretch = 1.7;
        break;
    case Algorithm::Simplex3d:
    case Algorithm::Marble3d:
    case Algorithm::Turbulence3d:
        stretch = 1.5;
        break;
    case Algorithm::Wood3d:
        stretch = 1.4;
        break;
    }
    _channel.push_back(channel);
    _baseFactor.push_back(1.0 / (scale * stretch));
}

float Noise::getNoise(const engine::Vector3& p, std::string_view channelName) const {
    int id = -1;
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
    if (c.edge == Edge::Sharp) {
        return v > c.edge_threshold ? c.max : 0.f;
    }
    return v;
}

namespace {

using noise_lanes::D4;
using noise_lanes::F4;

// The fractal sum of one channel. Layers go four at a time, one per lane: `lanes(a, k)` gives the
// sum over the lanes of layer value times amplitude a at q * k (a lane without a layer has
// amplitude 0 and repeats the last layer's frequency, so that its value stays finite). A last
// single layer is cheaper alone: `one(a, k)` is its value times a. The two are taken by reference:
// copied into the call, their captures would be written piecewise and read back whole, a stall on
// every sample. The algorithm is chosen once per
// call, outside the layer loop.
template <class Lanes, class One>
void SumLayers(const FractalSettings& f, double baseFactor, const Lanes& lanes, const One& one, double& sum,
               double& total) {
    const double gain = f.gain, lacunarity = f.lacunarity;
    double amplitude = 1.0, frequency = 1.0;
    int left = f.layers;
    // The lanes are built whole from scalars: written one by one, they would be read back as a
    // vector before the writes have landed, a stall on every chunk.
    for (; left >= 4; left -= 4) {
        const double a1 = amplitude * gain, a2 = a1 * gain, a3 = a2 * gain;
        const double f1 = frequency * lacunarity, f2 = f1 * lacunarity, f3 = f2 * lacunarity;
        sum += lanes(D4{amplitude, a1, a2, a3}, D4{frequency, f1, f2, f3} * baseFactor);
        total = total + amplitude + a1 + a2 + a3;
        amplitude = a3 * gain;
        frequency = f3 * lacunarity;
    }
    if (left >= 2) {
        const double a1 = amplitude * gain, f1 = frequency * lacunarity;
        const double a2 = left == 3 ? a1 * gain : 0.0, f2 = left == 3 ? f1 * lacunarity : f1;
        sum += lanes(D4{amplitude, a1, a2, 0.0}, D4{frequency, f1, f2, f2} * baseFactor);
        total = total + amplitude + a1 + a2;
    } else if (left == 1) {
        sum += one(amplitude, frequency * baseFactor);
        total += amplitude;
    }
}

// The lanes' values times their amplitudes, summed.
double Weighted(const D4& a, const F4& t) {
    const F4 v = noise_lanes::ToFloat(a) * t;
    return static_cast<double>((v[0] + v[1]) + (v[2] + v[3]));
}

// The sum over the lanes of shape(a, k, t), each lane's value t in double.
template <class Shape> double Shaped(const D4& a, const D4& k, const F4& t, Shape shape) {
    double sum = 0.0;
    for (int lane = 0; lane < 4; ++lane) {
        sum += shape(a[lane], k[lane], static_cast<double>(t[lane]));
    }
    return sum;
}

} // namespace

float Noise::getRawNoise(const engine::Vector3& p, int channelID) const {
    const Channel& c = _channel.at(static_cast<size_t>(channelID));
    const double offset = channelID * 10000.0;
    const double qx = p.x + offset, qy = p.y + offset, qz = p.z + offset;
    const double base = _baseFactor[static_cast<size_t>(channelID)];
    double sum = 0.0, total = 0.0;
    const FractalSettings& f = c.fractalsettings;
    const auto perlinLanes = [&](const D4& k) { return _perlin.noise3DLanes(qx * k, qy * k, qz * k); };
    const auto simplexLanes = [&](const D4& k) { return _simplex.noise3DLanes(qx * k, qy * k, qz * k); };
    const auto marble = [qx](double a, double k, double t) {
        return a * (0.5 + 0.5 * std::sin(2.0 * qx * k + 2.0 * t));
    };
    const auto turbulence = [](double a, double, double t) { return std::fabs(a * (2.0 * t - 1.0)); };
    const auto wood = [](double a, double, double t) {
        t *= 10.0;
        return a * (t - std::nearbyint(t)); // halves to even in the default rounding mode
    };
    switch (c.algorithm) {
    case Algorithm::Perlin3d:
        SumLayers(
            f, base, [&](const D4& a, const D4& k) { return Weighted(a, perlinLanes(k)); },
            [&](double a, double k) { return a * _perlin.noise3D(qx * k, qy * k, qz * k); }, sum, total);
        break;
    case Algorithm::Simplex2d:
        SumLayers(
            f, base,
            [&](const D4& a, const D4& k) { return Weighted(a, _simplex.noise2DLanes(qx * k, qz * k)); },
            [&](double a, double k) { return a * _simplex.noise2D(qx * k, qz * k); }, sum, total);
        break;
    case Algorithm::Simplex3d:
        SumLayers(
            f, base, [&](const D4& a, const D4& k) { return Weighted(a, simplexLanes(k)); },
            [&](double a, double k) { return a * _simplex.noise3D(qx * k, qy * k, qz * k); }, sum, total);
        break;
    case Algorithm::Marble3d:
        SumLayers(
            f, base, [&](const D4& a, const D4& k) { return Shaped(a, k, simplexLanes(k), marble); },
            [&](double a, double k) { return marble(a, k, _simplex.noise3D(qx * k, qy * k, qz * k)); }, sum,
            total);
        break;
    case Algorithm::Turbulence3d:
        SumLayers(
            f, base, [&](const D4& a, const D4& k) { return Shaped(a, k, perlinLanes(k), turbulence); },
            [&](double a, double k) { return turbulence(a, k, _perlin.noise3D(qx * k, qy * k, qz * k)); },
            sum, total);
        break;
    case Algorithm::Wood3d:
        SumLayers(
            f, base, [&](const D4& a, const D4& k) { return Shaped(a, k, simplexLanes(k), wood); },
            [&](double a, double k) { return wood(a, k, _simplex.noise3D(qx * k, qy * k, qz * k)); }, sum,
            total);
        break;
    }
    // A channel without layers sums nothing: its value is the bottom of its range.
    double v = total != 0.0 ? sum / total : 0.0;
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
    return static_cast<float>(c.min + v * (c.max - c.min));
}
