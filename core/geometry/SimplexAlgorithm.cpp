/*
 * Holds the constant tables of the simplex noise and builds each generator's own gradient lookup.
 * The constructor shuffles a copy of the twelve gradients, then resolves every permutation entry
 * to its gradient in advance, so the sampling functions need neither the remainder by 12 nor a
 * second table. The 2D noise reads the double table and the 3D noise the float one, both filled
 * from the same shuffled order.
 */
#include "core/geometry/SimplexAlgorithm.h"

#include <algorithm>
#include <utility>

// Each gradient has one zero component and two of ±1, so all have the same length in 3D. The 2D
// noise uses only the first two components, where (1, 0, 1) acts as (1, 0).
const std::array<std::array<int, 3>, 12> SimplexAlgorithm::grad3Initial = {{{1, 1, 0},
                                                                            {-1, 1, 0},
                                                                            {1, -1, 0},
                                                                            {-1, -1, 0},
                                                                            {1, 0, 1},
                                                                            {-1, 0, 1},
                                                                            {1, 0, -1},
                                                                            {-1, 0, -1},
                                                                            {0, 1, 1},
                                                                            {0, -1, 1},
                                                                            {0, 1, -1},
                                                                            {0, -1, -1}}};

// Changing an entry changes the noise of every generator, whatever its seed.
const std::array<int, 256> SimplexAlgorithm::p = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  243, 72,  141, 128, 195, 78,  66,  215, 61,  156, 180};

// Doubled so that a lattice coordinate of at most 255, plus a corner step of 1, plus an entry of
// at most 255 stays within index 511 without another mask. It reads p, so it must stay below it.
const std::array<int, 512> SimplexAlgorithm::perm = [] {
    std::array<int, 512> twice{};
    for (size_t i = 0; i < twice.size(); ++i) {
        twice[i] = p[i & 255];
    }
    return twice;
}();

// Takes 24 numbers from the caller's generator, two per swap, and leaves it advanced.
SimplexAlgorithm::SimplexAlgorithm(engine::Random& random) : _grad3(grad3Initial) {
    for (size_t i = 0; i < _grad3.size(); ++i) {
        // Truncation picks a place from 0 to 11, for example 0.5 gives 6; this relies on draws of
        // at least 0 and below 1, since 1.0 would index past the end. Equal places make the swap a
        // no-op, and swapping never loses or repeats a gradient.
        const auto a = static_cast<size_t>(random.NextDouble() * 12.0);
        const auto b = static_cast<size_t>(random.NextDouble() * 12.0);
        std::swap(_grad3[a], _grad3[b]);
    }
    // Runs after the shuffle, otherwise the tables would hold the initial order. Entry 0 has perm
    // 151, and 151 % 12 = 7, so it takes the gradient now in place 7.
    for (size_t k = 0; k < _permGrad.size(); ++k) {
        const std::array<int, 3>& g = _grad3[static_cast<size_t>(perm[k] % 12)];
        _permGrad[k] = {static_cast<double>(g[0]), static_cast<double>(g[1]), static_cast<double>(g[2])};
        _permGradF[k] = {static_cast<float>(g[0]), static_cast<float>(g[1]), static_cast<float>(g[2])};
    }
}
