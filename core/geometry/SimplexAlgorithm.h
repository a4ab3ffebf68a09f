#pragma once
// Simplex noise in 2D (on the x-z plane) and 3D on the classic fixed permutation, with the twelve
// edge gradients in an order shuffled by the generator's own random draws. Values are centred on
// 0.5.
//
// Each generator shuffles its own copy of the gradient table from the initial order, so that the
// same seed always gives the same noise and making a generator never changes another's values.

#include "engine/base/Math.h"
#include "engine/base/Random.h"

#include <array>

class SimplexAlgorithm {
public:
    explicit SimplexAlgorithm(engine::Random& random);

    // The plane (v.x, v.z).
    float noise2D(const engine::Vector3& v) const { return noise2D(v.x, v.z); }
    float noise2D(double x, double z) const;
    float noise3D(const engine::Vector3& v) const { return noise3D(v.x, v.y, v.z); }
    float noise3D(double x, double y, double z) const;

    // The whole part, minus one for x <= 0 (so fastfloor(0) is -1).
    static int fastfloor(double x) {
        const int whole = static_cast<int>(x);
        return x <= 0 ? whole - 1 : whole;
    }

    // The twelve gradients in their initial order.
    static const std::array<std::array<int, 3>, 12> grad3Initial;
    static const std::array<int, 256> p;

    const std::array<std::array<int, 3>, 12>& grad3() const { return _grad3; }

private:
    std::array<std::array<int, 3>, 12> _grad3;
    static const std::array<int, 512> perm; // p twice
};
