#include "game/race/SkinMaterialIndex.h"

#include "game/race/RacerPresentation.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"

void SkinMaterialIndex::setSkinMaterial(const std::string& skin) {
    if (meshRend == nullptr || skinMaterialIndex.empty()) {
        engine::Log::Error("[SkinMaterialIndex] " + GetGameObject().HierarchyPath() +
                           " has no renderer or no skin slot: its skin is not changed");
        return;
    }
    const int slot = skinMaterialIndex[0];
    std::vector<std::string>& materials = meshRend->materials;
    if (slot < 0 || slot >= static_cast<int>(materials.size())) {
        engine::Log::Error("[SkinMaterialIndex] " + GetGameObject().HierarchyPath() + ": skin slot " +
                           std::to_string(slot) + " is outside the renderer's " +
                           std::to_string(materials.size()) + " materials: its skin is not changed");
        return;
    }
    // Written in place (every form switch re-skins all seven visuals with the same skin; a copy
    // of the array each time cost allocations in the switch frame).
    std::string& worn = materials[static_cast<size_t>(slot)];
    if (worn != skin) {
        worn = skin;
    }
}
