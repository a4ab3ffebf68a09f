#pragma once
// A reference to an asset loaded on demand through the engine's resource loader instead of being
// held by the scene (the tutorial pop-up pictures): the authoring records the asset's name, kind
// and path in the resources folder; at run time the link loads it on the first request, counts
// requests, hands out the same object on later ones and lets go of it on Unload.

#include "engine/render/Resources.h"

#include <cstdint>
#include <string>

namespace engine {
class AudioClip;
class Material;
class Texture;
} // namespace engine

enum class AssetType : int32_t {
    None = 0,
    Material = 1,
    Texture2D = 2,
    SceneObject = 3,
    Audioclip = 4,
    Script = 5,
    TextAsset = 6,
    Animation = 7,
    Mesh3D = 8,
    Template = 9,
    AnimatorController = 10,
    Avatar = 11,
    Font = 12,
    Flare = 13,
    Shader = 14,
    Sprite = 15,
    Texture3D = 16,
    Cubemap = 17,
    DefaultAsset = 18,
};

// "Sprite"; a value outside the enumeration as its number.
std::string AssetTypeName(AssetType type);
// The value of a name, or false.
bool ParseAssetType(const std::string& name, AssetType& out);

class AssetPathLink {
public:
    bool isInOneScene = false; // the asset lives in a scene: such a link cannot be loaded
    bool hasObject = false;    // the link designates an asset
    std::string nameObject;
    AssetType typeAsset = AssetType::None;
    std::string pathResources; // path for the resource loader (inside the resources folder, no extension)
    std::string pathGlobal;    // path in the project, used when isInOneScene
    int nbReferences = 0;      // loads minus unloads since the link was made (informational)
    // Not stored: what the loader gave, and the asset it was cut from (a sprite's texture).
    engine::LoadedAsset objCreated;
    engine::LoadedAsset objCreatedSource;

    const std::string& NameObject() const { return nameObject; }
    const std::string& PathResources() const { return pathResources; }
    const std::string& PathGlobal() const { return pathGlobal; }
    const std::string& Path() const { return isInOneScene ? pathGlobal : pathResources; }
    bool IsLoadable() const { return hasObject; }
    bool IsLoaded() const { return static_cast<bool>(objCreated); }
    std::string SmallInfo() const { return hasObject ? nameObject : "noObject"; }

    // Empties a link that designates nothing; a link to an asset is left as it is.
    void Clear();
    // Copies the authored fields and the count; the loaded objects stay.
    void Clone(const AssetPathLink& otherLink);
    // Same hasObject, name, isInOneScene and kind (paths and counts are not compared).
    bool Equals(const AssetPathLink& other) const;
    // Authoring: designates the resource at `pathResource_` named `objectName`.
    void SetAsResource(const std::string& pathResource_, const std::string& objectName, AssetType typeAsset_);

    // The loaded object as T (engine::Texture, engine::Sprite, engine::Material, engine::AudioClip),
    // or nullptr after logging why. A loaded object of another kind than T is a caller error
    // (std::logic_error).
    template <class T> T* Load(AssetType typeToLoad);
    engine::Material* LoadMaterial() { return Load<engine::Material>(AssetType::Material); }
    engine::Texture* LoadTexture2D() { return Load<engine::Texture>(AssetType::Texture2D); }
    engine::AudioClip* LoadAudioClip() { return Load<engine::AudioClip>(AssetType::Audioclip); }
    engine::Sprite* LoadSprite() { return Load<engine::Sprite>(AssetType::Sprite); }
    // nullptr without an asset; the loaded sprite when there is one; else LoadSprite().
    engine::Sprite* Sprite();

    // Lowers the count (always), then releases the loaded asset; false (logged) when refused.
    bool Unload(AssetType typeToUnload, bool doUnloadUnusedAssets, bool isGenericUnload);
    bool UnloadSprite(bool doUnloadUnusedAssets) {
        return Unload(AssetType::Sprite, doUnloadUnusedAssets, false);
    }
    bool UnloadTexture2D(bool doUnloadUnusedAssets) {
        return Unload(AssetType::Texture2D, doUnloadUnusedAssets, false);
    }
    // Lets go of the loaded object; the count is left.
    bool UnloadTemplate(bool doUnloadUnusedAssets);

    // True for an empty link, else the result of the generic load check (logged when false).
    bool CheckIntegrity() const;
    std::string ToString() const;

private:
    bool checkLoadType(AssetType typeToCheck, bool isGenericCheck) const;
    // Reads the asset of kind T from the loader into objCreated (and objCreatedSource).
    template <class T> void LoadFromResources();
    [[noreturn]] static void ThrowWrongKind();
};

template <class T> T* AssetPathLink::Load(AssetType typeToLoad) {
    if (objCreated) {
        ++nbReferences;
    } else {
        if (!checkLoadType(typeToLoad, false)) {
            return nullptr;
        }
        LoadFromResources<T>();
        ++nbReferences;
    }
    if (!objCreated) {
        return nullptr;
    }
    T* object = objCreated.As<T>();
    if (object == nullptr) {
        ThrowWrongKind();
    }
    return object;
}

template <> void AssetPathLink::LoadFromResources<engine::Sprite>();
template <class T> void AssetPathLink::LoadFromResources() {
    objCreated = engine::Resources::Load<T>(pathResources);
}
