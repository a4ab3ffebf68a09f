/*
 * Turns an authored record (name, kind, path) into a loaded asset and back. A first load goes
 * through checkLoadType, then LoadFromResources fills objCreated; later requests return that same
 * handle without checking the record again. Unload runs the same check, gives the asset back to
 * the loader and empties the handles, so the next request loads afresh. nbReferences only follows
 * the calls: one accepted Unload releases the asset whatever the count says.
 */
#include "core/AssetPathLink.h"

#include "engine/base/Log.h"
#include "engine/render/Texture.h"

#include <array>
#include <stdexcept>

namespace {

// Indexed by the value of AssetType, so the order here must match the enumeration: entry 15 is
// "Sprite", as AssetType::Sprite is 15.
constexpr std::array<const char*, 19> kAssetTypeNames = {
    "None",        "Material",  "Texture2D", "SceneObject", "Audioclip",          "Script",
    "TextAsset",   "Animation", "Mesh3D",    "Template",    "AnimatorController", "Avatar",
    "Font",        "Flare",     "Shader",    "Sprite",      "Texture3D",          "Cubemap",
    "DefaultAsset"};

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

} // namespace

std::string AssetTypeName(AssetType type) {
    // Compared as a signed number so that negative values are caught too: 19 gives "19" and -1
    // gives "-1" instead of reading outside the table.
    const auto index = static_cast<int32_t>(type);
    if (index < 0 || index >= static_cast<int32_t>(kAssetTypeNames.size())) {
        return std::to_string(index);
    }
    return kAssetTypeNames[static_cast<size_t>(index)];
}

// Matches the exact spelling, case included. `out` is written only on success, and the numbers
// AssetTypeName gives for unknown values are not accepted.
bool ParseAssetType(const std::string& name, AssetType& out) {
    for (size_t i = 0; i < kAssetTypeNames.size(); ++i) {
        if (name == kAssetTypeNames[i]) {
            out = static_cast<AssetType>(i);
            return true;
        }
    }
    return false;
}

void AssetPathLink::Clear() {
    if (hasObject) {
        return;
    }
    isInOneScene = false;
    nameObject.clear();
    pathResources.clear();
    pathGlobal.clear();
    typeAsset = AssetType::None;
}

void AssetPathLink::Clone(const AssetPathLink& otherLink) {
    isInOneScene = otherLink.isInOneScene;
    hasObject = otherLink.hasObject;
    nameObject = otherLink.nameObject;
    typeAsset = otherLink.typeAsset;
    pathResources = otherLink.pathResources;
    pathGlobal = otherLink.pathGlobal;
    nbReferences = otherLink.nbReferences;
}

bool AssetPathLink::Equals(const AssetPathLink& other) const {
    return hasObject == other.hasObject && nameObject.compare(other.nameObject) == 0 &&
           isInOneScene == other.isInOneScene && typeAsset == other.typeAsset;
}

// Leaves the loaded handles and the count alone: a link that is already loaded keeps returning its
// earlier object until it is unloaded.
void AssetPathLink::SetAsResource(const std::string& pathResource_, const std::string& objectName,
                                  AssetType typeAsset_) {
    isInOneScene = false;
    hasObject = true;
    nameObject = objectName;
    typeAsset = typeAsset_;
    pathResources = pathResource_;
    pathGlobal.clear();
}

// The header declares this specialization, so Load<engine::Sprite> uses it in place of the generic
// version, which leaves objCreatedSource unset.
template <> void AssetPathLink::LoadFromResources<engine::Sprite>() {
    objCreated = engine::Resources::Load<engine::Sprite>(pathResources);
    if (engine::Sprite* sprite = objCreated.As<engine::Sprite>(); sprite != nullptr && sprite->texture) {
        // The sprite is cut from its texture: the texture is what the loader gave at heart.
        objCreatedSource = engine::LoadedAsset{sprite->texture, engine::AssetKind<engine::Texture>(),
                                               sprite->texture->Name()};
    }
}

