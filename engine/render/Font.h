#pragma once
// A TrueType font baked into an atlas with stb_truetype: the printable ASCII and Latin-1 code
// points and a few common signs (’ “ ” … € •), at an em size of 48 pixels, white with the glyph's
// coverage in alpha. Texts of any size are laid out from the baked metrics, scaled.
//
// Sizes are em sizes (as font sizes usually are): at size s a line is LineHeight(s) tall.
// Layout coordinates are x to the right and y up, from the top left of the first line.

#include "engine/base/Math.h"
#include "engine/render/Texture.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct GlyphQuad {
    Vector2 min{0.f};   // bottom left, layout units
    Vector2 max{0.f};   // top right
    Vector2 uvMin{0.f}; // top left of the glyph in the atlas (atlas rows run down)
    Vector2 uvMax{0.f}; // bottom right
};

class Font {
public:
    static constexpr float kBakeSize = 48.f;
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads the font and bakes its glyphs into an atlas of its own (1024 x 512). A missing or
    // unreadable file, or one that is no font, is logged and leaves the font unloaded (texts then
    // draw nothing).
    bool Load(const std::string& path);
    // The same, baking into rows [top, top + height) of a shared atlas (RGBA, 1024 wide at least),
    // so that texts and other pictures of that atlas draw together.
    bool Load(const std::string& path, std::shared_ptr<Texture> atlas, int top, int height);
    bool IsLoaded() const { return _loaded; }
    const std::shared_ptr<Texture>& Atlas() const { return _atlas; }
    int GlyphCount() const { return static_cast<int>(_glyphs.size()); }
    bool HasGlyph(uint32_t codepoint) const;

    float Ascent(float size) const { return _ascent * size / kBakeSize; }
    float Descent(float size) const { return _descent * size / kBakeSize; } // negative: below the baseline
    float LineHeight(float size) const { return _lineHeight * size / kBakeSize; }
    // Advance of one code point (unknown ones use '?'), kerning not included.
    float Advance(uint32_t codepoint, float size) const;
    // Width of the longest line of a UTF-8 text.
    float MeasureWidth(std::string_view text, float size) const;

    // Lays out a UTF-8 text: lines break at '\n' and, when maxWidth > 0, between words to keep
    // within it. alignment 0 = left, 1 = centre, 2 = right, within [0, maxWidth] (or around x = 0
    // without a width). Appends one quad per visible glyph to `out` and returns the block's height.
    float Layout(std::string_view text, float size, int alignment, float maxWidth,
                 std::vector<GlyphQuad>& out) const;

private:
    struct Glyph {
        uint32_t codepoint;
        float advance;
        Vector2 offsetMin; // quad corners from the pen on the baseline, y up
        Vector2 offsetMax;
        Vector2 uvMin;
        Vector2 uvMax;
    };
    const Glyph* Find(uint32_t codepoint) const;
    float Kern(uint32_t a, uint32_t b, float size) const;

    bool _loaded = false;
    std::shared_ptr<Texture> _atlas;
    std::vector<Glyph> _glyphs; // sorted by code point
    std::vector<unsigned char> _file;
    struct FontInfo;
    std::unique_ptr<FontInfo> _info; // stb_truetype's view of the file, for kerning
    float _ascent = 0.f;
    float _descent = 0.f;
    float _lineHeight = 0.f;
    float _scale = 0.f; // font units to baked pixels
};

// Decodes one UTF-8 code point at `i` and moves past it; bad bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

} // namespace engine
