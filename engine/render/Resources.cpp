/*
 * Turns resource paths into files under one root folder, reads pictures from them and wraps the
 * results as loaded assets. A path goes through FileFor, which refuses those it won't map, then
 * ReadPicture, then Handed, which records the object weakly. Those records serve only for
 * counting: they are not searched by path, and the callers' shared pointers decide how long an
 * asset lives. Failures are logged and give an empty asset.
 */
#include "engine/render/Resources.h"

#include "engine/base/Log.h"
#include "engine/render/Texture.h"

#include <filesystem>
#include <system_error>

namespace engine {
namespace {

std::string& RootFolder() {
    static std::string root = "resources";
    return root;
}

// What the loader handed out, weakly: it never keeps an asset alive.
std::vector<std::weak_ptr<void>>& HandedOut() {
    static std::vector<std::weak_ptr<void>> handed;
    return handed;
}

// The record is taken before object is moved into the result; after the move there would be
// nothing left to observe.
LoadedAsset Handed(std::shared_ptr<void> object, const void* kind, std::string name) {
    // Records of freed assets are dropped as new ones come, so the list stays as long as what lives.
    std::erase_if(HandedOut(), [](const std::weak_ptr<void>& w) { return w.expired(); });
    HandedOut().push_back(object);
    return LoadedAsset{std::move(object), kind, std::move(name)};
}

std::shared_ptr<Texture> ReadPicture(const std::string& path) {
    const std::string file = Resources::FileFor(path, ".png");
    if (file.empty()) {
        Log::Error("[Resources] refused path '" + path +
                   "' (empty, absolute or leaving the resources folder)");
        return nullptr;
    }
    std::error_code error;
    // The error_code overload reports failure by returning false instead of throwing, so a file
    // that cannot be examined is logged like a missing one.
    if (!std::filesystem::is_regular_file(file, error)) {
        Log::Error("[Resources] no picture at '" + path + "' (" + file + ")");
        return nullptr;
    }
    std::shared_ptr<Texture> texture = Texture::Load(file); // logs an unreadable file itself
    if (texture == nullptr) {
        Log::Error("[Resources] unreadable picture at '" + path + "' (" + file + ")");
    }
    return texture;
}

// The asset's name is what follows the last '/': "ui/icons/star" gives "star", and a path without
// a slash is its own name.
std::string LastName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

LoadedAsset NotRead(const std::string& path, const char* kind) {
    Log::Error(std::string("[Resources] '") + path +
               "': the loader reads pictures only (Texture2D, Sprite), not " + kind);
    return {};
}

} // namespace

void Resources::SetRoot(std::string folder) {
    RootFolder() = std::move(folder);
}
const std::string& Resources::Root() {
    return RootFolder();
}

// An empty result means refused. With root "resources", "ui/star" and ".png" give
// resources/ui/star.png; the file need not exist.
std::string Resources::FileFor(const std::string& path, const std::string& extension) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') {
        return "";
    }
    const std::filesystem::path relative(path);
    // Compared part by part, so "ui/../star" is refused while a name that merely contains dots,
    // such as "a..b", passes.
    for (const auto& part : relative) {
        if (part == ".." || part == ".") {
            return "";
        }
    }
    // On Windows a drive prefix such as "C:star" has no leading slash, yet joining it could
    // replace the root folder.
    if (relative.has_root_name()) {
        return "";
    }
    return (std::filesystem::path(RootFolder()) / (path + extension)).string();
}

template <> LoadedAsset Resources::Load<Texture>(const std::string& path) {
    std::shared_ptr<Texture> texture = ReadPicture(path);
    if (texture == nullptr) {
        return {};
    }
    return Handed(std::move(texture), AssetKind<Texture>(), LastName(path));
}

template <> LoadedAsset Resources::Load<Sprite>(const std::string& path) {
    std::shared_ptr<Texture> texture = ReadPicture(path);
    if (texture == nullptr) {
        return {};
    }
    // The texture gets its own record besides the sprite's, so one sprite load adds two. It has to
    // come before the move on the next line gives the pointer away.
    HandedOut().push_back(texture);
    auto sprite = std::make_shared<Sprite>(LastName(path), std::move(texture));
    return Handed(std::move(sprite), AssetKind<Sprite>(), LastName(path));
}

template <> LoadedAsset Resources::Load<Material>(const std::string& path) {
    return NotRead(path, "materials");
}
template <> LoadedAsset Resources::Load<AudioClip>(const std::string& path) {
    return NotRead(path, "audio clips");
}

void Resources::UnloadAsset(LoadedAsset& asset) {
    asset.Reset();
}

// Frees no object itself: it drops the records of assets whose last owner has gone and returns how
// many. Records that a load already dropped in Handed are not in that number.
int Resources::UnloadUnusedAssets() {
    auto& handed = HandedOut();
    const size_t before = handed.size();
    std::erase_if(handed, [](const std::weak_ptr<void>& w) { return w.expired(); });
    return static_cast<int>(before - handed.size());
}

// Skips expired records without removing them, so calling it does not change what
// UnloadUnusedAssets returns next.
int Resources::LiveAssetCount() {
    int live = 0;
    for (const auto& w : HandedOut()) {
        live += w.expired() ? 0 : 1;
    }
    return live;
}

} // namespace engine
