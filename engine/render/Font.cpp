/*
 * Bakes a fixed set of glyphs from a font file into an atlas and lays texts out from the baked
 * metrics. Load must succeed first: it fills the sorted glyph table that Find searches, and
 * Advance, MeasureWidth and Layout go through Find. Metrics are stored in pixels at kBakeSize and
 * multiplied by size / kBakeSize on use, so one bake serves every text size. Texts are walked with
 * NextCodepoint, which moves forward on bad bytes too, so the loops over a text end.
 */
#include "engine/render/Font.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {

// Defined here so that the header needs no stb_truetype. stbtt_fontinfo points into the font's
// bytes instead of copying them, so _file must stay unchanged for as long as _info is in use.
struct Font::FontInfo {
    stbtt_fontinfo info;
};

namespace {

// What is baked: printable ASCII, Latin-1, and the few signs texts of a game tend to use.
struct Range {
    int first;
    int count;
};
constexpr std::array<Range, 6> kRanges{
    {{32, 95}, {160, 96}, {0x2018, 2}, {0x201C, 2}, {0x2022, 1}, {0x2026, 1}}};
// Handed to the packer as a one-entry list instead of a range; its result takes the last slot of
// `packed`, after those of kRanges.
constexpr int kEuro = 0x20AC;

} // namespace

