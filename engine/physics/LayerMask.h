#pragma once
// Physics layers: every game object is on one layer, 0..31 (GameObject::Layer), and queries take a
// mask with one bit per layer. Layers have names, set up by the game; the table starts with the
// engine's defaults and the layers the race scenes use:
//   0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI",
//   8 "Character", 9 "Obstacles", 10 "Ground", 11 "Destructible", 12 "Wall".

#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
public:
    static constexpr int kLayerCount = 32;

    // The layer with that exact name (the lowest, should two share it); -1 when none has it.
    static int NameToLayer(std::string_view name);
    // The layer's name; empty for an unnamed layer or one outside 0..31.
    static const std::string& LayerToName(int layer);
    // Mask with the bits of the named layers. A name no layer has is logged and left out.
    static int GetMask(std::initializer_list<std::string_view> names);
    template <class... Names> static int GetMask(const Names&... names) {
        return GetMask({std::string_view(names)...});
    }

    // Names a layer (an empty name unnames it). Throws std::out_of_range("layer") outside 0..31.
    static void SetLayerName(int layer, std::string name);
    // Back to the table above.
    static void ResetLayerNames();
};

} // namespace engine
