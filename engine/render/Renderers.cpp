/*
 * Keeps renderers' materials and static flags in step with the batches merged from them, and holds
 * the scene-wide render settings. Material setters funnel into MaterialsChanged, which a static
 * mesh renderer turns into a batch rebuild request, as it does mesh changes, enabling and
 * disabling. Enabling and disabling also list and unlist mesh renderers and lights, with _listed
 * remembering which state each is in.
 */
#include "engine/render/Renderers.h"

#include "engine/object/GameObject.h"
#include "engine/render/RenderRegistry_internal.h"

namespace engine {

// --- Renderer ---

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    _materials = std::move(materials);
    _ownMaterial = false;
    MaterialsChanged();
}

// Returns a reference, so the empty case needs a null pointer that outlives the call: the
// function's static one.
const std::shared_ptr<Material>& Renderer::SharedMaterial() const {
    static const std::shared_ptr<Material> none;
    return _materials.empty() ? none : _materials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (_materials.empty()) {
        _materials.push_back(std::move(material));
    } else {
        _materials.front() = std::move(material);
    }
    _ownMaterial = false;
    MaterialsChanged();
}

// Clones once, then returns the same copy until a shared material is set again, which clears
// _ownMaterial and makes the next call clone anew. A null first entry counts as no material.
Material& Renderer::GetMaterial() {
    if (!_ownMaterial) {
        auto own = _materials.empty() || !_materials.front() ? Material::Create("Default", Color::White())
                                                             : _materials.front()->Clone();
        SetSharedMaterial(std::move(own));
        // Must follow SetSharedMaterial, which resets the flag; set earlier, it would be lost and
        // each call would clone again.
        _ownMaterial = true;
    }
    return *_materials.front();
}

// --- MeshRenderer ---

void MeshRenderer::SetMesh(std::shared_ptr<Mesh> mesh) {
    _mesh = std::move(mesh);
    if (_static) {
        detail::StaticBatchesChanged();
    }
}

// Both directions change what the batches hold, so either requests a rebuild; setting the same
// value costs nothing.
void MeshRenderer::SetStatic(bool isStatic) {
    if (_static != isStatic) {
        _static = isStatic;
        detail::StaticBatchesChanged();
    }
}

void MeshRenderer::MaterialsChanged() {
    if (_static) {
        detail::StaticBatchesChanged();
    }
}

Bounds MeshRenderer::WorldBounds() const {
    if (!_mesh) {
        Bounds b;
        b.center = GetTransform().Position();
        return b;
    }
    return _mesh->GetBounds().Transformed(GetTransform().LocalToWorldMatrix());
}

void MeshRenderer::OnEnable() {
    detail::List(this, _listed);
    // Only static renderers are batched: pooled, moving ones come and go without a rebuild.
    if (_static) {
        detail::StaticBatchesChanged();
    }
}

void MeshRenderer::OnDisable() {
    detail::Unlist(this, _listed);
    if (_static) {
        detail::StaticBatchesChanged();
    }
}

MeshRenderer::~MeshRenderer() {
    if (_listed) {
        OnDisable();
    }
}

// --- Light ---

void Light::OnEnable() {
    detail::List(this, _listed);
}
void Light::OnDisable() {
    detail::Unlist(this, _listed);
}
Light::~Light() {
    detail::Unlist(this, _listed);
}

// --- RenderSettings ---

namespace {
struct Settings {
    Color ambient{0.45f, 0.47f, 0.52f, 1.f};
    std::vector<std::string> layers{"Default"};
};
Settings& S() {
    static Settings settings;
    return settings;
}
} // namespace

Color& RenderSettings::AmbientLight() {
    return S().ambient;
}
std::vector<std::string>& RenderSettings::SortingLayers() {
    return S().layers;
}

// With layers Back, Default, Front, "Front" gives 2 and an unknown name gives 1, the place of
// "Default". If "Default" was removed too, the result is 0.
int RenderSettings::SortingLayerIndex(const std::string& name) {
    const auto& layers = S().layers;
    const auto it = std::find(layers.begin(), layers.end(), name);
    if (it != layers.end()) {
        return static_cast<int>(it - layers.begin());
    }
    const auto def = std::find(layers.begin(), layers.end(), "Default");
    return def != layers.end() ? static_cast<int>(def - layers.begin()) : 0;
}

void RenderSettings::Reset() {
    S() = Settings{};
}

} // namespace engine
