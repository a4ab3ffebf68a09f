#pragma once
// An RGBA picture with 8 bits per channel, rows from the top. Textures are shared
// (std::shared_ptr) between the materials that use them; a change of pixels reaches the GPU copy
// at the next frame (Version counts changes). Once the GPU has its copy, pixels that can be made
// again (read from their file, or by the code given to SetRemake) are let go (LetPixelsGo) and
// made again, the same, when next read; pixels set by hand are kept.

#include "engine/base/Color.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture {
public:
    // A texture of that size filled with one colour. Sizes below 1 are programmer errors
    // (std::invalid_argument).
    Texture(std::string name, int width, int height, const Color& fill = Color::White());
    // A texture of these pixels (width x height x 4 bytes; a wrong length is a programmer error).
    Texture(std::string name, int width, int height, std::vector<uint8_t> rgba);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Reads a PNG, JPEG or other stb_image format; a missing or unreadable file is logged and gives
    // nullptr. Only the size is read at once: the pixels are decoded when they are first read or
    // changed (a picture that is never drawn, as in a headless run, is never decoded). A file that
    // can no longer be decoded then is logged and leaves the texture clear.
    static std::shared_ptr<Texture> Load(const std::string& path);

    const std::string& Name() const { return _name; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    // Bilinear filtering (default) or nearest; repeat (default false: clamp to the edge).
    bool Filtered() const { return _filtered; }
    void SetFiltered(bool filtered);
    bool Repeat() const { return _repeat; }
    void SetRepeat(bool repeat);

    // Out of range: ignored (set) / clear (get).
    void SetPixel(int x, int y, const Color& c);
    Color GetPixel(int x, int y) const;
    // Width x height x 4 bytes; a wrong length is a programmer error (std::invalid_argument).
    void SetPixels(std::vector<uint8_t> rgba);
    const std::vector<uint8_t>& Pixels() const;

    // The code that makes these pixels again, identical, after LetPixelsGo (the pixels now held
    // must be what it makes). A change of pixels afterwards (SetPixel, SetPixels) forgets it.
    using Remake = std::function<std::vector<uint8_t>()>;
    void SetRemake(Remake remake);
    // Frees the pixels when they can be made again (a texture of Load unchanged since, or one with
    // a Remake); their next reading makes them again. Called by a backend that has copied them.
    // Neither the version nor anything read changes.
    void LetPixelsGo() const;
    // Whether the pixels are in memory (false before a Load's first use and after LetPixelsGo).
    bool HasPixels() const { return !_pixels.empty(); }

    uint64_t Version() const { return _version; }
    uint64_t Id() const { return _id; }

private:
    struct Undecoded {};
    // A texture whose pixels `file` holds, decoded at their first use (see Load).
    Texture(Undecoded, std::string name, int width, int height, std::string file);
    void MakePixels() const;
    void Decode() const;
    // The pixels are now the caller's own: nothing can make them again.
    void Owned();

    std::string _name;
    int _width;
    int _height;
    mutable std::vector<uint8_t> _pixels; // empty until made (a picture is never of no pixels)
    // The file the pixels are read from (Load), until they are changed or it could not be read.
    mutable std::string _file;
    Remake _remake;
    bool _filtered = true;
    bool _repeat = false;
    uint64_t _version = 1;
    uint64_t _id;
};

} // namespace engine
