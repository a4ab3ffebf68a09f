#pragma once
// Coherent noise by named channels. A Noise owns one random generator, a gradient-noise and a
// simplex-noise generator drawn from it, and a list of channels; each channel says which algorithm
// to sample at what scale, with how many fractal layers, how to shape the value (a power, a sharp
// threshold) and into what range to map it. getNoise(p, name) gives the channel's value at p.
//
// Channels are addressed by their place in the list (the channel ID); each samples a region of its
// own (10000 units apart per ID), so two channels of one algorithm are not copies of each other.

#include "core/geometry/PerlinAlgorithm.h"
#include "core/geometry/SimplexAlgorithm.h"

#include "engine/base/Math.h"
#include "engine/base/Random.h"

#include <string>
#include <string_view>
#include <vector>

enum class Algorithm {
    Perlin3d = 0,
    Simplex2d = 1,
    Simplex3d = 2,
    Marble3d = 3,
    Turbulence3d = 4,
    Wood3d = 5
};
// The power applied to the normalised value.
enum class NoiseStyle { Linear = 0, Second = 1, Third = 2, Fourth = 3 };
enum class Edge { Smooth = 0, Sharp = 1 };

struct FractalSettings {
    int layers = 1;
    float lacunarity = 1.f; // frequency factor per layer
    float gain = 1.f;       // amplitude factor per layer
};

struct Channel {
    // Scale 10, linear, range 0 to 1, smooth, threshold 0.5.
    Channel(std::string name, Algorithm algorithm);
    // Threshold max * 0.5.
    Channel(std::string name, Algorithm algorithm, float scale, NoiseStyle style, float min, float max,
            Edge edge);
    Channel(std::string name, Algorithm algorithm, float scale, NoiseStyle style, float min, float max,
            Edge edge, float edge_threshold);

    // Turns the fractal layers on; returns this channel for chaining.
    Channel& setFractal(int layers, float lacunarity, float gain);

    std::string name;
    float scale = 10.f; // feature size
    float min = 0.f;
    float max = 1.f;
    float edge_threshold = 0.5f;
    NoiseStyle style = NoiseStyle::Linear;
    Edge edge = Edge::Smooth;
    Algorithm algorithm = Algorithm::Perlin3d;
    bool fractalEnabled = false;
    // Its layer count is used whether or not fractalEnabled is set.
    FractalSettings fractalsettings;
};

class Noise {
public:
    // Seeded from the clock.
    Noise();
    explicit Noise(int seed);

    void addChannel(const Channel& channel);
    // The value of the channel named `channelName` at p (the last one of that name); a name no
    // channel has is logged as an error and gives 0. A sharp channel gives max above its
    // threshold, else 0.
    float getNoise(const engine::Vector3& p, std::string_view channelName) const;
    // The channel's fractal sum at p, normalised by the layers' total amplitude, shaped by its
    // style and mapped into [min, max].
    float getRawNoise(const engine::Vector3& p, int channelID) const;

    const std::vector<Channel>& channel() const { return _channel; }
    const PerlinAlgorithm& perlin() const { return _perlin; }
    const SimplexAlgorithm& simplex() const { return _simplex; }

private:
    explicit Noise(engine::Random random);

    engine::Random _random;
    std::vector<Channel> _channel;
    PerlinAlgorithm _perlin;
    SimplexAlgorithm _simplex;
};
