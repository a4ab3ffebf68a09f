/*
 * Turns the shapes' coverage into one white texture and tells where each shape lies in it. Info
 * and MakeShapeAtlas place a cell by the same rule, eight to a row below the font, and must change
 * together.
 */
#include "engine/render/UiAtlas_internal.h"

#include "engine/render/UiAtlasShapes_internal.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace engine::detail {

namespace {

// Cell 10, for example, starts at x = 2 * 128 = 256 and y = 512 + 128 = 640, so its uvMin is (257,
// 641) / 1024.
SpriteInfo Info(size_t cell) {
    const float inset = 1.f; // keep bilinear filtering inside the cell
    const float x = static_cast<float>((cell % 8) * kCellSize);
    const float y = static_cast<float>(kFontRows + (cell / 8) * kCellSize);
    const float size = static_cast<float>(kAtlasSize);
    return {ShapeName(cell),
            {(x + inset) / size, (y + inset) / size},
            {(x + kCellSize - inset) / size, (y + kCellSize - inset) / size},
            ShapeBorder(cell)};
}

// Built once and never changed, so the pointers and references handed out below stay valid.
const std::vector<SpriteInfo>& Infos() {
    static const auto infos = [] {
        std::vector<SpriteInfo> a(ShapeCount());
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = Info(i);
        }
        return a;
    }();
    return infos;
}

} // namespace

std::shared_ptr<Texture> MakeShapeAtlas() {
    return MakeShapeAtlas(BakedShapeAlpha(), BakedShapeAlphaSize());
}

std::shared_ptr<Texture> MakeShapeAtlas(const uint8_t* alpha, size_t size) {
    if (size != ShapeCount() * kShapeCellBytes) {
        throw std::invalid_argument("MakeShapeAtlas: the coverage does not have the size of the shapes");
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4); // clear
    for (size_t cell = 0; cell < ShapeCount(); ++cell) {
        const int cx = static_cast<int>(cell % 8) * kCellSize;
        const int cy = kFontRows + static_cast<int>(cell / 8) * kCellSize;
        const uint8_t* in = alpha + cell * kShapeCellBytes;
        for (int row = 0; row < kCellSize; ++row) {
            uint8_t* out =
                pixels.data() + (static_cast<size_t>(cy + row) * kAtlasSize + static_cast<size_t>(cx)) * 4;
            for (int col = 0; col < kCellSize; ++col, out += 4) {
                // White even where coverage is 0, so that filtering across a shape's edge blends
                // no dark colour in.
                out[0] = out[1] = out[2] = 255;
                out[3] = in[static_cast<size_t>(row) * kCellSize + static_cast<size_t>(col)];
            }
        }
    }
    return std::make_shared<Texture>("UiAtlas", kAtlasSize, kAtlasSize, std::move(pixels));
}

const SpriteInfo* FindSprite(std::string_view name) {
    if (name.empty() || name == "UISprite" || name == "Background") {
        return &PlainSprite();
    }
    for (const SpriteInfo& s : Infos()) {
        if (name == s.name) {
            return &s;
        }
    }
    return nullptr;
}

const SpriteInfo& PlainSprite() {
    // Cells 0 and 2 here and below are positions in kShapes ("Square" and "SoftCircle");
    // reordering that table changes what these return.
    return Infos()[0];
}
const SpriteInfo& SoftCircleSprite() {
    return Infos()[2];
}

} // namespace engine::detail
