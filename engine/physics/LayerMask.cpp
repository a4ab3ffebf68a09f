/*
 * One process-wide table of 32 names, built on first use, backs every lookup. NameToLayer scans
 * it, GetMask turns each index found into a bit, and SetLayerName and ResetLayerNames rewrite it
 * in place, so masks computed earlier keep their bits when names change.
 */
#include "engine/physics/LayerMask.h"

#include "engine/base/Log.h"

#include <array>
#include <stdexcept>

namespace engine {

namespace {

using Table = std::array<std::string, LayerMask::kLayerCount>;

Table DefaultTable() {
    Table t;
    t[0] = "Default";
    t[1] = "TransparentFX";
    t[2] = "Ignore Raycast";
    t[4] = "Water";
    t[5] = "UI";
    t[8] = "Character";
    t[9] = "Obstacles";
    t[10] = "Ground";
    t[11] = "Destructible";
    t[12] = "Wall";
    return t;
}

Table& Names() {
    static Table table = DefaultTable();
    return table;
}

} // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so without this check an empty name would match the first
    // of them, slot 3 in the default table.
    if (name.empty()) {
        return -1;
    }
    const Table& t = Names();
    for (int i = 0; i < kLayerCount; ++i) {
        if (t[static_cast<size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

const std::string& LayerMask::LayerToName(int layer) {
    static const std::string empty;
    if (layer < 0 || layer >= kLayerCount) {
        return empty;
    }
    return Names()[static_cast<size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        if (layer < 0) {
            Log::Warning("[Physics] no layer is named \"" + std::string(name) + "\"; left out of the mask");
            continue;
        }
        // Shifted as unsigned because layer 31 lands on the sign bit of an int; "Ground" and
        // "Wall" give 1024 | 4096 = 5120.
        mask |= 1u << static_cast<unsigned>(layer);
    }
    return static_cast<int>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) {
        throw std::out_of_range("layer");
    }
    Names()[static_cast<size_t>(layer)] = std::move(name);
}

void LayerMask::ResetLayerNames() {
    Names() = DefaultTable();
}

} // namespace engine
