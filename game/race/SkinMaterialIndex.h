#pragma once
// On each of a racer's visuals: which material slot of its renderer wears the racer's skin.

#include "engine/object/Component.h"

#include <string>
#include <vector>

class RacerRenderer;

class SkinMaterialIndex : public engine::Component {
public:
    RacerRenderer* meshRend = nullptr;
    // Only the first entry is read: the slot of meshRend's materials that receives the skin.
    std::vector<int> skinMaterialIndex;

    // Reads the renderer's materials, replaces the skin slot with `skin` and writes them back. A
    // missing renderer or slot is logged and changes nothing.
    void setSkinMaterial(const std::string& skin);
};
