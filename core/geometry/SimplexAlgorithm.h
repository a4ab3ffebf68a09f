#pragma once
// Simplex noise in 2D (on the x-z plane) and 3D on the classic fixed permutation, with the twelve
// edge gradients in an order shuffled by the generator's own random draws. Values are centred on
// 0.5.
//
// Each generator shuffles its own copy of the gradient table from the initial order, so that the
// same seed always gives the same noise and making a generator never changes another's values.

#include "engine/base/Math.h"
#include "engine/base/Random.h"

#include <algorithm>
#include <array>
#include <cstddef>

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
    // The gradient of perm entry k, grad3[perm[k] % 12], as doubles: one lookup per corner.
    std::array<std::array<double, 3>, 512> _permGrad;
    static const std::array<int, 512> perm; // p twice
};

// Defined here so that a caller's layer loop can inline them.
namespace simplex_detail {

inline double Dot(const std::array<double, 3>& g, double x, double y) {
    return g[0] * x + g[1] * y;
}
inline double Dot(const std::array<double, 3>& g, double x, double y, double z) {
    return g[0] * x + g[1] * y + g[2] * z;
}

} // namespace simplex_detail

inline float SimplexAlgorithm::noise2D(double xin, double yin) const {
    constexpr double F2 = 0.3660254037844386;  // (√3 - 1) / 2
    constexpr double G2 = 0.21132486540518713; // (3 - √3) / 6
    const double s = (xin + yin) * F2;
    const int i = fastfloor(xin + s);
    const int j = fastfloor(yin + s);
    const double t = (i + j) * G2;
    const double x0 = xin - (i - t);
    const double y0 = yin - (j - t);
    const int i1 = x0 > y0 ? 1 : 0;
    const int j1 = 1 - i1;
    const double x1 = x0 - i1 + G2, y1 = y0 - j1 + G2;
    const double x2 = x0 - 1.0 + 2.0 * G2, y2 = y0 - 1.0 + 2.0 * G2;
    const int ii = i & 255, jj = j & 255;
    const auto at = [](int index) { return perm[static_cast<size_t>(index)]; };
    // The corners' gradients, grad3[perm[i + perm[j]] % 12].
    const int gi0 = ii + at(jj);
    const int gi1 = ii + i1 + at(jj + j1);
    const int gi2 = ii + 1 + at(jj + 1);
    double sum = 0.0;
    const auto corner = [&](int gi, double x, double y) {
        double c = std::max(0.0, 0.5 - x * x - y * y);
        c *= c;
        sum += c * c * simplex_detail::Dot(_permGrad[static_cast<size_t>(gi)], x, y);
    };
    corner(gi0, x0, y0);
    corner(gi1, x1, y1);
    corner(gi2, x2, y2);
    return static_cast<float>(0.5 + 35.0 * sum);
}

inline float SimplexAlgorithm::noise3D(double xin, double yin, double zin) const {
    constexpr double F3 = 1.0 / 3.0;
    constexpr double G3 = 1.0 / 6.0;
    const double s = (xin + yin + zin) * F3;
    const int i = fastfloor(xin + s);
    const int j = fastfloor(yin + s);
    const int k = fastfloor(zin + s);
    const double t = (i + j + k) * G3;
    const double x0 = xin - (i - t), y0 = yin - (j - t), z0 = zin - (k - t);
    // The second and third corners, by the order of the offsets (ties as the classic branches
    // break them), chosen without branches: the order is a coin toss for the predictor.
    const int xy = x0 >= y0 ? 1 : 0, yz = y0 >= z0 ? 1 : 0, xz = x0 >= z0 ? 1 : 0;
    const int i1 = xy & (yz | xz);
    const int j1 = (1 - xy) & yz;
    const int k1 = (1 - yz) & (1 - (xy & xz));
    const int i2 = xy | (yz & xz);
    const int j2 = (1 - xy) | yz;
    const int k2 = (1 - yz) | ((1 - xy) & (1 - xz));
    // The same offsets as doubles, chosen from the same comparisons (no integer conversions).
    const double dxy = x0 >= y0 ? 1.0 : 0.0, dyz = y0 >= z0 ? 1.0 : 0.0, dxz = x0 >= z0 ? 1.0 : 0.0;
    const double di1 = dxy * std::max(dyz, dxz), dj1 = (1.0 - dxy) * dyz,
                 dk1 = (1.0 - dyz) * (1.0 - dxy * dxz);
    const double di2 = std::max(dxy, dyz * dxz), dj2 = std::max(1.0 - dxy, dyz);
    const double dk2 = std::max(1.0 - dyz, (1.0 - dxy) * (1.0 - dxz));
    const double x1 = x0 - di1 + G3, y1 = y0 - dj1 + G3, z1 = z0 - dk1 + G3;
    const double x2 = x0 - di2 + 2.0 * G3, y2 = y0 - dj2 + 2.0 * G3, z2 = z0 - dk2 + 2.0 * G3;
    const double x3 = x0 - 1.0 + 3.0 * G3, y3 = y0 - 1.0 + 3.0 * G3, z3 = z0 - 1.0 + 3.0 * G3;
    const int ii = i & 255, jj = j & 255, kk = k & 255;
    const auto at = [](int index) { return perm[static_cast<size_t>(index)]; };
    // The corners' gradients, grad3[perm[i + perm[j + perm[k]]] % 12].
    const int gi0 = ii + at(jj + at(kk));
    const int gi1 = ii + i1 + at(jj + j1 + at(kk + k1));
    const int gi2 = ii + i2 + at(jj + j2 + at(kk + k2));
    const int gi3 = ii + 1 + at(jj + 1 + at(kk + 1));
    // The four corners in two pairs of lanes. A corner farther than its reach adds nothing (its
    // t is clamped to 0 rather than skipped, which no branch predictor can guess).
    using Pair = double __attribute__((vector_size(16)));
    const auto pair = [this](int giA, int giB, Pair x, Pair y, Pair z) {
        const auto& a = _permGrad[static_cast<size_t>(giA)];
        const auto& b = _permGrad[static_cast<size_t>(giB)];
        Pair c = 0.5 - x * x - y * y - z * z;
        c = c > 0.0 ? c : 0.0;
        c *= c;
        const Pair dot = Pair{a[0], b[0]} * x + Pair{a[1], b[1]} * y + Pair{a[2], b[2]} * z;
        return c * c * dot;
    };
    const Pair sums = pair(gi0, gi1, Pair{x0, x1}, Pair{y0, y1}, Pair{z0, z1}) +
                      pair(gi2, gi3, Pair{x2, x3}, Pair{y2, y3}, Pair{z2, z3});
    const double sum = sums[0] + sums[1];
    return static_cast<float>(0.5 + 32.0 * sum);
}
