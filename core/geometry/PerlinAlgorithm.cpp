/*
 * Prepares the tables that the noise function in the header reads for each lattice corner. The
 * constructor draws random unit gradients and then lays them out in permuted order, so the last
 * permutation step and the gradient fetch become one lookup. The permutation is shared by all
 * generators; only the gradients depend on the random draws.
 */
#include "core/geometry/PerlinAlgorithm.h"

#include <cmath>
#include <cstddef>
#include <numbers>

const std::array<uint8_t, 256> PerlinAlgorithm::_perm = {
    225, 155, 210, 108, 175, 199, 221, 144, 203, 116, 70,  213, 69,  158, 33,  252, 5,   82,  173, 133,
    222, 139, 174, 27,  9,   71,  90,  246, 75,  130, 91,  191, 169, 138, 2,   151, 194, 235, 81,  7,
    25,  113, 228, 159, 205, 253, 134, 142, 248, 65,  224, 217, 22,  121, 229, 63,  89,  103, 96,  104,
    156, 17,  201, 129, 36,  8,   165, 110, 237, 117, 231, 56,  132, 211, 152, 20,  181, 111, 239, 218,
    170, 163, 51,  172, 157, 47,  80,  212, 176, 250, 87,  49,  99,  242, 136, 189, 162, 115, 44,  43,
    124, 94,  150, 16,  141, 247, 32,  10,  198, 223, 255, 72,  53,  131, 84,  57,  220, 197, 58,  50,
    208, 11,  241, 28,  3,   192, 62,  202, 18,  215, 153, 24,  76,  41,  15,  179, 39,  46,  55,  6,
    128, 167, 23,  188, 106, 34,  187, 140, 164, 73,  112, 182, 244, 195, 227, 13,  35,  77,  196, 185,
    26,  200, 226, 119, 31,  123, 168, 125, 249, 68,  183, 230, 177, 135, 160, 180, 12,  1,   243, 148,
    102, 166, 38,  238, 251, 37,  240, 126, 64,  74,  161, 40,  184, 149, 171, 178, 101, 66,  29,  59,
    146, 61,  254, 107, 42,  86,  154, 4,   236, 232, 120, 21,  233, 209, 45,  98,  193, 114, 78,  19,
    206, 14,  118, 127, 48,  79,  147, 85,  30,  207, 219, 54,  88,  234, 190, 122, 95,  67,  143, 109,
    137, 214, 145, 93,  92,  100, 245, 0,   216, 186, 60,  83,  105, 97,  204, 52};

// Takes 512 numbers from the caller's generator and leaves it advanced, so anything drawn from it
// afterwards depends on this having run.
PerlinAlgorithm::PerlinAlgorithm(engine::Random& random) {
    for (int i = 0; i < GradientSizeTable; ++i) {
        // A uniform height and a uniform angle spread the directions evenly over the sphere. Draws
        // of 0.25 and 0.5 give z = 0.5, r = 0.866 and theta = pi, so the gradient is (-0.866, 0,
        // 0.5). Swapping the two draws would change the noise of every seed.
        const double z = 1.0 - 2.0 * random.NextDouble();
        const double r = std::sqrt(1.0 - z * z);
        const double theta = 2.0 * std::numbers::pi * random.NextDouble();
        _gradients[static_cast<size_t>(i) * 3] = r * std::cos(theta);
        _gradients[static_cast<size_t>(i) * 3 + 1] = r * std::sin(theta);
        _gradients[static_cast<size_t>(i) * 3 + 2] = z;
    }
    // Must follow the loop above, whose gradients it copies. Entry 0 takes gradient 225, at offset
    // 675; entries 256 and 512 wrap round to the same one.
    for (size_t k = 0; k < _gx.size(); ++k) {
        const size_t g = static_cast<size_t>(_perm[k & 255]) * 3;
        _gx[k] = _gradients[g];
        _gy[k] = _gradients[g + 1];
        _gz[k] = _gradients[g + 2];
    }
}

// Has to stay below _perm, which it reads during static initialisation.
const std::array<int, 512> PerlinAlgorithm::_permTwice = [] {
    std::array<int, 512> t{};
    for (size_t k = 0; k < t.size(); ++k) {
        t[k] = _perm[k & 255];
    }
    return t;
}();
