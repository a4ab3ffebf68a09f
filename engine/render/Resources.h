#pragma once
// The resource loader: assets read on demand from the resources folder (a folder of content/,
// set by the app and tests), named by their path inside it without extension ("tutorials/tap").
// Pictures are PNG files; a texture or a sprite (a texture drawn whole) is made from one.
//
// The loader caches nothing: every load reads the file again and hands the caller the only owner
// of what it made. Unload lets go of the caller's object; the loader only keeps weak records of
// what it handed out, so that UnloadUnusedAssets can say how many are gone.

#include "engine/ui/UiElements.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
class Material;
class Texture;

// A tag per kind of asset (works for kinds only declared where it is used).
template <class T> const void* AssetKind() {
    static const char tag = 0;
    return &tag;
}

// One loaded asset of any kind, as the loader hands it out.
struct LoadedAsset {
    std::shared_ptr<void> object;
    const void* kind = nullptr; // AssetKind<T>() of the object
    std::string name;

    explicit operator bool() const { return object != nullptr; }
    template <class T> bool Is() const { return object != nullptr && kind == AssetKind<T>(); }
    // The object as T, or nullptr when it is none or of another kind.
    template <class T> T* As() const { return Is<T>() ? static_cast<T*>(object.get()) : nullptr; }
    void Reset() { *this = LoadedAsset{}; }
};

class Resources {
public:
    // The resources folder; paths are read below it. Default: "resources" in the working folder.
    static void SetRoot(std::string folder);
    static const std::string& Root();

    // Reads the asset of kind T at `path` (inside the root, without extension). Kinds read:
    // Texture and Sprite (from "<path>.png"). A missing or unreadable file, a path that leaves the
    // root, or a kind the loader does not read is logged ("[Resources] ...") and gives an empty
    // asset.
    template <class T> static LoadedAsset Load(const std::string& path);

    // Lets go of `asset` (the object is freed once no one else holds it) and empties it.
    static void UnloadAsset(LoadedAsset& asset);
    // Forgets the records of assets no one holds any more; returns how many were forgotten.
    static int UnloadUnusedAssets();
    // Assets handed out that someone still holds.
    static int LiveAssetCount();

    // The file a path names ("" when the path is refused: empty, absolute, or with "..").
    static std::string FileFor(const std::string& path, const std::string& extension);
};

template <> LoadedAsset Resources::Load<Texture>(const std::string& path);
template <> LoadedAsset Resources::Load<Sprite>(const std::string& path);
template <> LoadedAsset Resources::Load<Material>(const std::string& path);
template <> LoadedAsset Resources::Load<AudioClip>(const std::string& path);

} // namespace engine
