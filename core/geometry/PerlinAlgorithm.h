#pragma once
// Gradient (Perlin) noise in 3D: 256 random unit gradients on a fixed permutation of the lattice,
// blended with the smooth step f²(3 - 2f). Values are centred on 0.5 (within 0.5 ± √3/2).

#include "engine/base/Math.h"
#include "engine/base/Random.h"

#include <array>
#include <cstdint>

class PerlinAlgorithm {
public:
    static constexpr int GradientSizeTable = 256;

    // Draws the 256 gradients from `random` (two uniform draws each).
    explicit PerlinAlgorithm(engine::Random& random);

    float noise3D(const engine::Vector3& v) const { return noise3D(v.x, v.y, v.z); }
    float noise3D(double x, double y, double z) const;

private:
    std::array<double, GradientSizeTable * 3> _gradients;
    static const std::array<uint8_t, 256> _perm;
};