// Load has already raised the count when it calls this, so a request that ends in the exception is
// still counted.
void AssetPathLink::ThrowWrongKind() {
    throw std::logic_error("[AssetPathLink] the loaded object is not of the asked kind");
}

// Returning a sprite that is already loaded does not raise the count; only the path through
// LoadSprite does.
engine::Sprite* AssetPathLink::Sprite() {
    if (!hasObject) {
        return nullptr;
    }
    if (objCreated) {
        engine::Sprite* sprite = objCreated.As<engine::Sprite>();
        if (sprite == nullptr) {
            ThrowWrongKind();
        }
        return sprite;
    }
    return LoadSprite();
}

bool AssetPathLink::Unload(AssetType typeToUnload, bool doUnloadUnusedAssets, bool isGenericUnload) {
    --nbReferences;
    if (!checkLoadType(typeToUnload, isGenericUnload)) {
        return false;
    }
    if (!objCreated) {
        engine::Log::Error("[AssetPathLink] Unload but objCreated is null ! " + ToString());
        return false;
    }
    // For a sprite cut from a texture, the loader is handed the texture; otherwise it gets the
    // loaded object itself.
    if (objCreatedSource) {
        engine::Resources::UnloadAsset(objCreatedSource);
    } else {
        engine::Resources::UnloadAsset(objCreated);
    }
    // The handles are emptied after UnloadAsset, which needs them, and before the sweep of unused
    // assets, so this link no longer holds the asset when the sweep runs.
    objCreated.Reset();
    objCreatedSource.Reset();
    if (doUnloadUnusedAssets) {
        engine::Resources::UnloadUnusedAssets();
    }
    return true;
}

bool AssetPathLink::UnloadTemplate(bool /*doUnloadUnusedAssets*/) {
    engine::Log::Info("[AssetPathLink] UnloadPrefab...");
    objCreated.Reset();
    return true;
}

bool AssetPathLink::CheckIntegrity() const {
    if (!hasObject && nameObject.empty() && pathResources.empty() && pathGlobal.empty()) {
        return true;
    }
    // The generic check ignores the kind passed, so None matches any link.
    return checkLoadType(AssetType::None, true);
}

std::string AssetPathLink::ToString() const {
    return "[AssetPathLink] nameObject: " + nameObject + " (" + AssetTypeName(typeAsset) +
           ") isInOneScene: " + TrueFalse(isInOneScene) + " pathResources: " + pathResources +
           " pathGlobal: " + pathGlobal + " objCreated: " + (objCreated ? "YES" : "NO") +
           " hasObject: " + TrueFalse(hasObject);
}

// Stops at the first failed test and logs it with the whole link. A scene link without a resource
// path is therefore reported for the missing path, not for isInOneScene.
bool AssetPathLink::checkLoadType(AssetType typeToCheck, bool isGenericCheck) const {
    auto refuse = [this](const std::string& message) {
        engine::Log::Error(message + ToString());
        return false;
    };
    if (!hasObject) {
        return refuse("[AssetPathLink] checkLoadType doesn't have object, ");
    }
    if (nameObject.empty()) {
        return refuse("[AssetPathLink] checkLoadType obj is null!, ");
    }
    // A sprite may be asked of a link of any kind: a sprite is cut from a texture.
    if (!isGenericCheck && typeToCheck != AssetType::Sprite && typeToCheck != typeAsset) {
        return refuse("[AssetPathLink] checkLoadType types do not match! typeToCheck: " +
                      AssetTypeName(typeToCheck) + " real type: " + AssetTypeName(typeAsset) + ", ");
    }
    if (pathResources.empty()) {
        return refuse("[AssetPathLink] checkLoadType Resource Load but no pathResources,");
    }
    if (isInOneScene) {
        return refuse("[AssetPathLink] checkLoadType Resource Load but isInOneScene is true, ");
    }
    return true;
}
