#pragma once
// Inside the renderer; callers keep out. The shared atlas of the UI and the world's effects: the
// default font in rows 0..511, generated shapes in 128-pixel cells in rows 512..1023.

#include "engine/base/Math.h"
#include "engine/render/Texture.h"
#include "engine/render/UiAtlasShapes_internal.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace engine::detail {

constexpr int kAtlasSize = 1024;
constexpr int kFontRows = 512;

struct SpriteInfo {
    const char* name;
    Vector2 uvMin; // top left
    Vector2 uvMax; // bottom right
    float border;  // of a sliced sprite, in atlas pixels (0: not sliced)
};

// Makes the atlas with every shape in it (the font region left clear), from the shapes drawn at
// build time; the second form from any coverage of the shapes' size (RasteriseShapeCells).
std::shared_ptr<Texture> MakeShapeAtlas();
std::shared_ptr<Texture> MakeShapeAtlas(const uint8_t* alpha, size_t size);
// nullptr for an unknown name; "" names the plain sprite.
const SpriteInfo* FindSprite(std::string_view name);
const SpriteInfo& PlainSprite();
const SpriteInfo& SoftCircleSprite();

} // namespace engine::detail
