#pragma once
// Simplex noise in 2D (on the x-z plane) and 3D on the classic fixed permutation, with the twelve
// edge gradients in an order shuffled by the generator's own random draws. Values are centred on
// 0.5.
//
// Each generator shuffles its own copy of the gradient table from the initial order, so that the
// same seed always gives the same noise and making a generator never changes another's values.

#include "core/geometry/NoiseLanes.h"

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
    // Four samples at once, one per lane (the layers of a fractal sum): the same noise, with the
    // offsets within the cell in float.
    noise_lanes::F4 noise2DLanes(const noise_lanes::D4& x, const noise_lanes::D4& z) const;
    noise_lanes::F4 noise3DLanes(const noise_lanes::D4& x, const noise_lanes::D4& y,
                                 const noise_lanes::D4& z) const;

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
    // The same again as whole vectors (x, y, z, 0) and as (x, y) pairs, for the lanes.
    alignas(16) std::array<noise_lanes::F4, 512> _permGrad4;
    alignas(8) std::array<std::array<float, 2>, 512> _permGrad2;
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
    const Lanes x =
        Lanes{x0, x0, x0, x0} - Lanes{0.f, float(i1), float(i2), 1.f} + Lanes{0.f, g, 2.f * g, 3.f * g};
    const Lanes y =
        Lanes{y0, y0, y0, y0} - Lanes{0.f, float(j1), float(j2), 1.f} + Lanes{0.f, g, 2.f * g, 3.f * g};
    const Lanes z =
        Lanes{z0, z0, z0, z0} - Lanes{0.f, float(k1), float(k2), 1.f} + Lanes{0.f, g, 2.f * g, 3.f * g};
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

inline noise_lanes::F4 SimplexAlgorithm::noise2DLanes(const noise_lanes::D4& xin,
                                                      const noise_lanes::D4& yin) const {
    using namespace noise_lanes;
    constexpr double F2 = 0.3660254037844386;
    constexpr double G2 = 0.21132486540518713;
    constexpr float g = static_cast<float>(G2);
    const D4 s = (xin + yin) * F2;
    D4 ci, cj;
    I4 ii, jj;
    Cell(xin + s, true, ci, ii);
    Cell(yin + s, true, cj, jj);
    const D4 t = (ci + cj) * G2;
    const F4 x0 = ToFloat(xin - (ci - t)), y0 = ToFloat(yin - (cj - t));
    const I4 first = x0 > y0;
    const F4 i1 = Ones(first), j1 = 1.f - i1;
    const F4 x1 = x0 - i1 + g, y1 = y0 - j1 + g;
    const F4 x2 = x0 - 1.f + 2.f * g, y2 = y0 - 1.f + 2.f * g;
    const I4 ii1 = ii - first, jj1 = jj + 1 + first; // the masks are -1 where set
    const auto at = [](int index) { return perm[static_cast<size_t>(index)]; };
    const auto grad = [this](int index) { return _permGrad2[static_cast<size_t>(index)].data(); };
    // The gradients of a corner in all lanes: (x, y) pairs, two lanes to a vector.
    const auto gather = [&](int a, int b, int c, int d, F4& gx, F4& gy) {
        const F4 lo = Pairs(grad(a), grad(b)), hi = Pairs(grad(c), grad(d));
        gx = __builtin_shufflevector(lo, hi, 0, 2, 4, 6);
        gy = __builtin_shufflevector(lo, hi, 1, 3, 5, 7);
    };
    F4 gx0, gy0, gx1, gy1, gx2, gy2;
    gather(ii[0] + at(jj[0]), ii[1] + at(jj[1]), ii[2] + at(jj[2]), ii[3] + at(jj[3]), gx0, gy0);
    gather(ii1[0] + at(jj1[0]), ii1[1] + at(jj1[1]), ii1[2] + at(jj1[2]), ii1[3] + at(jj1[3]), gx1, gy1);
    gather(ii[0] + 1 + at(jj[0] + 1), ii[1] + 1 + at(jj[1] + 1), ii[2] + 1 + at(jj[2] + 1),
           ii[3] + 1 + at(jj[3] + 1), gx2, gy2);
    const F4 zero{0.f, 0.f, 0.f, 0.f};
    const auto corner = [&](const F4& x, const F4& y, const F4& gx, const F4& gy) {
        F4 w = 0.5f - x * x - y * y;
        w = w > 0.f ? w : zero;
        w *= w;
        return w * w * (gx * x + gy * y);
    };
    return 0.5f + 35.f * (corner(x0, y0, gx0, gy0) + corner(x1, y1, gx1, gy1) + corner(x2, y2, gx2, gy2));
}

