#pragma once
// What puts pixels on screen, as components: the Renderer base (materials, sorting, visibility),
// MeshRenderer (a mesh with one material per sub-mesh), and the directional Light. The render
// system finds every enabled renderer on an active object by itself; nothing needs registering.
//
// Static mesh renderers (SetStatic(true)) that share a material and a layer are merged into one
// buffer and drawn with one call; they may still move, at the cost of rebuilding their batch.

#include "engine/base/Color.h"
#include "engine/object/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Renderer : public Component {
public:
    // The materials every user of the renderer shares; the first is the main one.
    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return _materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // The main shared material; nullptr when none.
    const std::shared_ptr<Material>& SharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own copy of its main material, made on first use (changing it changes no
    // other renderer). A renderer without a material gets a new white one.
    Material& GetMaterial();

    // Sorting of blended things (particles, trails, transparent meshes): by layer order, then
    // order in layer, then distance. Layer names are those of RenderSettings::SortingLayers.
    const std::string& SortingLayerName() const { return _sortingLayerName; }
    void SetSortingLayerName(std::string name) { _sortingLayerName = std::move(name); }
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    // Bounds in world space of what it draws (zero size when it draws nothing).
    virtual Bounds WorldBounds() const = 0;
    // Whether the last frame drew it (inside the main camera's view and its culling mask).
    bool IsVisible() const { return _visible; }

    // --- for the render system ---
    void SetVisible(bool visible) { _visible = visible; }
    // Called when the materials change (static batches listen).
    virtual void MaterialsChanged() {}

protected:
    std::vector<std::shared_ptr<Material>> _materials;
    std::string _sortingLayerName = "Default";
    int _sortingOrder = 0;
    bool _visible = false;
    bool _ownMaterial = false; // the main material is this renderer's own copy
};

class MeshRenderer final : public Renderer {
public:
    const std::shared_ptr<Mesh>& GetMesh() const { return _mesh; }
    void SetMesh(std::shared_ptr<Mesh> mesh);

    // Static geometry is batched with its kind (same material and layer).
    bool IsStatic() const { return _static; }
    void SetStatic(bool isStatic);

    Bounds WorldBounds() const override;
    void MaterialsChanged() override;

    void OnEnable() override;
    void OnDisable() override;
    ~MeshRenderer() override;

private:
    std::shared_ptr<Mesh> _mesh;
    bool _static = false;
    bool _listed = false;
};

// A directional light: it shines along its object's forward axis. The first active light lights
// the scene; without one a soft light from above is used.
class Light final : public Component {
public:
    Color color = Color::White();
    float intensity = 1.f;

    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

private:
    bool _listed = false;
};

// Scene-wide settings of the renderer.
struct RenderSettings {
    // Light every lit surface gets whatever its facing, added to the directional light.
    static Color& AmbientLight();
    // Sorting layers in drawing order; unknown names sort with "Default".
    static std::vector<std::string>& SortingLayers();
    static int SortingLayerIndex(const std::string& name);
    static void Reset();
};

} // namespace engine
