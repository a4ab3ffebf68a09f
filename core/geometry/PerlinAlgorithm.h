#pragma once
// Gradient (Perlin) noise in 3D: 256 random unit gradients on a fixed permutation of the lattice,
// blended with the smooth step f²(3 - 2f). Values are centred on 0.5 (within 0.5 ± √3/2).

#include "core/geometry/NoiseLanes.h"

#include "engine/base/Math.h"
#include "engine/base/Random.h"

#include <array>
#include <cstddef>
#include <cstdint>

class PerlinAlgorithm {
public:
    static constexpr int GradientSizeTable = 256;

    // Draws the 256 gradients from `random` (two uniform draws each).
    explicit PerlinAlgorithm(engine::Random& random);

    float noise3D(const engine::Vector3& v) const { return noise3D(v.x, v.y, v.z); }
    // Defined below, in the header, so that a caller's layer loop can inline it.
    float noise3D(double x, double y, double z) const;
    // Four samples at once, one per lane (the layers of a fractal sum): the same noise, with the
    // offsets within the cell in float.
    noise_lanes::F4 noise3DLanes(const noise_lanes::D4& x, const noise_lanes::D4& y,
                                 const noise_lanes::D4& z) const;

private:
    std::array<double, GradientSizeTable * 3> _gradients;
    // The components of gradient[perm[k & 255]] for k < 512 (and one more, so that entry k + 1
    // can be read beside k): the last lookup of a lattice index and its gradient in one.
    std::array<double, 513> _gx, _gy, _gz;
    std::array<float, 513> _fgx, _fgy, _fgz; // the same in float, for the lanes
    static const std::array<uint8_t, 256> _perm;
    static const std::array<int, 512> _permTwice; // perm[k & 255] for k < 512
};

namespace perlin_detail {
// The whole part toward minus infinity, without a call to floor.
inline int64_t Floor(double v) {
    const auto whole = static_cast<int64_t>(v);
    return v < static_cast<double>(whole) ? whole - 1 : whole;
}
} // namespace perlin_detail

inline float PerlinAlgorithm::noise3D(double x, double y, double z) const {
    using perlin_detail::Floor;
    const int64_t cx = Floor(x), cy = Floor(y), cz = Floor(z);
    // Lattice coordinates wrap at 256.
    const int ix = static_cast<int>(cx & 255);
    const int iy = static_cast<int>(cy & 255);
    const int iz = static_cast<int>(cz & 255);
    const double fx0 = x - static_cast<double>(cx), fy0 = y - static_cast<double>(cy),
                 fz0 = z - static_cast<double>(cz);
    const double fx1 = fx0 - 1.0, fy1 = fy0 - 1.0, fz1 = fz0 - 1.0;
    const double wx = fx0 * fx0 * (3.0 - 2.0 * fx0);
    const double wy = fy0 * fy0 * (3.0 - 2.0 * fy0);
    const double wz = fz0 * fz0 * (3.0 - 2.0 * fz0);

    // Index(ix, iy, iz) = perm[(ix + perm[(iy + perm[iz & 255]) & 255]) & 255]: every sum below
    // stays under 512, so the doubled table replaces the masks.
    const std::array<int, 512>& perm = _permTwice;
    const int pz0 = perm[static_cast<size_t>(iz)];
    const int pz1 = perm[static_cast<size_t>(iz + 1)];
    const int pyz00 = perm[static_cast<size_t>(iy + pz0)];
    const int pyz10 = perm[static_cast<size_t>(iy + 1 + pz0)];
    const int pyz01 = perm[static_cast<size_t>(iy + pz1)];
    const int pyz11 = perm[static_cast<size_t>(iy + 1 + pz1)];
    // The two corners along x of each (y, z) pair are neighbours in the tables (k = ix + p and
    // k + 1): their dot products share a pair of lanes, and the pair is blended along x at once.
    using Pair = double __attribute__((vector_size(16)));
    const Pair fx{fx0, fx1};
    const auto blendX = [this, fx, wx](int k, double fy, double fz) {
        Pair gx, gy, gz;
        __builtin_memcpy(&gx, &_gx[static_cast<size_t>(k)], sizeof(Pair));
        __builtin_memcpy(&gy, &_gy[static_cast<size_t>(k)], sizeof(Pair));
        __builtin_memcpy(&gz, &_gz[static_cast<size_t>(k)], sizeof(Pair));
        const Pair v = gx * fx + gy * fy + gz * fz;
        return v[0] + wx * (v[1] - v[0]);
    };
    const double vy0z0 = blendX(ix + pyz00, fy0, fz0);
    const double vy1z0 = blendX(ix + pyz10, fy1, fz0);
    const double vy0z1 = blendX(ix + pyz01, fy0, fz1);
    const double vy1z1 = blendX(ix + pyz11, fy1, fz1);
    // Then along y, then z.
    const double vz0 = vy0z0 + wy * (vy1z0 - vy0z0);
    const double vz1 = vy0z1 + wy * (vy1z1 - vy0z1);
    return static_cast<float>(vz0 + wz * (vz1 - vz0) + 0.5);
}

