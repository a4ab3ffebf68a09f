/*
 * Keeps a picture's pixels in memory only while they are needed and makes them on demand. Reads go
 * through Pixels(), which fills an empty buffer from the remake function or else from the file. A
 * change by hand cuts both sources, because making the pixels again would lose it. Changes of
 * pixels and of sampling settings raise _version; making or freeing the buffer does not.
 */
#include "engine/render/Texture.h"

#include "engine/base/Log.h"
#include "engine/render/RenderBackend_internal.h"

#include <stdexcept>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

Texture::Texture(std::string name, int width, int height, const Color& fill)
    : _name(std::move(name)), _width(width), _height(height), _id(detail::NewResourceId()) {
    // Checked before the resize: a negative size cast to size_t would become a huge one.
    if (width < 1 || height < 1) {
        throw std::invalid_argument("Texture: width and height must be at least 1");
    }
    _pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const uint32_t packed = detail::PackColor(fill);
    // The resize has already zeroed the bytes, so a packed colour of 0 needs no loop.
    for (size_t i = 0; packed != 0 && i < _pixels.size(); i += 4) {
        for (size_t k = 0; k < 4; ++k) {
            _pixels[i + k] = static_cast<uint8_t>(packed >> (8 * k));
        }
    }
}

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> rgba)
    : Texture(std::move(name), 1, 1, Color::Clear()) {
    if (width < 1 || height < 1) {
        throw std::invalid_argument("Texture: width and height must be at least 1");
    }
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        throw std::invalid_argument("Texture: the data must hold width x height x 4 bytes");
    }
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
}

Texture::~Texture() {
    detail::NotifyResourceDestroyed(_id);
}

Texture::Texture(Undecoded, std::string name, int width, int height, std::string file)
    : _name(std::move(name)), _width(width), _height(height), _file(std::move(file)),
      _id(detail::NewResourceId()) {}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    if (stbi_info(path.c_str(), &w, &h, &channels) == 0 || w < 1 || h < 1) {
        Log::Error("[Render] cannot load texture " + path + ": " + stbi_failure_reason());
        return nullptr;
    }
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept; "a/tap.png" gives "tap".
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.find_last_of('.'));
    return std::shared_ptr<Texture>(new Texture(Undecoded{}, std::move(name), w, h, path));
}

void Texture::MakePixels() const {
    if (_remake) {
        _pixels = _remake();
    } else {
        Decode();
    }
}

void Texture::Decode() const {
    const size_t bytes = static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4;
    int w = 0, h = 0, channels = 0;
    // Asks for 4 channels whatever the file holds, to match the RGBA layout.
    stbi_uc* data = stbi_load(_file.c_str(), &w, &h, &channels, 4);
    // Width and height were handed out at Load and every index is computed from them, so a file of
    // another size is refused.
    if (data == nullptr || w != _width || h != _height) {
        Log::Error("[Render] cannot load texture " + _file + ": " +
                   (data == nullptr ? stbi_failure_reason() : "its size changed since it was opened"));
        _pixels.assign(bytes, 0);
        _file.clear(); // clear they stay, as the GPU copy made of them
    } else {
        _pixels.assign(data, data + bytes);
    }
    // Reached on failure too: a picture of the wrong size must still be freed, and freeing null
    // does nothing.
    stbi_image_free(data);
}

// The reference is to the member itself, so LetPixelsGo empties what the caller sees.
const std::vector<uint8_t>& Texture::Pixels() const {
    if (!HasPixels()) {
        MakePixels();
    }
    return _pixels;
}

void Texture::SetRemake(Remake remake) {
    _remake = std::move(remake);
}

void Texture::LetPixelsGo() const {
    if (HasPixels() && (_remake || !_file.empty())) {
        // Swapping with a temporary gives the memory back; clear() would keep the capacity.
        std::vector<uint8_t>().swap(_pixels);
    }
}

void Texture::Owned() {
    // Must come first: it may need the file or the remake that the next lines drop.
    Pixels();
    _file.clear();
    _remake = nullptr;
}

void Texture::SetFiltered(bool filtered) {
    _filtered = filtered;
    ++_version;
}

void Texture::SetRepeat(bool repeat) {
    _repeat = repeat;
    ++_version;
}

void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) {
        return;
    }
    Owned();
    const uint32_t packed = detail::PackColor(c);
    // For example, x = 1, y = 2 in a texture 4 wide gives (2 * 4 + 1) * 4 = 36.
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4;
    for (size_t k = 0; k < 4; ++k) {
        _pixels[i + k] = static_cast<uint8_t>(packed >> (8 * k));
    }
    ++_version;
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) {
        return Color::Clear();
    }
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4;
    // Called for its effect: _pixels may be empty until now.
    Pixels();
    return {_pixels[i] / 255.f, _pixels[i + 1] / 255.f, _pixels[i + 2] / 255.f, _pixels[i + 3] / 255.f};
}

void Texture::SetPixels(std::vector<uint8_t> rgba) {
    // Checked before anything is touched, so a throw leaves the texture as it was.
    if (rgba.size() != static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4) {
        throw std::invalid_argument("Texture::SetPixels: the data must hold width x height x 4 bytes");
    }
    _file.clear(); // every pixel is replaced: none need be made
    _remake = nullptr;
    _pixels = std::move(rgba);
    ++_version;
}

} // namespace engine