// The lead byte gives the number of continuation bytes, each of which adds six bits. For E2 82 AC:
// 0xE2 leaves 2, 0x82 makes it 0x82, 0xAC makes it 0x20AC, and i moves on by 3. Precondition: i <
// s.size().
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    int extra = 0;
    uint32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07u;
    } else {
        // A stray continuation byte or an impossible lead byte is skipped alone.
        ++i;
        return 0xFFFD;
    }
    // The sequence's last byte would lie at i + extra. If that is past the end, the rest of the
    // text is consumed as one U+FFFD.
    if (i + static_cast<size_t>(extra) >= s.size()) {
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const uint8_t b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            // Stops on the offending byte, not after it, so that it is decoded by itself next. As
            // k is at least 1, i still advances.
            i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

Font::Font() = default;
// Out of line because unique_ptr can only delete FontInfo where the type is complete.
Font::~Font() = default;

bool Font::Load(const std::string& path) {
    return Load(path, std::make_shared<Texture>("FontAtlas", 1024, 512, Color::Clear()), 0, 512);
}

bool Font::Load(const std::string& path, std::shared_ptr<Texture> atlas, int top, int height) {
    // Cleared before anything can fail, so a failed reload does not go on showing the previous
    // font's glyphs.
    _loaded = false;
    _glyphs.clear();
    // Opened at the end, so that tellg below gives the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        Log::Error("[Render] cannot open font " + path);
        return false;
    }
    // Kept for the glyph and kerning look-ups: read at its size, not grown by doubling (a third
    // more of a megabyte for nothing).
    const std::streamoff size = in.tellg();
    in.seekg(0);
    _file.assign(size > 0 ? static_cast<size_t>(size) : 0, 0);
    if (!in.read(reinterpret_cast<char*>(_file.data()), static_cast<std::streamsize>(_file.size()))) {
        _file.clear();
    }
    _info = std::make_unique<FontInfo>();
    // An empty buffer, also the result of a failed read, is caught first, so stb_truetype is not
    // handed a buffer without data.
    if (_file.empty() ||
        stbtt_InitFont(&_info->info, _file.data(), stbtt_GetFontOffsetForIndex(_file.data(), 0)) == 0) {
        Log::Error("[Render] not a TrueType font: " + path);
        _info.reset();
        return false;
    }
    // A bad region is a caller's mistake, hence an exception and not `false`. A region may touch
    // the bottom edge: top 0 and height 512 fit an atlas 512 high.
    if (!atlas || atlas->Width() < 256 || top < 0 || height < 64 || top + height > atlas->Height()) {
        throw std::invalid_argument("Font::Load: the atlas region is outside the atlas");
    }

    const int width = atlas->Width();
    std::vector<unsigned char> coverage(static_cast<size_t>(width) * static_cast<size_t>(height));
    stbtt_pack_context pack;
    // The packer works in a separate one-byte-per-pixel picture of the region alone. The padding
    // of 2 keeps neighbouring glyphs out of each other's filtered edges.
    stbtt_PackBegin(&pack, coverage.data(), width, height, width, 2, nullptr);
    std::vector<stbtt_packedchar> packed;
    std::vector<stbtt_pack_range> ranges;
    std::vector<int> firsts;
    size_t total = 0;
    for (const Range& r : kRanges) {
        total += static_cast<size_t>(r.count);
    }
    // Sized once, to 197 range entries plus the euro, before pointers into it are handed out:
    // growing it later would leave chardata_for_range dangling.
    packed.resize(total + 1);
    size_t offset = 0;
    for (const Range& r : kRanges) {
        stbtt_pack_range pr{};
        // STBTT_POINT_SIZE makes the size mean the em and not ascent to descent, which matches the
        // em scale computed for _scale below.
        pr.font_size = STBTT_POINT_SIZE(kBakeSize);
        pr.first_unicode_codepoint_in_range = r.first;
        pr.num_chars = r.count;
        pr.chardata_for_range = packed.data() + offset;
        ranges.push_back(pr);
        offset += static_cast<size_t>(r.count);
    }
    static int euro = kEuro;
    stbtt_pack_range pe{};
    pe.font_size = STBTT_POINT_SIZE(kBakeSize);
    pe.array_of_unicode_codepoints = &euro;
    pe.num_chars = 1;
    pe.chardata_for_range = packed.data() + offset;
    ranges.push_back(pe);
    const bool fitted =
        stbtt_PackFontRanges(&pack, _file.data(), 0, ranges.data(), static_cast<int>(ranges.size())) != 0;
    stbtt_PackEnd(&pack);
    if (!fitted) {
        Log::Warning("[Render] font atlas too small for every glyph of " + path + ": some are missing");
    }

    // Coverage into the atlas: white, with the coverage as alpha.
    std::vector<uint8_t> pixels = atlas->Pixels();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i =
                ((static_cast<size_t>(top + y)) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            const uint8_t a =
                coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // White even where coverage is 0, so that filtering at a glyph's edge fades the alpha
            // without darkening the colour.
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
            pixels[i + 3] = a;
        }
    }
    atlas->SetPixels(std::move(pixels));

    _scale = stbtt_ScaleForMappingEmToPixels(&_info->info, kBakeSize);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&_info->info, &ascent, &descent, &lineGap);
    _ascent = static_cast<float>(ascent) * _scale;
    _descent = static_cast<float>(descent) * _scale;
    // The descent is negative, so subtracting it adds the part below the baseline.
    _lineHeight = static_cast<float>(ascent - descent + lineGap) * _scale;

    const float aw = static_cast<float>(width);
    const float ah = static_cast<float>(atlas->Height());
    const auto add = [&](int codepoint, const stbtt_packedchar& c) {
        // Glyph index 0 means the font has no such glyph. The space is kept regardless, or it
        // would be drawn as '?'.
        if (stbtt_FindGlyphIndex(&_info->info, codepoint) == 0 && codepoint != 32) {
            return; // the font lacks it: '?' stands in
        }
        Glyph g;
        g.codepoint = static_cast<uint32_t>(codepoint);
        g.advance = c.xadvance;
        // stb_truetype's offsets run down, ours up, so the y values swap and change sign: yoff -35
        // and yoff2 0 become 0 at the bottom and 35 at the top.
        g.offsetMin = {c.xoff, -c.yoff2};
        g.offsetMax = {c.xoff2, -c.yoff};
        // Packed rows count from the top of the region; `top` turns them into atlas rows.
        g.uvMin = {static_cast<float>(c.x0) / aw, static_cast<float>(c.y0 + top) / ah};
        g.uvMax = {static_cast<float>(c.x1) / aw, static_cast<float>(c.y1 + top) / ah};
        _glyphs.push_back(g);
    };
    offset = 0;
    for (const Range& r : kRanges) {
        for (int k = 0; k < r.count; ++k) {
            add(r.first + k, packed[offset + static_cast<size_t>(k)]);
        }
        offset += static_cast<size_t>(r.count);
    }
    add(kEuro, packed[offset]);
    // Find's binary search depends on this order.
    std::sort(_glyphs.begin(), _glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
    _atlas = std::move(atlas);
    _loaded = true;
    return true;
}

// The pointer goes into _glyphs, so it holds only until the next Load.
const Font::Glyph* Font::Find(uint32_t codepoint) const {
    const auto it = std::lower_bound(_glyphs.begin(), _glyphs.end(), codepoint,
                                     [](const Glyph& g, uint32_t cp) { return g.codepoint < cp; });
    if (it != _glyphs.end() && it->codepoint == codepoint) {
        return &*it;
    }
    return nullptr;
}

