#include "core/geometry/SimplexAlgorithm.h"

#include <utility>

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

const std::array<int, 256> SimplexAlgorithm::p = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  243, 72,  141, 128, 195, 78,  66,  215, 61,  156, 180};

const std::array<int, 512> SimplexAlgorithm::perm = [] {
    std::array<int, 512> twice{};
    for (size_t i = 0; i < twice.size(); ++i) {
        twice[i] = p[i & 255];
    }
    return twice;
}();

SimplexAlgorithm::SimplexAlgorithm(engine::Random& random) : _grad3(grad3Initial) {
    for (size_t i = 0; i < _grad3.size(); ++i) {
        const auto a = static_cast<size_t>(random.NextDouble() * 12.0);
        const auto b = static_cast<size_t>(random.NextDouble() * 12.0);
        std::swap(_grad3[a], _grad3[b]);
    }
}

namespace {

inline double Dot(const std::array<int, 3>& g, double x, double y) {
    return g[0] * x + g[1] * y;
}
inline double Dot(const std::array<int, 3>& g, double x, double y, double z) {
    return g[0] * x + g[1] * y + g[2] * z;
}

} // namespace

float SimplexAlgorithm::noise2D(double xin, double yin) const {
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
    const int gi0 = at(ii + at(jj)) % 12;
    const int gi1 = at(ii + i1 + at(jj + j1)) % 12;
    const int gi2 = at(ii + 1 + at(jj + 1)) % 12;
    double sum = 0.0;
    const auto corner = [&](int gi, double x, double y) {
        double c = 0.5 - x * x - y * y;
        if (c >= 0.0) {
            c *= c;
            sum += c * c * Dot(_grad3[static_cast<size_t>(gi)], x, y);
        }
    };
    corner(gi0, x0, y0);
    corner(gi1, x1, y1);
    corner(gi2, x2, y2);
    return static_cast<float>(0.5 + 35.0 * sum);
}

float SimplexAlgorithm::noise3D(double xin, double yin, double zin) const {
    constexpr double F3 = 1.0 / 3.0;
    constexpr double G3 = 1.0 / 6.0;
    const double s = (xin + yin + zin) * F3;
    const int i = fastfloor(xin + s);
    const int j = fastfloor(yin + s);
    const int k = fastfloor(zin + s);
    const double t = (i + j + k) * G3;
    const double x0 = xin - (i - t), y0 = yin - (j - t), z0 = zin - (k - t);
    int i1, j1, k1, i2, j2, k2; // the second and third corners, by the order of the offsets
    if (x0 >= y0) {
        if (y0 >= z0) {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        } else if (x0 >= z0) {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
        } else {
            i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
        }
    } else {
        if (y0 < z0) {
            i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
        } else if (x0 < z0) {
            i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
        } else {
            i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        }
    }
    const double x1 = x0 - i1 + G3, y1 = y0 - j1 + G3, z1 = z0 - k1 + G3;
    const double x2 = x0 - i2 + 2.0 * G3, y2 = y0 - j2 + 2.0 * G3, z2 = z0 - k2 + 2.0 * G3;
    const double x3 = x0 - 1.0 + 3.0 * G3, y3 = y0 - 1.0 + 3.0 * G3, z3 = z0 - 1.0 + 3.0 * G3;
    const int ii = i & 255, jj = j & 255, kk = k & 255;
    const auto at = [](int index) { return perm[static_cast<size_t>(index)]; };
    const int gi0 = at(ii + at(jj + at(kk))) % 12;
    const int gi1 = at(ii + i1 + at(jj + j1 + at(kk + k1))) % 12;
    const int gi2 = at(ii + i2 + at(jj + j2 + at(kk + k2))) % 12;
    const int gi3 = at(ii + 1 + at(jj + 1 + at(kk + 1))) % 12;
    double sum = 0.0;
    const auto corner = [&](int gi, double x, double y, double z) {
        double c = 0.5 - x * x - y * y - z * z;
        if (c >= 0.0) {
            c *= c;
            sum += c * c * Dot(_grad3[static_cast<size_t>(gi)], x, y, z);
        }
    };
    corner(gi0, x0, y0, z0);
    corner(gi1, x1, y1, z1);
    corner(gi2, x2, y2, z2);
    corner(gi3, x3, y3, z3);
    return static_cast<float>(0.5 + 32.0 * sum);
}