inline noise_lanes::F4 SimplexAlgorithm::noise3DLanes(const noise_lanes::D4& xin, const noise_lanes::D4& yin,
                                                      const noise_lanes::D4& zin) const {
    using namespace noise_lanes;
    constexpr double F3 = 1.0 / 3.0;
    constexpr double G3 = 1.0 / 6.0;
    constexpr float g = 1.f / 6.f;
    const D4 s = (xin + yin + zin) * F3;
    D4 ci, cj, ck;
    I4 ii, jj, kk;
    // The plain floor, not fastfloor: on a whole number at or below 0 the cell above is taken
    // rather than the one below, and the value is the same (the noise is continuous across cells,
    // no corner outside a cell reaches into it), for a tenth less work.
    Cell(xin + s, false, ci, ii);
    Cell(yin + s, false, cj, jj);
    Cell(zin + s, false, ck, kk);
    const D4 t = (ci + cj + ck) * G3;
    const F4 x0 = ToFloat(xin - (ci - t)), y0 = ToFloat(yin - (cj - t)), z0 = ToFloat(zin - (ck - t));
    // The second and third corners by the order of the offsets, as in noise3D (masks are -1 where
    // set, so subtracting one adds 1).
    const I4 xy = x0 >= y0, yz = y0 >= z0, xz = x0 >= z0;
    const I4 i1 = xy & (yz | xz), j1 = ~xy & yz, k1 = ~yz & ~(xy & xz);
    const I4 i2 = xy | (yz & xz), j2 = ~xy | yz, k2 = ~yz | (~xy & ~xz);
    const F4 x1 = x0 - Ones(i1) + g, y1 = y0 - Ones(j1) + g, z1 = z0 - Ones(k1) + g;
    const F4 x2 = x0 - Ones(i2) + 2.f * g, y2 = y0 - Ones(j2) + 2.f * g, z2 = z0 - Ones(k2) + 2.f * g;
    const F4 x3 = x0 - 1.f + 3.f * g, y3 = y0 - 1.f + 3.f * g, z3 = z0 - 1.f + 3.f * g;
    const I4 one{1, 1, 1, 1};
    // The lattice coordinates of the corners, written out whole and read back lane by lane: one
    // load each, where taking lanes out of the registers costs two or three instructions.
    const I4 corners[12] = {ii,      jj,      kk,      ii - i1,  jj - j1,  kk - k1,
                            ii - i2, jj - j2, kk - k2, ii + one, jj + one, kk + one};
    alignas(16) int32_t lattice[12][4];
    __builtin_memcpy(lattice, corners, sizeof lattice);
    __asm__("" : "+m"(lattice)); // left in memory: the compiler would take the lanes out one by one
    const auto at = [](int index) { return perm[static_cast<size_t>(index)]; };
    const auto grad = [this, &lattice, at](int c, int l) {
        return _permGrad4[static_cast<size_t>(lattice[3 * c][l] +
                                              at(lattice[3 * c + 1][l] + at(lattice[3 * c + 2][l])))];
    };
    // A corner's gradients in all lanes: one (x, y, z, 0) vector per lane, turned into columns.
    const auto gather = [&](int c, F4& gx, F4& gy, F4& gz) {
        F4 unused;
        Transpose(grad(c, 0), grad(c, 1), grad(c, 2), grad(c, 3), gx, gy, gz, unused);
    };
    F4 gx0, gy0, gz0, gx1, gy1, gz1, gx2, gy2, gz2, gx3, gy3, gz3;
    gather(0, gx0, gy0, gz0);
    gather(1, gx1, gy1, gz1);
    gather(2, gx2, gy2, gz2);
    gather(3, gx3, gy3, gz3);
    const F4 zero{0.f, 0.f, 0.f, 0.f};
    const auto corner = [&](const F4& x, const F4& y, const F4& z, const F4& gx, const F4& gy, const F4& gz) {
        F4 w = 0.5f - x * x - y * y - z * z;
        w = w > 0.f ? w : zero;
        w *= w;
        return w * w * (gx * x + gy * y + gz * z);
    };
    return 0.5f + 32.f * ((corner(x0, y0, z0, gx0, gy0, gz0) + corner(x1, y1, z1, gx1, gy1, gz1)) +
                          (corner(x2, y2, z2, gx2, gy2, gz2) + corner(x3, y3, z3, gx3, gy3, gz3)));
}
