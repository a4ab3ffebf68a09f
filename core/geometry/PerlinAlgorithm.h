#pragma once
// Gradient (Perlin) noise in 3D: 256 random unit gradients on a fixed permutation of the lattice,
// blended with the smooth step f²(3 - 2f). Values are centred on 0.5 (within 0.5 ± √3/2).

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

private:
    std::array<double, GradientSizeTable * 3> _gradients;
    // The components of gradient[perm[k & 255]] for k < 512 (and one more, so that entry k + 1
    // can be read beside k): the last lookup of a lattice index and its gradient in one.
    std::array<double, 513> _gx, _gy, _gz;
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