inline noise_lanes::F4 PerlinAlgorithm::noise3DLanes(const noise_lanes::D4& x, const noise_lanes::D4& y,
                                                     const noise_lanes::D4& z) const {
    using namespace noise_lanes;
    D4 cx, cy, cz;
    I4 ix, iy, iz;
    Cell(x, false, cx, ix);
    Cell(y, false, cy, iy);
    Cell(z, false, cz, iz);
    const F4 fx0 = ToFloat(x - cx), fy0 = ToFloat(y - cy), fz0 = ToFloat(z - cz);
    const F4 fx1 = fx0 - 1.f, fy1 = fy0 - 1.f, fz1 = fz0 - 1.f;
    const F4 wx = fx0 * fx0 * (3.f - 2.f * fx0);
    const F4 wy = fy0 * fy0 * (3.f - 2.f * fy0);
    const F4 wz = fz0 * fz0 * (3.f - 2.f * fz0);
    // Per lane, the corners x0, x1 of the rows y0 and y1 fill one vector (each pair is adjacent in
    // the tables), at z0 and at z1; blended along z there, the four rows of the lanes are then
    // turned into one vector per corner for the blends along y and x, all lanes at once.
    const std::array<int, 512>& perm = _permTwice;
    F4 rows[4];
    const auto lane = [&]<int L>() {
        const int pz0 = perm[static_cast<size_t>(iz[L])];
        const int pz1 = perm[static_cast<size_t>(iz[L] + 1)];
        const int k00 = ix[L] + perm[static_cast<size_t>(iy[L] + pz0)];
        const int k10 = ix[L] + perm[static_cast<size_t>(iy[L] + 1 + pz0)];
        const int k01 = ix[L] + perm[static_cast<size_t>(iy[L] + pz1)];
        const int k11 = ix[L] + perm[static_cast<size_t>(iy[L] + 1 + pz1)];
        const F4 fx = __builtin_shufflevector(fx0, fx1, L, L + 4, L, L + 4);
        const F4 fy = __builtin_shufflevector(fy0, fy1, L, L, L + 4, L + 4);
        const F4 z0 = __builtin_shufflevector(fz0, fz0, L, L, L, L);
        const F4 z1 = __builtin_shufflevector(fz1, fz1, L, L, L, L);
        const F4 blend = __builtin_shufflevector(wz, wz, L, L, L, L);
        const auto at = [](const std::array<float, 513>& t, int k) { return &t[static_cast<size_t>(k)]; };
        const F4 d0 = Pairs(at(_fgx, k00), at(_fgx, k10)) * fx + Pairs(at(_fgy, k00), at(_fgy, k10)) * fy +
                      Pairs(at(_fgz, k00), at(_fgz, k10)) * z0;
        const F4 d1 = Pairs(at(_fgx, k01), at(_fgx, k11)) * fx + Pairs(at(_fgy, k01), at(_fgy, k11)) * fy +
                      Pairs(at(_fgz, k01), at(_fgz, k11)) * z1;
        rows[L] = d0 + blend * (d1 - d0);
    };
    lane.operator()<0>();
    lane.operator()<1>();
    lane.operator()<2>();
    lane.operator()<3>();
    F4 y0x0, y0x1, y1x0, y1x1;
    Transpose(rows[0], rows[1], rows[2], rows[3], y0x0, y0x1, y1x0, y1x1);
    const F4 vx0 = y0x0 + wy * (y1x0 - y0x0);
    const F4 vx1 = y0x1 + wy * (y1x1 - y0x1);
    return vx0 + wx * (vx1 - vx0) + 0.5f;
}
