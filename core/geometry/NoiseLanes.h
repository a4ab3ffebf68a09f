#pragma once
// Vector lanes for evaluating several fractal layers of a noise at once, one layer per lane: the
// generic vector extensions (SSE on x86-64, whatever the target has elsewhere). The lattice cell
// of a lane is found in double, since coordinates carry offsets of 10000s and scale up with the
// layers' frequencies; the offsets within the cell, all small, are float.

#include <bit>
#include <cstdint>

namespace noise_lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
using D4 = double __attribute__((vector_size(32)));
using L4 = int64_t __attribute__((vector_size(32)));
using D2 = double __attribute__((vector_size(16)));

// Adding 1.5 * 2^52 rounds any |v| < 2^51 to a whole number, which then sits in the low bits of
// the sum's mantissa: the cell and its index come without a conversion to integer.
inline constexpr double RoundingShift = 6755399441055744.0;

using L2 = int64_t __attribute__((vector_size(16)));

// The cell of each lane: `whole` the cell's corner as a double, `wrapped` its coordinate & 255.
// With `fastFloor`, a whole number at or below 0 is taken as the top of the cell below it. Done in
// halves of two doubles, each a native vector where the target has one.
inline void Cell(const D4& v, bool fastFloor, D4& whole, I4& wrapped) {
    const D2 one{1.0, 1.0}, half{0.5, 0.5};
    D2 halfWhole[2];
    I4 halfIndex[2];
    for (int h = 0; h < 2; ++h) {
        const D2 x = h == 0 ? __builtin_shufflevector(v, v, 0, 1) : __builtin_shufflevector(v, v, 2, 3);
        const D2 shifted = x + RoundingShift;
        const D2 nearest = shifted - RoundingShift;
        // -1 where the cell is below the nearest whole number. (Masks are subtracted or added
        // rather than combined: GCC turns a combination of 64-bit masks into scalar code.)
        const L2 down = nearest > x;
        D2 corner = nearest - __builtin_bit_cast(D2, down & __builtin_bit_cast(L2, one));
        L2 bits = __builtin_bit_cast(L2, shifted) + down;
        if (fastFloor) {
            // A whole number at or below 0 (min(x, 0.5) is never whole above 0).
            const L2 onLattice = nearest == (x < half ? x : half);
            corner -= __builtin_bit_cast(D2, onLattice & __builtin_bit_cast(L2, one));
            bits += onLattice;
        }
        halfWhole[h] = corner;
        halfIndex[h] = __builtin_bit_cast(I4, bits & 255);
    }
    whole = __builtin_shufflevector(halfWhole[0], halfWhole[1], 0, 1, 2, 3);
    // Each 64-bit lane's low 32 bits.
    constexpr int low = std::endian::native == std::endian::little ? 0 : 1;
    wrapped = __builtin_shufflevector(halfIndex[0], halfIndex[1], low, low + 2, low + 4, low + 6);
}

inline F4 ToFloat(const D4& v) {
    return __builtin_convertvector(v, F4);
}

// Four floats from two pairs in memory: {a[0], a[1], b[0], b[1]}.
inline F4 Pairs(const float* a, const float* b) {
    double lo, hi;
    __builtin_memcpy(&lo, a, sizeof lo);
    __builtin_memcpy(&hi, b, sizeof hi);
    return std::bit_cast<F4>(D2{lo, hi});
}

// The rows r0..r3 (one per lane) turned into columns: c0 holds the rows' first entries, and so on.
inline void Transpose(const F4& r0, const F4& r1, const F4& r2, const F4& r3, F4& c0, F4& c1, F4& c2,
                      F4& c3) {
    const F4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
    const F4 t1 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const F4 t2 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const F4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    c0 = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
    c1 = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
    c2 = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
    c3 = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
}

// 1 where the mask is set, else 0.
inline F4 Ones(const I4& mask) {
    return std::bit_cast<F4>(mask & std::bit_cast<I4>(F4{1.f, 1.f, 1.f, 1.f}));
}

} // namespace noise_lanes
