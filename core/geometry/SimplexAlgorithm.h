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
    std::array<std::array<float, 3>, 512> _permGradF; // the same in float, for the 3D noise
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
    // The skew and the cell in double (coordinates far from the origin keep their fraction); the
    // offsets within the cell, all under 2, in float: the four corners fill one vector's lanes.
    constexpr double F3 = 1.0 / 3.0;
    constexpr double G3 = 1.0 / 6.0;
    const double s = (xin + yin + zin) * F3;
    const int i = fastfloor(xin + s);
    const int j = fastfloor(yin + s);
    const int k = fastfloor(zin + s);
    const double t = (i + j + k) * G3;
    const double dx0 = xin - (i - t), dy0 = yin - (j - t), dz0 = zin - (k - t);
    // The second and third corners, by the order of the offsets (ties as the classic branches
    // break them), chosen without branches: the order is a coin toss for the predictor.
    const int xy = dx0 >= dy0 ? 1 : 0, yz = dy0 >= dz0 ? 1 : 0, xz = dx0 >= dz0 ? 1 : 0;
    const int i1 = xy & (yz | xz);
    const int j1 = (1 - xy) & yz;
    const int k1 = (1 - yz) & (1 - (xy & xz));
    const int i2 = xy | (yz & xz);
    const int j2 = (1 - xy) | yz;
    const int k2 = (1 - yz) | ((1 - xy) & (1 - xz));
    using Lanes = float __attribute__((vector_size(16)));
    constexpr float g = 1.f / 6.f;
    const auto x0 = static_cast<float>(dx0), y0 = static_cast<float>(dy0), z0 = static_cast<float>(dz0);
    const Lanes x = Lanes{x0, x0, x0, x0} - Lanes{0.f, float(i1), float(i2), 1.f} + Lanes{0.f, g, 2.f * g, 3.f * g};
    const Lanes y = Lanes{y0, y0, y0, y0} - Lanes{0.f, float(j1), float(j2), 1.f} + Lanes{0.f, g, 2.f * g, 3.f * g};
    const Lanes z = Lanes{z0, z0, z0, z0} - Lanes{0.f, float(k1), float(k2), 1.f} + Lanes{0.f, g, 2.f * g, 3.f * g};
    const int ii = i & 255, jj = j & 255, kk = k & 255;
    const auto at = [](int index) { return perm[static_cast<size_t>(index)]; };
    // The corners' gradients, grad3[perm[i + perm[j + perm[k]]] % 12].
    const auto& a = _permGradF[static_cast<size_t>(ii + at(jj + at(kk)))];
    const auto& b = _permGradF[static_cast<size_t>(ii + i1 + at(jj + j1 + at(kk + k1)))];
    const auto& c = _permGradF[static_cast<size_t>(ii + i2 + at(jj + j2 + at(kk + k2)))];
    const auto& d = _permGradF[static_cast<size_t>(ii + 1 + at(jj + 1 + at(kk + 1)))];
    // A corner farther than its reach adds nothing (its weight is clamped to 0 rather than
    // skipped, which no branch predictor can guess).
    Lanes w = 0.5f - x * x - y * y - z * z;
    w = w > 0.f ? w : Lanes{0.f, 0.f, 0.f, 0.f};
    w *= w;
    const Lanes dot = Lanes{a[0], b[0], c[0], d[0]} * x + Lanes{a[1], b[1], c[1], d[1]} * y +
                      Lanes{a[2], b[2], c[2], d[2]} * z;
    const Lanes r = w * w * dot;
    return 0.5f + 32.f * ((r[0] + r[1]) + (r[2] + r[3]));
}