bool Font::HasGlyph(uint32_t codepoint) const {
    return Find(codepoint) != nullptr;
}

float Font::Advance(uint32_t codepoint, float size) const {
    const Glyph* g = Find(codepoint);
    if (g == nullptr) {
        g = Find('?');
    }
    // Without even a '?', as in an unloaded font, the advance is 0.
    return g != nullptr ? g->advance * size / kBakeSize : 0.f;
}

float Font::Kern(uint32_t a, uint32_t b, float size) const {
    if (!_info) {
        return 0.f;
    }
    // The result is in font units: _scale takes it to baked pixels, then size / kBakeSize to the
    // text's size.
    const int k = stbtt_GetCodepointKernAdvance(&_info->info, static_cast<int>(a), static_cast<int>(b));
    return static_cast<float>(k) * _scale * size / kBakeSize;
}

float Font::MeasureWidth(std::string_view text, float size) const {
    float widest = 0.f, line = 0.f;
    uint32_t previous = 0;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0.f;
            previous = 0;
            continue;
        }
        line += Advance(cp, size) + (previous != 0 ? Kern(previous, cp, size) : 0.f);
        previous = cp;
    }
    return std::max(widest, line);
}

// Each line is walked twice: first to find its end and width, since alignment needs the width
// before the first glyph is placed, then to emit the quads.
float Font::Layout(std::string_view text, float size, int alignment, float maxWidth,
                   std::vector<GlyphQuad>& out) const {
    if (!_loaded || size <= 0.f) {
        return 0.f;
    }
    const float k = size / kBakeSize;
    const float lineHeight = LineHeight(size);
    float baseline = -Ascent(size);
    int lines = 0;
    size_t i = 0;
    // `<=` lets an empty last line count: "a\n" is two lines high, and an empty text one.
    while (i <= text.size()) {
        // One line: up to '\n', or the last word that fits when wrapping.
        size_t end = i, lastBreak = std::string_view::npos;
        float width = 0.f, widthAtBreak = 0.f;
        uint32_t previous = 0;
        while (end < text.size()) {
            size_t next = end;
            const uint32_t cp = NextCodepoint(text, next);
            if (cp == '\n') {
                break;
            }
            const float w = Advance(cp, size) + (previous != 0 ? Kern(previous, cp, size) : 0.f);
            // With maxWidth 100, letters 20 and spaces 10 wide, "aaa bbb" reaches 110 at the
            // second b, so the line goes back to the space, with width 60. A word with no space
            // before it on its line is not split and runs over.
            if (maxWidth > 0.f && width + w > maxWidth && cp != ' ' && lastBreak != std::string_view::npos) {
                end = lastBreak;
                width = widthAtBreak;
                break;
            }
            if (cp == ' ') {
                lastBreak = end;
                // Taken before the space is added, so the space at the break does not shift
                // centred or right-aligned lines.
                widthAtBreak = width;
            }
            width += w;
            previous = cp;
            end = next;
        }
        float pen = 0.f;
        const float room = maxWidth > 0.f ? maxWidth : 0.f;
        if (alignment == 1) {
            pen = (room - width) * 0.5f;
        } else if (alignment == 2) {
            pen = room - width;
        }
        previous = 0;
        for (size_t j = i; j < end;) {
            const uint32_t cp = NextCodepoint(text, j);
            const Glyph* g = Find(cp);
            if (g == nullptr) {
                g = Find('?');
            }
            if (g == nullptr) {
                continue;
            }
            pen += previous != 0 ? Kern(previous, cp, size) : 0.f;
            // A glyph without area, such as the space, moves the pen but gives no quad.
            if (g->offsetMax.x > g->offsetMin.x) {
                GlyphQuad q;
                q.min = {pen + g->offsetMin.x * k, baseline + g->offsetMin.y * k};
                q.max = {pen + g->offsetMax.x * k, baseline + g->offsetMax.y * k};
                q.uvMin = g->uvMin;
                q.uvMax = g->uvMax;
                out.push_back(q);
            }
            pen += g->advance * k;
            previous = cp;
        }
        ++lines;
        baseline -= lineHeight;
        if (end >= text.size()) {
            break;
        }
        // Skip the '\n' or the space the line broke at.
        i = end + 1;
    }
    return static_cast<float>(lines) * lineHeight;
}

} // namespace engine
