#include "engine/render/UiAtlasShapes_internal.h"
#include "engine/render/UiAtlas_internal.h"

#include "engine/render/Font.h"
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace engine;
using namespace engine::detail;

namespace {

// The renderer is built with the shapes drawn at build time; they must be what drawing them now
// gives, cell for cell (a stale or truncated bake would show wrong icons).
TEST(UiAtlas, TheShapesBakedAtBuildTimeAreTheShapesDrawnNow) {
    const std::vector<uint8_t> drawn = RasteriseShapeCells();
    ASSERT_EQ(BakedShapeAlphaSize(), drawn.size());
    ASSERT_EQ(drawn.size(), ShapeCount() * kShapeCellBytes);
    for (size_t cell = 0; cell < ShapeCount(); ++cell) {
        const size_t at = cell * kShapeCellBytes;
        EXPECT_TRUE(std::equal(drawn.begin() + static_cast<ptrdiff_t>(at),
                               drawn.begin() + static_cast<ptrdiff_t>(at + kShapeCellBytes),
                               BakedShapeAlpha() + at))
            << ShapeName(cell);
    }
    // The atlas made from the bake equals the one made from the drawing, pixel for pixel.
    const auto baked = MakeShapeAtlas();
    const auto fresh = MakeShapeAtlas(drawn.data(), drawn.size());
    EXPECT_EQ(baked->Pixels(), fresh->Pixels());
}

// Each shape lands in its cell as white with its coverage in alpha; cells without a shape and the
// font's rows stay clear.
TEST(UiAtlas, ShapesAreWhiteCoverageInTheirCellsAndTheRestIsClear) {
    const auto atlas = MakeShapeAtlas();
    ASSERT_EQ(atlas->Width(), kAtlasSize);
    ASSERT_EQ(atlas->Height(), kAtlasSize);
    const auto pixel = [&](int x, int y) {
        return atlas->Pixels().data() + (static_cast<size_t>(y) * kAtlasSize + static_cast<size_t>(x)) * 4;
    };
    const SpriteInfo* square = FindSprite("Square");
    ASSERT_NE(square, nullptr);
    const int sx = static_cast<int>(square->uvMin.x * kAtlasSize) + 10;
    const int sy = static_cast<int>(square->uvMin.y * kAtlasSize) + 10;
    EXPECT_EQ(pixel(sx, sy)[0], 255);
    EXPECT_EQ(pixel(sx, sy)[3], 255);
    const SpriteInfo* circle = FindSprite("Circle");
    ASSERT_NE(circle, nullptr);
    const int cx = static_cast<int>(circle->uvMin.x * kAtlasSize); // a corner, outside the disc
    const int cy = static_cast<int>(circle->uvMin.y * kAtlasSize);
    EXPECT_EQ(pixel(cx, cy)[0], 255);
    EXPECT_EQ(pixel(cx, cy)[3], 0);
    // The last cell of the last row has no shape; the font's rows are the font's.
    const uint8_t* empty = pixel(kAtlasSize - 5, kAtlasSize - 5);
    const uint8_t* font = pixel(5, 5);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(empty[k], 0);
        EXPECT_EQ(font[k], 0);
    }
    EXPECT_THROW(MakeShapeAtlas(BakedShapeAlpha(), BakedShapeAlphaSize() - 1), std::invalid_argument);
}

TEST(TextureTest, MadeFromPixelsKeepsThemAndRefusesAWrongLength) {
    std::vector<uint8_t> rgba{1, 2, 3, 4, 5, 6, 7, 8};
    const Texture t("two", 2, 1, rgba);
    EXPECT_EQ(t.Pixels(), rgba);
    EXPECT_EQ(t.GetPixel(1, 0),
              Texture("ref", 1, 1, Color(5 / 255.f, 6 / 255.f, 7 / 255.f, 8 / 255.f)).GetPixel(0, 0));
    EXPECT_THROW(Texture("short", 2, 2, rgba), std::invalid_argument);
    EXPECT_THROW(Texture("none", 0, 1, std::vector<uint8_t>{}), std::invalid_argument);
    // A clear fill is all zero bytes.
    const Texture clear("clear", 3, 3, Color::Clear());
    EXPECT_EQ(std::count(clear.Pixels().begin(), clear.Pixels().end(), 0), 36);
}

// The renderer's atlas (the shapes and the default font's glyphs) lets its 4 MB go once a GPU has
// it; drawn again it must be what was drawn before, pixel for pixel, or icons and letters would
// change after a new GL backend.
TEST(UiAtlas, TheRenderersAtlasLetGoIsMadeAgainTheSame) {
    const std::shared_ptr<Texture>& atlas = RenderSystem::Instance().DefaultFont().Atlas();
    ASSERT_NE(atlas, nullptr);
    const std::vector<uint8_t> drawn = atlas->Pixels();
    const uint64_t version = atlas->Version();
    atlas->LetPixelsGo();
    EXPECT_FALSE(atlas->HasPixels());
    EXPECT_EQ(atlas->Pixels(), drawn);
    EXPECT_EQ(atlas->Version(), version);
    // Glyphs are in it, not only the shapes.
    EXPECT_NE(drawn, MakeShapeAtlas()->Pixels());
}

} // namespace
