// The render system: what one frame draws, gathered on the CPU into FrameData for a backend.
//
// [SECTION] Registry hooks and state
// [SECTION] Static batches
// [SECTION] Stream geometry helpers
// [SECTION] World: meshes, decals, effects, 3D texts
// [SECTION] UI
// [SECTION] Frame, screenshot
#include "engine/render/RenderSystem.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/base/Trace.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/CullingGroup.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderBackend_internal.h"
#include "engine/render/RenderRegistry_internal.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/UiAtlas_internal.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiRegistry.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <utility>

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] Registry hooks and state
// ---------------------------------------------------------------------------------------------

namespace {

// Starts true so that the first RefreshBatches builds the batches. It is raised by the renderers'
// hook, by a layer change found in RefreshBatches and by InvalidateStaticBatches, and lowered just
// before a rebuild.
bool g_staticChanged = true;
// A single hook: setting another replaces it, and null turns the notices off.
detail::ResourceDestroyedHook g_resourceHook = nullptr;

// Local units of a text's object per unit of the font's layout: a glyph 20 units tall stands 2
// units tall in the world before the object's own scale.
constexpr float kWorldTextScale = 0.1f;

} // namespace

void detail::StaticBatchesChanged() {
    g_staticChanged = true;
}
void detail::SetResourceDestroyedHook(ResourceDestroyedHook hook) {
    g_resourceHook = hook;
}
void detail::NotifyResourceDestroyed(uint64_t id) {
    if (g_resourceHook != nullptr) {
        g_resourceHook(id);
    }
}

namespace {

// One merged mesh for the static renderers that share a material and a layer. RebuildBatches fills
// the key, the layer and the members; Merge fills the rest. Members are plain pointers, so they
// may be followed only while g_staticChanged is false or just after a rebuild.
struct StaticBatch {
    const Material* key = nullptr;
    int layer = 0;
    // Batches are matched by the material's address. Were the material let go while the batch
    // lived, a new one could be placed at the same address and be taken for the old.
    std::shared_ptr<Material> material; // keeps the key alive
    std::vector<MeshRenderer*> members;
    // Runs parallel to members: versions[i] belongs to members[i]. Merge refills it in the same
    // loop that reads the geometry, so the two can't drift apart.
    std::vector<uint64_t> versions; // transform and mesh versions of each member when merged
    // The merged arrays, let go once the backend keeps a copy of its own (a window's GL: the
    // world's batches hold a few hundred thousand vertices, kept once on the GPU side is enough).
    std::unique_ptr<Mesh> mesh;
    uint64_t keptId = detail::NewResourceId(); // the backend's copy, let go with the batch
    // Held here as well as in the mesh, because GatherMeshes needs the count after the merged
    // arrays are let go. The same goes for the bounds.
    int indexCount = 0;
    Bounds bounds;

    StaticBatch() = default;
    // The destructor gives notice of keptId, so a copied batch would release the same id twice.
    // Batches are held by unique_ptr and never copied.
    StaticBatch(const StaticBatch&) = delete;
    StaticBatch& operator=(const StaticBatch&) = delete;
    ~StaticBatch() { detail::NotifyResourceDestroyed(keptId); }
};

// An effect or text of the world, to be sorted before it is drawn.
struct WorldItem {
    enum Kind : uint8_t { Trail, Line, Particles, WorldText, WorldSprite };
    int layer;
    int order;
    float distance;
    Kind kind;
    void* object;
};

// The switch has no default, so a compiler that warns of unhandled enumerators points here when a
// render mode is added. The return after it serves only values outside the enumerators.
detail::Blend BlendOf(const Material& m) {
    switch (m.Mode()) {
    case RenderMode::Opaque:
        return detail::Blend::Opaque;
    case RenderMode::Transparent:
        return detail::Blend::Alpha;
    case RenderMode::Additive:
        return detail::Blend::Additive;
    }
    return detail::Blend::Opaque;
}

// Tests the sphere around the box rather than the box, one distance per plane. With extents (2, 2,
// 1) the radius is 3: a centre 3 behind a plane is kept, one 3.1 behind it is culled. A box close
// outside a corner may be kept, which costs a draw but loses nothing visible.
bool InFrustum(const Camera::FrustumPlanes& planes, const Bounds& b) {
    const float radius = glm::length(b.extents);
    for (const Plane& p : planes) {
        if (p.GetDistanceToPoint(b.center) < -radius) {
            return false;
        }
    }
    return true;
}

// Multiplies channel by channel, alpha included, without clamping. White leaves the other colour
// as it is, which is why it stands for "no tint" throughout.
Color Tint(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

} // namespace

namespace {
// Declared ahead because TintFor takes it by reference in Impl, while its definition comes with
// the UI section. Both must stay in the unnamed namespace to be the same type.
struct UiParts;
} // namespace

// All the state of the renderer. The lists of glyphs, points, items and canvases are scratch
// space, cleared and filled again by each pass; they are members so that their capacity is reused
// instead of allocated each frame.
struct RenderSystem::Impl {
    // Declared before the batches on purpose: members are destroyed in reverse order, so the
    // batches give notice of their kept meshes while the backend still exists. It is never null,
    // which lets callers use it unchecked.
    std::unique_ptr<detail::RenderBackend> backend = std::make_unique<detail::NullBackend>();
    std::vector<std::unique_ptr<StaticBatch>> batches;
    // Filled by Draw and handed to the backend whole. Its draws hold plain pointers to meshes and
    // textures owned elsewhere, so they are meant for the Submit of the same Draw.
    detail::FrameData frame;
    std::shared_ptr<Texture> atlas;
    Font font;
    bool fontTried = false;
    std::vector<GlyphQuad> glyphs;
    std::vector<Vector3> points;
    std::vector<WorldItem> items;
    struct CanvasEntry {
        int order;
        size_t sequence; // order of the walk from the roots, for canvases of one sorting order
        Canvas* canvas;
    };
    // Filled by CollectCanvases for drawing and for raycasts alike, so both see the canvases in
    // the same order.
    std::vector<CanvasEntry> canvases;
    std::vector<Text*> worldTexts;
    // Rebuilt by Draw before the UI is walked, since a button may come later in the tree than the
    // image it tints.
    std::vector<std::pair<const Image*, Color>> explicitTints; // buttons that tint another object
    // Kept apart from glyphs because FitSize runs its trials while UiText is preparing that list
    // for the final layout.
    std::vector<GlyphQuad> fitGlyphs;                          // best-fit trials
    bool drawHeadless = false;
    std::vector<std::string> unknownSprites; // logged once each
    std::vector<MeshRenderer*> staticScratch;
    // The planes and the camera fields below are copied by GatherCamera. Without a camera they
    // keep their former values, so Draw gathers no world geometry then.
    Camera::FrustumPlanes planes;
    Vector3 cameraPosition{0.f};
    Vector3 cameraForward{0.f, 0.f, 1.f};
    Vector3 cameraRight{1.f, 0.f, 0.f};
    Vector3 cameraUp{0.f, 1.f, 0.f};
    bool cameraOrthographic = false;
    // One bit per layer: an object on layer 5 is drawn when bit 5, the value 32, is set.
    uint32_t cullingMask = 0xFFFFFFFFu;
    RenderStats stats;

    void EnsureAtlas();
    // Static batches
    void RebuildBatches();
    void RefreshBatches();
    void Merge(StaticBatch& batch);
    // Stream helpers
    void Run(std::vector<detail::StreamDraw>& list, const Texture* texture, detail::Blend blend,
             bool depthTest, bool offset, uint32_t indexCount);
    uint32_t Vertex(const Vector3& p, const Vector2& uv, uint32_t rgba);
    void Quad(std::vector<detail::StreamDraw>& list, const Texture* tex, detail::Blend blend, bool depth,
              const Vector3 (&corners)[4], const Vector2 (&uv)[4], uint32_t rgba, bool offset = false);
    // World
    void GatherCamera(Camera* camera);
    void GatherMeshes();
    void GatherDecals();
    void GatherEffects();
    void Ribbon(const Renderer& r, const std::vector<Vector3>& points, float startWidth, float endWidth,
                const Color& startColor, const Color& endColor, bool loop);
    void Particles(ParticleSystem& ps);
    void WorldTextDraw(Text& text);
    void WorldSpriteDraw(const SpriteRenderer& sprite);
    bool Visible(const GameObject& go, const Bounds& b) const;
    // UI
    void CollectCanvases();
    void CollectWorldTexts();
    void UiTree(GameObject& go, const UiFrame& frame, float alpha, bool interactable);
    Color TintFor(const Image& image, const UiParts& parts, bool interactable) const;
    void UiImage(const Image& image, const UiFrame& frame, float alpha, const Color& tint);
    void UiRadial(const Image& image, const UiFrame& f, const Rect& r, const detail::SpriteInfo& s,
                  const Texture* texture, float fill, uint32_t rgba);
    void UiText(const Text& text, const UiFrame& frame, float alpha);
    float FitSize(const Text& text, const Rect& r);
    void UiQuad(const UiFrame& f, Vector2 lo, Vector2 hi, Vector2 uvLo, Vector2 uvHi, uint32_t rgba,
                const Texture* texture);
    const detail::SpriteInfo& Sprite(const std::string& name);
    GameObject* RaycastTree(GameObject& go, const UiFrame& frame, const Vector2& point);
};

RenderSystem& RenderSystem::Instance() {
    static RenderSystem system;
    return system;
}

// The constructor and destructor are defined here because unique_ptr needs the complete Impl to
// create and delete it, and Impl is complete only in this file.
RenderSystem::RenderSystem() : _impl(std::make_unique<Impl>()) {}
RenderSystem::~RenderSystem() = default;

// Makes the atlas and loads the font into it, once. Draw and DefaultFont both come through here,
// and later calls return at the first test.
void RenderSystem::Impl::EnsureAtlas() {
    if (atlas) {
        return;
    }
    {
        trace::Span span("icon atlas", "render");
        atlas = detail::MakeShapeAtlas();
    }
    if (!fontTried) {
        trace::Span span("font", "render");
        // Set before the load, so a font that fails to load isn't tried again. Text is then
        // skipped, as the text passes ask font.IsLoaded() first.
        fontTried = true;
        // The font must be loaded before SetRemake below: the lambda captures IsLoaded() by value
        // at that moment and uses it to decide whether the glyphs belong in the remade atlas. The
        // arguments here and in the lambda must stay alike, or the remade glyphs would no longer
        // match the texture coordinates in use.
        font.Load(Font::kDefaultPath, atlas, 0, detail::kFontRows);
    }
    // Once a GPU has the atlas its pixels (4 MB) go; should they be read again, the shapes and
    // the font's glyphs are drawn again, the same.
    atlas->SetRemake([withFont = font.IsLoaded()] {
        const std::shared_ptr<Texture> again = detail::MakeShapeAtlas();
        if (withFont) {
            Font().Load(Font::kDefaultPath, again, 0, detail::kFontRows);
        }
        return again->Pixels();
    });
}

// Makes the atlas and the font on first use, so text can be measured before any frame was drawn.
Font& RenderSystem::DefaultFont() {
    _impl->EnsureAtlas();
    return _impl->font;
}

// For an unknown name it returns false and leaves both outputs untouched. Unlike Impl::Sprite it
// logs nothing and offers no plain sprite instead.
bool RenderSystem::SpriteUV(std::string_view name, Vector2& uvMin, Vector2& uvMax) const {
    const detail::SpriteInfo* s = detail::FindSprite(name);
    if (s == nullptr) {
        return false;
    }
    uvMin = s->uvMin;
    uvMax = s->uvMax;
    return true;
}

bool RenderSystem::IsHeadless() const {
    return _impl->backend->IsNull();
}

// The new backend is made first: if that fails, the current one and its batches stay as they were.
// On success the system takes ownership of the pointer.
bool RenderSystem::UseGl(bool es) {
    detail::RenderBackend* gl = detail::CreateGlBackend(es);
    if (gl == nullptr) {
        return false;
    }
    // The batches' copies kept by the backend go with it: they are merged again for the new one.
    InvalidateStaticBatches();
    _impl->backend.reset(gl);
    return true;
}

void RenderSystem::UseNull() {
    // Needed before the switch: a batch whose mesh was let go exists only as the old backend's
    // copy, and its id would mean nothing to another backend.
    InvalidateStaticBatches();
    _impl->backend = std::make_unique<detail::NullBackend>();
}

// Clearing the list runs each batch's destructor, which gives notice of its kept mesh. Raising the
// flag makes the next RefreshBatches merge everything from the renderers' own meshes.
void RenderSystem::InvalidateStaticBatches() {
    _impl->batches.clear();
    g_staticChanged = true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Static batches
// ---------------------------------------------------------------------------------------------

namespace {
// Tells batched renderers from those drawn one by one. RebuildBatches takes those that pass and
// the second loop of GatherMeshes skips them, so both must ask this same test, or a renderer would
// be drawn twice or not at all. Just one material is allowed, because a batch is one draw with one
// material.
bool Batchable(const MeshRenderer& r) {
    return r.IsStatic() && r.GetMesh() && r.GetMesh()->VertexCount() > 0 && r.SharedMaterials().size() == 1 &&
           r.SharedMaterial() != nullptr;
}
// Folds the transform's and the mesh's versions into one number to compare with the stored one.
// The multiplication binds before the xor and spreads the transform's version over the bits, so
// that a step of 1 in both versions doesn't simply cancel out. It reads the mesh unchecked, so the
// renderer must be Batchable.
uint64_t VersionOf(const MeshRenderer& r) {
    return r.GetTransform().Version() * 1315423911ull ^ r.GetMesh()->Version();
}
} // namespace

// Only what moved is merged again; a change of membership (a static renderer enabled, disabled,
// given another mesh or material, or moved to another layer) rebuilds every batch.
void RenderSystem::Impl::RefreshBatches() {
    // The flag comes first because the members are plain pointers: after a renderer was disabled
    // or destroyed they must not be followed before the rebuild. Layers are compared here since a
    // change of layer is looked for rather than announced.
    if (!g_staticChanged) {
        for (const auto& b : batches) {
            for (const MeshRenderer* m : b->members) {
                if (m->GetGameObject().Layer() != b->layer) {
                    g_staticChanged = true;
                }
            }
        }
    }
    if (g_staticChanged) {
        // Lowered before the rebuild, so a change raised while rebuilding would be kept for the
        // next frame instead of being wiped out.
        g_staticChanged = false;
        RebuildBatches();
        return;
    }
    for (const auto& b : batches) {
        for (size_t i = 0; i < b->members.size(); ++i) {
            if (VersionOf(*b->members[i]) != b->versions[i]) {
                Merge(*b);
                // One moved member is enough: Merge redoes the whole batch and refreshes all its
                // versions, so looking at the others would gain nothing.
                break;
            }
        }
    }
}

// Sorts the renderers into batches anew, by material and layer, then merges each. Existing batches
// are emptied but kept, so one whose material and layer are still in use keeps its id with the
// backend. Members follow the order in which the renderers were enabled.
void RenderSystem::Impl::RebuildBatches() {
    for (auto& b : batches) {
        b->members.clear();
    }
    for (MeshRenderer* r : detail::Registered<MeshRenderer>()) {
        if (!Batchable(*r)) {
            continue;
        }
        const Material* key = r->SharedMaterial().get();
        const int layer = r->GetGameObject().Layer();
        auto it = std::find_if(batches.begin(), batches.end(),
                               [&](const auto& b) { return b->key == key && b->layer == layer; });
        if (it == batches.end()) {
            auto made = std::make_unique<StaticBatch>();
            made->key = key;
            made->layer = layer;
            batches.push_back(std::move(made));
            // push_back may have moved the vector's storage and made the old iterator invalid, so
            // it is taken again.
            it = batches.end() - 1;
        }
        (*it)->material = r->SharedMaterial();
        (*it)->members.push_back(r);
    }
    // Before the merges, so that no empty mesh is built. Erasing a batch also gives notice of its
    // kept mesh through the destructor.
    std::erase_if(batches, [](const auto& b) { return b->members.empty(); });
    for (auto& b : batches) {
        Merge(*b);
    }
}

// Writes the members' geometry into one mesh in world space, which is why the batch is later drawn
// without a model matrix. It also stores the versions, the index count and the bounds, then offers
// the mesh to the backend under keptId.
void RenderSystem::Impl::Merge(StaticBatch& b) {
    ++stats.staticBatchesMerged;
    std::vector<Vector3> positions, normals;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;
    // Sized once: a world's batches hold a few hundred thousand vertices, and growing them by
    // doubling raised the heap's peak by the copies and the spare room.
    size_t vertexCount = 0;
    size_t indexCount = 0;
    for (const MeshRenderer* r : b.members) {
        vertexCount += static_cast<size_t>(r->GetMesh()->VertexCount());
        indexCount += r->GetMesh()->Triangles().size();
    }
    positions.reserve(vertexCount);
    normals.reserve(vertexCount);
    colors.reserve(vertexCount);
    uvs.reserve(vertexCount);
    indices.reserve(indexCount);
    b.versions.clear();
    for (MeshRenderer* r : b.members) {
        const Mesh& m = *r->GetMesh();
        const Matrix4 model = r->GetTransform().LocalToWorldMatrix();
        // The inverse transpose keeps normals upright on surfaces under uneven scale. With a scale
        // of (2, 1, 1) the x of a normal is halved where that of a position is doubled;
        // normalizing afterwards restores the length.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
        // The number of vertices before this member. Each mesh counts its indices from 0, so they
        // are shifted by it: after a first mesh of 24 vertices, index 3 of the second becomes 27.
        const auto base = static_cast<uint32_t>(positions.size());
        for (int i = 0; i < m.VertexCount(); ++i) {
            const auto k = static_cast<size_t>(i);
            positions.push_back(Vector3(model * Vector4(m.Vertices()[k], 1.f)));
            // Normals, colours and texture coordinates are read with the vertex's index, so each
            // of these arrays must be as long as the vertex list.
            normals.push_back(math::Normalized(normalMatrix * m.Normals()[k]));
            colors.push_back(m.Colors()[k]);
            uvs.push_back(m.UVs()[k]);
        }
        for (uint32_t i : m.Triangles()) {
            indices.push_back(base + i);
        }
        b.versions.push_back(VersionOf(*r));
    }
    b.indexCount = static_cast<int>(indices.size());
    b.mesh = std::make_unique<Mesh>("StaticBatch");
    b.mesh->SetVertices(std::move(positions));
    b.mesh->SetNormals(std::move(normals));
    b.mesh->SetColors(std::move(colors));
    b.mesh->SetUVs(std::move(uvs));
    b.mesh->SetTriangles(std::move(indices));
    // Taken before the mesh may be let go below; culling works from this copy.
    b.bounds = b.mesh->GetBounds();
    // A true answer means that the backend holds its own copy under keptId, so the arrays here can
    // go. Otherwise the mesh stays and GatherMeshes passes it by pointer.
    if (backend->KeepMesh(b.keptId, *b.mesh)) {
        b.mesh.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Stream geometry helpers
// ---------------------------------------------------------------------------------------------

void RenderSystem::Impl::Run(std::vector<detail::StreamDraw>& list, const Texture* texture,
                             detail::Blend blend, bool depthTest, bool offset, uint32_t indexCount) {
    // Call this after the indices were appended: it claims the last indexCount entries of
    // frame.indices. If the previous draw has the same state and ends just where these begin, it
    // is lengthened instead. With a draw over indices 0 to 11 and six new ones, 0 + 12 + 6 equals
    // the size of 18, so it grows to 18 indices.
    if (!list.empty()) {
        detail::StreamDraw& last = list.back();
        if (last.texture == texture && last.blend == blend && last.depthTest == depthTest &&
            last.polygonOffset == offset &&
            last.firstIndex + last.indexCount + indexCount == frame.indices.size()) {
            last.indexCount += indexCount;
            return;
        }
    }
    detail::StreamDraw d;
    d.texture = texture;
    d.blend = blend;
    d.depthTest = depthTest;
    d.polygonOffset = offset;
    // Counts back from the end, since the indices are already in the list.
    d.firstIndex = static_cast<uint32_t>(frame.indices.size()) - indexCount;
    d.indexCount = indexCount;
    list.push_back(d);
}

// Returns the vertex's place in the frame's shared list. The world and the UI write to the same
// list, so indices are absolute within the frame and must not be counted from 0 for each shape.
uint32_t RenderSystem::Impl::Vertex(const Vector3& p, const Vector2& uv, uint32_t rgba) {
    frame.vertices.push_back({p, uv, rgba});
    return static_cast<uint32_t>(frame.vertices.size() - 1);
}

// Corners and texture coordinates come in the order bottom left, bottom right, top right, top
// left. Two triangles, 0-1-2 and 0-2-3, share the diagonal, so four vertices serve six indices.
void RenderSystem::Impl::Quad(std::vector<detail::StreamDraw>& list, const Texture* tex, detail::Blend blend,
                              bool depth, const Vector3 (&c)[4], const Vector2 (&uv)[4], uint32_t rgba,
                              bool offset) {
    const uint32_t v0 = Vertex(c[0], uv[0], rgba);
    Vertex(c[1], uv[1], rgba);
    Vertex(c[2], uv[2], rgba);
    Vertex(c[3], uv[3], rgba);
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
        frame.indices.push_back(v0 + i);
    }
    Run(list, tex, blend, depth, offset, 6);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] World: meshes, decals, effects, 3D texts
// ---------------------------------------------------------------------------------------------

void RenderSystem::Impl::GatherCamera(Camera* camera) {
    // Without a camera only the black clear colour is set; Draw then goes straight on to the UI,
    // which needs no camera.
    frame.hasCamera = camera != nullptr;
    if (camera == nullptr) {
        frame.clearColor = Color::Black();
        return;
    }
    const Vector4 bg = camera->BackgroundColor();
    frame.clearColor = {bg.x, bg.y, bg.z, bg.w};
    frame.viewProjection = camera->ViewProjectionMatrix();
    camera->CalculateFrustumPlanes(planes);
    const Transform& t = camera->GetTransform();
    cameraPosition = t.Position();
    cameraForward = t.Forward();
    cameraRight = t.Right();
    cameraUp = t.Up();
    cameraOrthographic = camera->Orthographic();
    cullingMask = camera->CullingMask();

    // Just one light reaches the frame: the first in the list, hence the one enabled longest. Its
    // intensity is multiplied into the colour, so 0.5 at intensity 2 becomes 1. With no light
    // enabled, a fixed slanting direction and a slightly warm grey are used.
    const auto& lights = detail::Registered<Light>();
    if (!lights.empty()) {
        const Light& l = *lights.front();
        frame.lightDirection = l.GetTransform().Forward();
        frame.lightColor = {l.color.r * l.intensity, l.color.g * l.intensity, l.color.b * l.intensity, 1.f};
    } else {
        frame.lightDirection = math::Normalized(Vector3(-0.35f, -0.85f, 0.4f));
        frame.lightColor = {0.75f, 0.75f, 0.72f, 1.f};
    }
    frame.ambient = RenderSettings::AmbientLight();
}

// The mask is asked first, as a cheap bit test that spares hidden layers the plane distances. It
// relies on the mask and planes that GatherCamera copied, so it must run after that in the same
// frame.
bool RenderSystem::Impl::Visible(const GameObject& go, const Bounds& b) const {
    return (cullingMask & (1u << static_cast<uint32_t>(go.Layer()))) != 0 && InFrustum(planes, b);
}

// Draws the static batches first, then every other renderer by itself with one draw per submesh.
// Opaque and blended draws go to separate lists, and only the blended ones are ordered by
// distance.
void RenderSystem::Impl::GatherMeshes() {
    for (const auto& b : batches) {
        if ((cullingMask & (1u << static_cast<uint32_t>(b->layer))) == 0 || !InFrustum(planes, b->bounds)) {
            continue;
        }
        const Material& m = *b->material;
        detail::MeshDraw d;
        d.mesh = b->mesh.get();
        // A batch is named either by its mesh or by the backend's id, never both: the id is 0 as
        // long as the mesh is still here.
        d.keptMesh = b->mesh == nullptr ? b->keptId : 0;
        d.indexCount = b->indexCount;
        d.color = m.GetColor();
        d.texture = m.GetTexture(Material::kMainTex).get();
        d.blend = BlendOf(m);
        d.lit = m.Lit();
        (d.blend == detail::Blend::Opaque ? frame.opaque : frame.transparent).push_back(d);
        ++stats.staticBatches;
        stats.staticRenderersBatched += static_cast<int>(b->members.size());
        for (MeshRenderer* r : b->members) {
            r->SetVisible(true);
        }
    }
    // Blended batches are already in the list at this point. They hold many objects in world space
    // and have no position of their own to sort by, so the sort below starts behind them and
    // leaves them first.
    const size_t firstTransparent = frame.transparent.size();
    for (MeshRenderer* r : detail::Registered<MeshRenderer>()) {
        if (Batchable(*r)) {
            continue;
        }
        // Hidden until proven otherwise, so the early exits below for an empty mesh, missing
        // materials or culling all leave the right answer.
        r->SetVisible(false);
        const auto& mesh = r->GetMesh();
        if (!mesh || mesh->VertexCount() == 0 || r->SharedMaterials().empty()) {
            continue;
        }
        if (!Visible(r->GetGameObject(), r->WorldBounds())) {
            continue;
        }
        r->SetVisible(true);
        ++stats.meshRenderersDrawn;
        const Matrix4 model = r->GetTransform().LocalToWorldMatrix();
        const auto& subs = mesh->SubMeshes();
        for (size_t s = 0; s < subs.size(); ++s) {
            // Submeshes beyond the last material reuse that one: with 3 submeshes and 2 materials
            // the materials used are 0, 1 and 1. The empty list was ruled out above, so size() - 1
            // can't wrap around. An empty slot just skips its submesh.
            const auto& mat = r->SharedMaterials()[std::min(s, r->SharedMaterials().size() - 1)];
            if (!mat) {
                continue;
            }
            detail::MeshDraw d;
            d.mesh = mesh.get();
            d.indexStart = subs[s].indexStart;
            d.indexCount = subs[s].indexCount;
            d.model = model;
            d.color = mat->GetColor();
            d.texture = mat->GetTexture(Material::kMainTex).get();
            d.blend = BlendOf(*mat);
            d.lit = mat->Lit();
            (d.blend == detail::Blend::Opaque ? frame.opaque : frame.transparent).push_back(d);
        }
    }
    // Blended meshes back to front.
    const Vector3 eye = cameraPosition;
    std::sort(frame.transparent.begin() + static_cast<ptrdiff_t>(firstTransparent), frame.transparent.end(),
              [&](const detail::MeshDraw& a, const detail::MeshDraw& b) {
                  // Column 3 of a model matrix is its translation, so the distance is measured to
                  // the object's origin, not to its bounds. All submeshes of one renderer
                  // therefore tie.
                  return glm::length(Vector3(a.model[3]) - eye) > glm::length(Vector3(b.model[3]) - eye);
              });
}

// Draws each decal as one flat rectangle in the projector's own plane. The list keeps the order of
// calls, and Draw calls this before GatherEffects, so effects follow decals in it.
void RenderSystem::Impl::GatherDecals() {
    for (DecalProjector* d : detail::Registered<DecalProjector>()) {
        if (!Visible(d->GetGameObject(), d->WorldBounds())) {
            d->SetVisible(false);
            continue;
        }
        d->SetVisible(true);
        const Material* m = d->SharedMaterial().get();
        const Texture* tex = nullptr;
        Vector2 uvLo = detail::SoftCircleSprite().uvMin, uvHi = detail::SoftCircleSprite().uvMax;
        if (m != nullptr) {
            // The projector's own texture slot wins over the main one. If both are empty, or there
            // is no material, the atlas's soft circle is drawn, and its texture coordinates are
            // kept.
            tex = m->GetTexture(DecalProjector::kShadowTex).get();
            tex = tex != nullptr ? tex : m->GetTexture(Material::kMainTex).get();
        }
        if (tex != nullptr) {
            uvLo = {0.f, 0.f};
            uvHi = {1.f, 1.f};
        } else {
            tex = atlas.get();
        }
        const Transform& t = d->GetTransform();
        const Vector3 s = t.LossyScale();
        // Half the width, as up is half the height. With orthographicSize 2, aspectRatio 1.5 and a
        // scale of 1 they are 3 and 2 long, giving a rectangle of 6 by 4.
        const Vector3 right = t.Right() * (d->orthographicSize * d->aspectRatio * s.x);
        const Vector3 up = t.Up() * (d->orthographicSize * s.y);
        const Vector3 c = t.Position();
        const Color color = m != nullptr ? m->GetColor() : Color::Black().WithAlpha(0.5f);
        const Vector3 corners[4] = {c - right - up, c + right - up, c + right + up, c - right + up};
        // Rows of a picture run downwards, so the lower corners take the larger v. The same swap
        // appears wherever a quad is built here.
        const Vector2 uv[4] = {{uvLo.x, uvHi.y}, {uvHi.x, uvHi.y}, {uvHi.x, uvLo.y}, {uvLo.x, uvLo.y}};
        // Opaque materials are blended by alpha too: of the material's modes only Additive matters
        // for a decal. The final true asks for a polygon offset, since a decal lying in the plane
        // of a surface would otherwise flicker against its depth.
        Quad(frame.world, tex,
             m != nullptr
                 ? (BlendOf(*m) == detail::Blend::Additive ? detail::Blend::Additive : detail::Blend::Alpha)
                 : detail::Blend::Alpha,
             true, corners, uv, detail::PackColor(color), true);
    }
}

// Builds a strip that turns to face the camera, with two vertices per point and a quad between
// neighbours. Width and colour run from start to end by the point's number, not by length: three
// points get t = 0, 0.5 and 1 however far apart they lie.
void RenderSystem::Impl::Ribbon(const Renderer& r, const std::vector<Vector3>& pts, float startWidth,
                                float endWidth, const Color& startColor, const Color& endColor, bool loop) {
    const size_t n = pts.size();
    if (n < 2) {
        return;
    }
    const Material* m = r.SharedMaterial().get();
    const Texture* tex = m != nullptr ? m->GetTexture(Material::kMainTex).get() : nullptr;
    const Color tint = m != nullptr ? m->GetColor() : Color::White();
    const detail::Blend blend =
        m != nullptr && m->Mode() == RenderMode::Additive ? detail::Blend::Additive : detail::Blend::Alpha;
    const Vector2 white = (detail::PlainSprite().uvMin + detail::PlainSprite().uvMax) * 0.5f;
    // A loop visits its first point again at the end, which adds the closing quad. With 4 points
    // the count is 5, and the last step uses point 0 with neighbours 3 and 1, the same as the
    // first step, so both ends point the same way.
    const size_t count = loop ? n + 1 : n;
    uint32_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const Vector3& p = pts[i % n];
        const Vector3& before = pts[i == 0 ? (loop ? n - 1 : 0) : (i - 1) % n];
        const Vector3& after = pts[i + 1 < count ? (i + 1) % n : (loop ? 1 % n : n - 1)];
        const Vector3 along = after - before;
        // An orthographic camera looks along one direction everywhere, so the direction to the eye
        // is the same for all points. In perspective it differs from point to point.
        const Vector3 toEye = cameraOrthographic ? -cameraForward : cameraPosition - p;
        Vector3 side = math::Normalized(glm::cross(along, toEye));
        const float t = static_cast<float>(i) / static_cast<float>(count - 1);
        side *= math::LerpUnclamped(startWidth, endWidth, t) * 0.5f;
        const uint32_t rgba = detail::PackColor(Tint(LerpColor(startColor, endColor, t), tint));
        const Vector2 uvA = tex != nullptr ? Vector2(t, 0.f) : white;
        // The texture runs once along the whole ribbon, with v across it. Without a texture both
        // edges take the centre of the atlas's plain sprite, which keeps filtering away from its
        // neighbours.
        const Vector2 uvB = tex != nullptr ? Vector2(t, 1.f) : white;
        const uint32_t a = Vertex(p - side, uvA, rgba);
        Vertex(p + side, uvB, rgba);
        // The first point only lays down its two vertices. From the second on, a quad joins them
        // to the previous pair, which works because the pair's second vertex directly follows its
        // first.
        if (i > 0) {
            for (uint32_t k : {previous, previous + 1, a + 1, previous, a + 1, a}) {
                frame.indices.push_back(k);
            }
            Run(frame.world, tex != nullptr ? tex : atlas.get(), blend, true, false, 6);
        }
        previous = a;
    }
}

// Draws each live particle as a square facing the camera, spanned by the camera's right and up
// vectors that GatherCamera copied. A material without a texture, or no material, gives the
// atlas's soft circle. Particles of one system share texture and blend, so Run joins their quads
// into one draw.
void RenderSystem::Impl::Particles(ParticleSystem& ps) {
    const Material* m = ps.SharedMaterial().get();
    const Texture* tex = m != nullptr ? m->GetTexture(Material::kMainTex).get() : nullptr;
    const Color tint = m != nullptr ? m->GetColor() : Color::White();
    Vector2 uvLo = detail::SoftCircleSprite().uvMin, uvHi = detail::SoftCircleSprite().uvMax;
    if (tex != nullptr) {
        uvLo = {0.f, 0.f};
        uvHi = {1.f, 1.f};
    }
    const detail::Blend blend =
        m != nullptr && m->Mode() == RenderMode::Additive ? detail::Blend::Additive : detail::Blend::Alpha;
    const Vector2 uv[4] = {{uvLo.x, uvHi.y}, {uvHi.x, uvHi.y}, {uvHi.x, uvLo.y}, {uvLo.x, uvLo.y}};
    const Texture* drawTex = tex != nullptr ? tex : atlas.get();
    for (const Particle& p : ps.LiveParticles()) {
        const float half = ps.CurrentSize(p) * 0.5f;
        // Particles that have shrunk to nothing are left out, and out of the count as well.
        if (half <= 0.f) {
            continue;
        }
        const Vector3 c = ps.WorldPosition(p);
        const Vector3 r = cameraRight * half, u = cameraUp * half;
        const Vector3 corners[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
        Quad(frame.world, drawTex, blend, true, corners, uv,
             detail::PackColor(Tint(ps.CurrentColor(p), tint)));
        ++stats.particlesDrawn;
    }
}

// Lays the text out in the font's units and carries each glyph through the object's matrix, so it
// turns and scales with the object. Effect copies are emitted before the text itself and so lie
// beneath it in the list.
void RenderSystem::Impl::WorldTextDraw(Text& text) {
    if (!font.IsLoaded() || text.text.empty() || text.color.a <= 0.f) {
        return;
    }
    glyphs.clear();
    const float height = font.Layout(text.text, text.fontSize, static_cast<int>(text.alignment), 0.f, glyphs);
    const Matrix4 model = text.GetTransform().LocalToWorldMatrix();
    const float lift = height * 0.5f; // the block is centred on the object
    // The glyphs once, moved by `offset` (in the font's layout units) in the text's plane.
    const auto glyphsAt = [&](Vector2 offset, uint32_t rgba) {
        for (const GlyphQuad& g : glyphs) {
            const auto at = [&](float x, float y) {
                return Vector3(model * Vector4((x + offset.x) * kWorldTextScale,
                                               (y + offset.y + lift) * kWorldTextScale, 0.f, 1.f));
            };
            const Vector3 corners[4] = {at(g.min.x, g.min.y), at(g.max.x, g.min.y), at(g.max.x, g.max.y),
                                        at(g.min.x, g.max.y)};
            const Vector2 uv[4] = {{g.uvMin.x, g.uvMax.y},
                                   {g.uvMax.x, g.uvMax.y},
                                   {g.uvMax.x, g.uvMin.y},
                                   {g.uvMin.x, g.uvMin.y}};
            Quad(frame.world, atlas.get(), detail::Blend::Alpha, true, corners, uv, rgba);
        }
    };
    // Outline and shadow as on the UI, the distance in the font's units.
    const Color e = text.effectColor.WithAlpha(text.effectColor.a * text.color.a);
    if (text.effect != TextEffect::None && e.a > 0.f) {
        const Vector2 d = text.effectDistance;
        const Vector2 outline[8] = {{d.x, d.y}, {-d.x, d.y}, {d.x, -d.y}, {-d.x, -d.y},
                                    {d.x, 0.f}, {-d.x, 0.f}, {0.f, d.y},  {0.f, -d.y}};
        const int copies = text.effect == TextEffect::Outline ? 8 : 1;
        for (int k = 0; k < copies; ++k) {
            glyphsAt(copies == 1 ? d : outline[k], detail::PackColor(e));
        }
    }
    glyphsAt(Vector2(0.f), detail::PackColor(text.color));
    ++stats.textsDrawn;
}

// The sprite's own texture is drawn whole. Without one, the name is looked up in the atlas, where
// an unknown name comes out plain. The size is in the object's local units and centred on it, so
// the transform's scale applies on top.
void RenderSystem::Impl::WorldSpriteDraw(const SpriteRenderer& r) {
    const Texture* tex = r.sprite.texture.get();
    Vector2 uvLo(0.f), uvHi(1.f);
    if (tex == nullptr) {
        const detail::SpriteInfo& s = Sprite(r.sprite.name);
        uvLo = s.uvMin;
        uvHi = s.uvMax;
        tex = atlas.get();
    }
    const Matrix4 model = r.GetTransform().LocalToWorldMatrix();
    const Vector2 h = r.size * 0.5f;
    const auto at = [&](float x, float y) { return Vector3(model * Vector4(x, y, 0.f, 1.f)); };
    const Vector3 corners[4] = {at(-h.x, -h.y), at(h.x, -h.y), at(h.x, h.y), at(-h.x, h.y)};
    const Vector2 uv[4] = {{uvLo.x, uvHi.y}, {uvHi.x, uvHi.y}, {uvHi.x, uvLo.y}, {uvLo.x, uvLo.y}};
    Quad(frame.world, tex, detail::Blend::Alpha, true, corners, uv, detail::PackColor(r.color));
}

// Works in two steps: it gathers trails, lines, particles, sprites and texts into one list, then
// sorts that and draws in order. Blended shapes of different kinds can overlap, so drawing kind by
// kind would give the wrong order.
void RenderSystem::Impl::GatherEffects() {
    items.clear();
    const auto distance = [&](const Vector3& p) { return glm::length(p - cameraPosition); };
    const auto add = [&](Renderer& r, WorldItem::Kind kind) {
        // Sets the renderer's visible flag in either case, but lists it only when visible.
        // Distance is measured to the centre of the bounds, so a long line sorts by its middle.
        const Bounds b = r.WorldBounds();
        const bool visible = Visible(r.GetGameObject(), b);
        r.SetVisible(visible);
        if (visible) {
            items.push_back({RenderSettings::SortingLayerIndex(r.SortingLayerName()), r.SortingOrder(),
                             distance(b.center), kind, &r});
        }
    };
    for (TrailRenderer* t : detail::Registered<TrailRenderer>()) {
        // One stored point is enough here, because the object's present position may serve as the
        // second below. A line has no such extra point and needs two.
        if (t->PositionCount() > 0) {
            add(*t, WorldItem::Trail);
        }
    }
    for (LineRenderer* l : detail::Registered<LineRenderer>()) {
        if (l->PositionCount() > 1) {
            add(*l, WorldItem::Line);
        }
    }
    for (ParticleSystem* p : detail::Registered<ParticleSystem>()) {
        if (p->ParticleCount() > 0) {
            add(*p, WorldItem::Particles);
        }
    }
    for (SpriteRenderer* r : detail::Registered<SpriteRenderer>()) {
        if (r->color.a > 0.f) {
            add(*r, WorldItem::WorldSprite);
        }
    }
    // Texts bring no sorting layer of their own here, so they join "Default" at order 0 and mix
    // with the effects there by distance. They are tested by layer only, not against the frustum.
    for (Text* t : worldTexts) {
        const Vector3 p = t->GetTransform().Position();
        if ((cullingMask & (1u << static_cast<uint32_t>(t->GetGameObject().Layer()))) != 0) {
            items.push_back(
                {RenderSettings::SortingLayerIndex("Default"), 0, distance(p), WorldItem::WorldText, t});
        }
    }
    // Layer, order in layer, then the farthest first.
    std::sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
        if (a.layer != b.layer) {
            return a.layer < b.layer;
        }
        if (a.order != b.order) {
            return a.order < b.order;
        }
        // Distance decides only between equals in layer and order: an item of order 1 is drawn
        // after one of order 0 even if it lies farther away.
        return a.distance > b.distance;
    });
    for (const WorldItem& item : items) {
        switch (item.kind) {
        case WorldItem::Trail: {
            auto& t = *static_cast<TrailRenderer*>(item.object);
            points.clear();
            for (int i = 0; i < t.PositionCount(); ++i) {
                points.push_back(t.GetPosition(i));
            }
            const Vector3 head = t.GetTransform().Position();
            // Joins the trail to its object, whose position may be ahead of the last stored point.
            // The head is left out when it coincides with that point, as a segment without length
            // has no direction. back() is allowed, since only trails with a point were listed.
            if (t.emitting && glm::length(head - points.back()) > 1e-5f) {
                points.push_back(head);
            }
            // The points run oldest first; the ribbon's start is at the object.
            std::reverse(points.begin(), points.end());
            Ribbon(t, points, t.startWidth, t.endWidth, t.startColor, t.endColor, false);
            break;
        }
        case WorldItem::Line: {
            auto& l = *static_cast<LineRenderer*>(item.object);
            l.WorldPositions(points);
            Ribbon(l, points, l.startWidth, l.endWidth, l.startColor, l.endColor, l.loop);
            break;
        }
        case WorldItem::Particles:
            Particles(*static_cast<ParticleSystem*>(item.object));
            break;
        case WorldItem::WorldText:
            WorldTextDraw(*static_cast<Text*>(item.object));
            break;
        case WorldItem::WorldSprite:
            WorldSpriteDraw(*static_cast<SpriteRenderer*>(item.object));
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] UI
// ---------------------------------------------------------------------------------------------

namespace {

enum class UiKind : uint8_t { Other, Canvas, Text, Image, CanvasGroup, Button };

// What a component is to the UI pass. dynamic_cast compares type names as strings, and the walks
// below ask it of every component of a drawn canvas each frame; the answer is kept per dynamic type.
UiKind KindOf(const Component& c) {
    // Open addressing on the type's address; 512 slots stay sparse for any real set of types.
    struct Slot {
        const std::type_info* type = nullptr;
        UiKind kind = UiKind::Other;
    };
    // The type's address is shifted by 4 because alignment leaves its low bits nearly constant.
    // Colliding types move on to the next slot, and an empty slot ends the search. The table is
    // written without a lock, so the walks that use it must stay on one thread.
    constexpr size_t kSlots = 512;
    static Slot slots[kSlots];
    const std::type_info* type = &typeid(c);
    size_t i = (reinterpret_cast<uintptr_t>(type) >> 4) % kSlots;
    for (size_t probes = 0; probes < kSlots; ++probes, i = (i + 1) % kSlots) {
        if (slots[i].type == type) {
            return slots[i].kind;
        }
        if (slots[i].type == nullptr) {
            break;
        }
    }
    // The first cast that succeeds decides, so a class derived from one of these counts as its
    // base kind. A type that matches none is remembered as Other, which spares it the five casts
    // next time.
    UiKind kind = UiKind::Other;
    if (dynamic_cast<const Canvas*>(&c) != nullptr) {
        kind = UiKind::Canvas;
    } else if (dynamic_cast<const Text*>(&c) != nullptr) {
        kind = UiKind::Text;
    } else if (dynamic_cast<const Image*>(&c) != nullptr) {
        kind = UiKind::Image;
    } else if (dynamic_cast<const CanvasGroup*>(&c) != nullptr) {
        kind = UiKind::CanvasGroup;
    } else if (dynamic_cast<const Button*>(&c) != nullptr) {
        kind = UiKind::Button;
    }
    // The probing above stopped either at an empty slot or, after a full round, at an occupied
    // one. Only the empty slot is written, so no remembered type is lost.
    if (slots[i].type == nullptr) { // a full table (never in practice) just stops remembering
        slots[i] = {type, kind};
    }
    return kind;
}

// The first live component of each UI kind on an object, as GetComponent would find them.
struct UiParts {
    const CanvasGroup* group = nullptr;
    const Image* image = nullptr;
    const Text* text = nullptr;
    const Button* button = nullptr;
};

// Keeps the first component and ignores later ones of the kind. The static_cast is sound only
// because KindOf has already confirmed the type; don't call this without that check.
template <class T> void Keep(const T*& slot, const Component& c) {
    if (slot == nullptr) {
        slot = static_cast<const T*>(&c);
    }
}

// Finds all UI parts in one walk over the components rather than one search per kind. Disabled
// components are returned too, so callers must ask Enabled() themselves.
UiParts PartsOf(const GameObject& go) {
    UiParts parts;
    for (const auto& c : go.Components()) {
        if (c->IsDestroyed()) {
            continue;
        }
        switch (KindOf(*c)) {
        case UiKind::CanvasGroup:
            Keep(parts.group, *c);
            break;
        case UiKind::Image:
            Keep(parts.image, *c);
            break;
        case UiKind::Text:
            Keep(parts.text, *c);
            break;
        case UiKind::Button:
            Keep(parts.button, *c);
            break;
        case UiKind::Canvas:
        case UiKind::Other:
            break;
        }
    }
    return parts;
}

// A point `t` radians along a radial fill from its origin, as an angle clockwise from the top.
float StartAngle(FillOrigin origin) {
    const float pi = std::numbers::pi_v<float>;
    switch (origin) {
    case FillOrigin::Right:
        return 0.5f * pi;
    case FillOrigin::Bottom:
        return pi;
    case FillOrigin::Left:
        return 1.5f * pi;
    case FillOrigin::Default:
    case FillOrigin::Top:
        break;
    }
    return 0.f;
}

// fmod keeps the sign of its argument, so negative angles are lifted by a full turn: minus a
// quarter turn becomes three quarters.
float Wrap2Pi(float a) {
    const float full = 2.f * std::numbers::pi_v<float>;
    a = std::fmod(a, full);
    return a < 0.f ? a + full : a;
}

} // namespace

// Lists the root canvases in drawing order, lowest sortingOrder first. Equal orders fall back to
// the position in the walk, which gives std::sort the steady result it doesn't promise by itself.
void RenderSystem::Impl::CollectCanvases() {
    canvases.clear();
    for (Canvas* c : ui::EnabledCanvases()) {
        if (ui::IsRootCanvas(*c)) { // nested canvases are drawn by their root's pass
            canvases.push_back({c->sortingOrder, canvases.size(), c});
        }
    }
    // std::sort, not stable_sort: the latter takes a heap buffer every frame.
    std::sort(canvases.begin(), canvases.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });
}

// Texts below a canvas are drawn by UiTree; only the others belong to the world. Taking both here
// would draw canvas texts twice.
void RenderSystem::Impl::CollectWorldTexts() {
    worldTexts.clear();
    for (Text* t : ui::EnabledTexts()) {
        if (!ui::IsUnderCanvas(t->GetGameObject())) {
            worldTexts.push_back(t);
        }
    }
}

// Always gives something to draw. An unknown name is logged the first time only, because this runs
// for every image in every frame; the names already reported are kept in unknownSprites.
const detail::SpriteInfo& RenderSystem::Impl::Sprite(const std::string& name) {
    if (const detail::SpriteInfo* s = detail::FindSprite(name)) {
        return *s;
    }
    if (std::find(unknownSprites.begin(), unknownSprites.end(), name) == unknownSprites.end()) {
        unknownSprites.push_back(name);
        Log::Warning("[Render] unknown sprite \"" + name + "\": drawn plain");
    }
    return detail::PlainSprite();
}

// Takes its corners in the frame's local space and moves them to the screen with ToScreen, so
// turned or scaled elements need no special care. A null texture means the atlas, as the glyphs
// use it.
void RenderSystem::Impl::UiQuad(const UiFrame& f, Vector2 lo, Vector2 hi, Vector2 uvLo, Vector2 uvHi,
                                uint32_t rgba, const Texture* texture) {
    const auto at = [&](float x, float y) { return Vector3(f.ToScreen({x, y}), 0.f); };
    const Vector3 corners[4] = {at(lo.x, lo.y), at(hi.x, lo.y), at(hi.x, hi.y), at(lo.x, hi.y)};
    // uvLo is the top left of the picture, uvHi its bottom right (atlas rows run down).
    const Vector2 uv[4] = {{uvLo.x, uvHi.y}, {uvHi.x, uvHi.y}, {uvHi.x, uvLo.y}, {uvLo.x, uvLo.y}};
    Quad(frame.ui, texture != nullptr ? texture : atlas.get(), detail::Blend::Alpha, false, corners, uv,
         rgba);
}

// Draws one image in stages: skip what can't be seen, choose texture and coordinates, fit the
// picture's shape, then hand over to UiRadial or clip and slice. The early return also ensures a
// width and height above zero, by which later steps divide.
void RenderSystem::Impl::UiImage(const Image& image, const UiFrame& f, float alpha, const Color& tint) {
    const Color c = Tint(image.color, tint).WithAlpha(image.color.a * tint.a * alpha);
    const float fill = math::Clamp01(image.fillAmount);
    if (c.a <= 0.f || fill <= 0.f || f.rect.width <= 0.f || f.rect.height <= 0.f) {
        return;
    }
    ++stats.uiElementsDrawn;
    const uint32_t rgba = detail::PackColor(c);
    // A loaded picture is drawn whole from its own texture; named ones come from the atlas.
    const Texture* texture = image.sprite.texture.get();
    detail::SpriteInfo s{"", {0.f, 0.f}, {1.f, 1.f}, 0.f};
    float aspect = 1.f;
    if (texture != nullptr) {
        aspect = static_cast<float>(texture->Width()) / static_cast<float>(std::max(1, texture->Height()));
    } else {
        s = Sprite(image.sprite.name);
        texture = atlas.get();
    }
    // Comes before the aspect test below, which reads the border: a sprite that has a border but
    // isn't drawn sliced may still keep its shape. Sliced ones with a border stretch to the whole
    // rectangle.
    if (image.type != ImageType::Sliced) {
        s.border = 0.f;
    }
    Rect r = f.rect;
    if (image.preserveAspect && s.border <= 0.f && aspect > 0.f) {
        // The largest rectangle of the picture's shape inside this one, centred.
        const Vector2 centre = r.Center();
        // A square picture in a rectangle of 200 by 100 gets w = min(200, 100 * 1) = 100 and h =
        // 100, centred with 50 free on each side.
        const float w = std::min(r.width, r.height * aspect), h = w / aspect;
        r = {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
    }

    if (image.fillMethod == FillMethod::Radial360 && fill < 1.f) {
        UiRadial(image, f, r, s, texture, fill, rgba);
        return;
    }

    // Linear fills keep the portion nearest their origin.
    float cx0 = r.x, cx1 = r.x + r.width, cy0 = r.y, cy1 = r.y + r.height;
    if (fill < 1.f) {
        if (image.fillMethod == FillMethod::Horizontal) {
            if (image.fillOrigin == FillOrigin::Right) {
                cx0 = cx1 - r.width * fill;
            } else {
                cx1 = cx0 + r.width * fill;
            }
        } else if (image.fillOrigin == FillOrigin::Top) {
            cy0 = cy1 - r.height * fill;
        } else {
            cy1 = cy0 + r.height * fill;
        }
    }
    // A sliced sprite keeps its corners at the border size (scaled down when the rectangle is
    // smaller than two corners).
    const float atlasSize = static_cast<float>(detail::kAtlasSize);
    // At 100 wide with a border of 10, the columns lie at 0, 10, 90 and 100. At 12 wide the border
    // shrinks to 6 and the columns are 0, 6, 6 and 12; the empty middle one is skipped below.
    float bx = 0.f, by = 0.f;
    if (s.border > 0.f) {
        bx = std::min(s.border, r.width * 0.5f);
        by = std::min(s.border, r.height * 0.5f);
    }
    const float xs[4] = {r.x, r.x + bx, r.x + r.width - bx, r.x + r.width};
    const float ys[4] = {r.y, r.y + by, r.y + r.height - by, r.y + r.height};
    // The border in texture coordinates stays whole even when the drawn border shrinks, so small
    // rectangles show complete corners, only smaller.
    const float bu = s.border / atlasSize;
    const float us[4] = {s.uvMin.x, s.uvMin.x + bu, s.uvMax.x - bu, s.uvMax.x};
    const float vs[4] = {s.uvMax.y, s.uvMax.y - bu, s.uvMin.y + bu, s.uvMin.y}; // bottom to top
    const int cells = s.border > 0.f ? 3 : 1;
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            // Unsliced, the single cell runs from the first line to the last, 0 to 3. Sliced, each
            // cell lies between neighbouring lines, which makes nine.
            const int i0 = cells == 1 ? 0 : i, i1 = cells == 1 ? 3 : i + 1;
            const int j0 = cells == 1 ? 0 : j, j1 = cells == 1 ? 3 : j + 1;
            Vector2 lo(xs[i0], ys[j0]), hi(xs[i1], ys[j1]);
            if (hi.x - lo.x <= 0.f || hi.y - lo.y <= 0.f) {
                continue;
            }
            // Texture coordinates at the left, right, bottom and top of the cell.
            float u0 = us[i0], u1 = us[i1], v0 = vs[j0], v1 = vs[j1];
            if (lo.x >= cx1 || hi.x <= cx0 || lo.y >= cy1 || hi.y <= cy0) {
                continue;
            }
            // Clip to the fill, moving the texture coordinates in proportion.
            const float w = hi.x - lo.x, h = hi.y - lo.y;
            // Only the texture coordinates move here; lo and hi stay whole until all four sides
            // are done, as each ratio needs the uncut cell. With a border of 10, a width of 100
            // and a fill of 0.25 from the left, the middle cell 10 to 90 is cut at 25 and shows
            // 15/80 of its texture.
            if (lo.x < cx0) {
                u0 += (u1 - u0) * (cx0 - lo.x) / w;
            }
            if (hi.x > cx1) {
                // Starts again from us[i0], because u0 may already have been moved by the left
                // cut.
                u1 = us[i0] + (us[i1] - us[i0]) * (cx1 - lo.x) / w;
            }
            if (lo.y < cy0) {
                v0 += (v1 - v0) * (cy0 - lo.y) / h;
            }
            if (hi.y > cy1) {
                v1 = vs[j0] + (vs[j1] - vs[j0]) * (cy1 - lo.y) / h;
            }
            lo = glm::max(lo, Vector2(cx0, cy0));
            hi = glm::min(hi, Vector2(cx1, cy1));
            // v1 belongs to the top edge and v0 to the bottom, while UiQuad wants the top left
            // first, hence the crossed pairs.
            UiQuad(f, lo, hi, {u0, v1}, {u1, v0}, rgba, texture);
        }
    }
}

void RenderSystem::Impl::UiRadial(const Image& image, const UiFrame& f, const Rect& r,
                                  const detail::SpriteInfo& s, const Texture* texture, float fill,
                                  uint32_t rgba) {
    // A fan from the centre, through the rectangle's corners, from the origin in the fill's turn.
    const float pi = std::numbers::pi_v<float>;
    const Vector2 centre = r.Center();
    const Vector2 half(r.width * 0.5f, r.height * 0.5f);
    const float start = StartAngle(image.fillOrigin);
    const float turn = image.fillClockwise ? 1.f : -1.f;
    // The point of the rectangle's edge at a turn of t from the origin.
    const auto edge = [&](float t) {
        const float a = start + turn * t; // clockwise from the top
        const Vector2 d(std::sin(a), std::cos(a));
        // How far to go along the direction to reach a vertical side, and next a horizontal one;
        // the nearer is the edge. Directions almost parallel to a side get a huge distance, which
        // avoids a division by zero and lets the other side win.
        const float tx = std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e30f;
        const float ty = std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e30f;
        return centre + d * std::min(tx, ty);
    };
    const auto uvAt = [&](const Vector2& p) {
        const float u = (p.x - r.x) / r.width, v = (p.y - r.y) / r.height;
        return Vector2(s.uvMin.x + (s.uvMax.x - s.uvMin.x) * u, s.uvMax.y + (s.uvMin.y - s.uvMax.y) * v);
    };
    // The corners, as turns from the origin, in the order the fill reaches them.
    const float corner = std::atan2(half.x, half.y);
    float stops[4] = {corner, pi - corner, pi + corner, 2.f * pi - corner};
    for (float& a : stops) {
        // Turns each corner's angle into the distance from the origin in the direction of the
        // fill. Another origin or an anticlockwise fill changes which corner comes first, so they
        // are sorted afterwards.
        a = Wrap2Pi(turn * (a - start));
    }
    std::sort(std::begin(stops), std::end(stops));
    const float end = fill * 2.f * pi;
    const uint32_t centreIndex = Vertex(Vector3(f.ToScreen(centre), 0.f), uvAt(centre), rgba);
    Vector2 p = edge(0.f);
    uint32_t previous = Vertex(Vector3(f.ToScreen(p), 0.f), uvAt(p), rgba);
    float t = 0.f;
    // Each pass adds one triangle up to the next corner or the end of the fill, and the fifth
    // covers what lies beyond the last corner. A square filled to 0.5 from the top ends at half a
    // turn: the triangles reach 1/8, 3/8 and then 1/2, and the loop stops.
    for (int k = 0; k <= 4 && t < end; ++k) {
        t = k < 4 ? std::min(stops[k], end) : end;
        if (k < 4 && stops[k] <= 0.f) {
            continue; // the origin itself is a corner
        }
        p = edge(t);
        const uint32_t next = Vertex(Vector3(f.ToScreen(p), 0.f), uvAt(p), rgba);
        for (uint32_t i : {centreIndex, previous, next}) {
            frame.indices.push_back(i);
        }
        Run(frame.ui, texture, detail::Blend::Alpha, false, false, 3);
        previous = next;
    }
}

float RenderSystem::Impl::FitSize(const Text& text, const Rect& r) {
    // Repairs the limits before use: the lower one is at least 1 and no higher than the upper one.
    // A minimum of 20 with a maximum of 12 tries just size 12.
    const float lo = std::max(1.f, std::min(text.resizeTextMinSize, text.resizeTextMaxSize));
    const float hi = std::max(lo, text.resizeTextMaxSize);
    // The result is stored on the text with everything it was computed from, so the layout trials
    // run again only when the string, the rectangle or the limits change. Anything new that
    // affects the fit must be added to this comparison and to the stores below.
    if (text.fittedFor == text.text && text.fittedWidth == r.width && text.fittedHeight == r.height &&
        text.fittedMin == lo && text.fittedMax == hi) {
        return text.fittedSize;
    }
    const auto fits = [&](float size) {
        fitGlyphs.clear();
        const float height = font.Layout(text.text, size, 0, r.width, fitGlyphs);
        if (height > r.height + 0.01f) {
            return false;
        }
        for (const GlyphQuad& g : fitGlyphs) {
            if (g.max.x > r.width + 0.01f) { // a word longer than the line
                return false;
            }
        }
        return true;
    };
    // Stands when even the smallest size doesn't fit; the text then overflows its rectangle.
    float size = lo;
    if (fits(hi)) {
        size = hi;
    } else if (fits(lo)) {
        float a = lo, b = hi; // a fits, b does not
        // Halves the gap between a size that fits and one that doesn't until it is at most 0.25.
        // From 10 to 40 that takes 7 steps, as 30 / 128 is about 0.23; the cap of 12 bounds the
        // work for very wide ranges. The lower end is returned, as it was seen to fit or is the
        // tested minimum.
        for (int i = 0; i < 12 && b - a > 0.25f; ++i) {
            const float m = 0.5f * (a + b);
            (fits(m) ? a : b) = m;
        }
        size = a;
    }
    text.fittedFor = text.text;
    text.fittedWidth = r.width;
    text.fittedHeight = r.height;
    text.fittedMin = lo;
    text.fittedMax = hi;
    text.fittedSize = size;
    return size;
}

void RenderSystem::Impl::UiText(const Text& text, const UiFrame& f, float alpha) {
    const Color c = text.color.WithAlpha(text.color.a * alpha);
    if (!font.IsLoaded() || text.text.empty() || c.a <= 0.f) {
        return;
    }
    ++stats.textsDrawn;
    glyphs.clear();
    const Rect& r = f.rect;
    const float size = text.resizeTextForBestFit ? FitSize(text, r) : text.fontSize;
    const float height = font.Layout(text.text, size, static_cast<int>(text.alignment), r.width, glyphs);
    // Glyphs hang down from the top of the block, so this finds the block's upper edge, centred at
    // first. In a rectangle 100 high with 40 of text it is (100 + 40) / 2 = 70 above the bottom,
    // and the text fills 30 to 70. Top alignment gives 100, bottom 40.
    float top = r.y + (r.height + height) * 0.5f;
    if (text.verticalAlignment == TextVerticalAlignment::Top) {
        top = r.y + r.height;
    } else if (text.verticalAlignment == TextVerticalAlignment::Bottom) {
        top = r.y + height;
    }
    const Vector2 origin(r.x, top);
    if (text.effect != TextEffect::None) {
        const Color e = text.effectColor.WithAlpha(text.effectColor.a * alpha);
        const uint32_t erga = detail::PackColor(e);
        const Vector2 d = text.effectDistance;
        // An outline is the glyphs eight times around (four diagonal copies leave gaps at the
        // sides of thin strokes); a shadow is one copy.
        const Vector2 outline[8] = {{d.x, d.y}, {-d.x, d.y}, {d.x, -d.y}, {-d.x, -d.y},
                                    {d.x, 0.f}, {-d.x, 0.f}, {0.f, d.y},  {0.f, -d.y}};
        const int copies = text.effect == TextEffect::Outline ? 8 : 1;
        // Unlike the glyphs below, the copies carry the effect's own alpha times that of the
        // groups, not the text's. They go out first, so the text covers them.
        if (e.a > 0.f) {
            for (int k = 0; k < copies; ++k) {
                const Vector2 at = origin + (copies == 1 ? d : outline[k]);
                for (const GlyphQuad& g : glyphs) {
                    UiQuad(f, at + g.min, at + g.max, g.uvMin, g.uvMax, erga, nullptr);
                }
            }
        }
    }
    const uint32_t rgba = detail::PackColor(c);
    for (const GlyphQuad& g : glyphs) {
        UiQuad(f, origin + g.min, origin + g.max, g.uvMin, g.uvMax, rgba, nullptr);
    }
}

// An entry in explicitTints wins, so an image can be tinted by a button on another object.
// Otherwise only an enabled button on the same object counts, and only if it doesn't name another
// image as its target. White means no tint.
Color RenderSystem::Impl::TintFor(const Image& image, const UiParts& parts, bool interactable) const {
    for (const auto& [target, tint] : explicitTints) {
        if (target == &image) {
            return tint;
        }
    }
    const Button* b = parts.button;
    if (b == nullptr || !b->Enabled() || (b->targetGraphic != nullptr && b->targetGraphic != &image)) {
        return Color::White();
    }
    // A button looks disabled by its own switch or by that of an enclosing group, which UiTree
    // passes down, and disabled wins over pressed.
    const bool disabled = !b->interactable || !interactable;
    return b->TintOf(disabled ? ButtonState::Disabled
                              : (b->IsPressed() ? ButtonState::Pressed : ButtonState::Normal));
}

// Draws an object and then its children, so children lie above parents and later siblings above
// earlier ones. Alpha and interactable pass down by value, so a group affects its own subtree
// alone.
void RenderSystem::Impl::UiTree(GameObject& go, const UiFrame& f, float alpha, bool interactable) {
    const UiParts parts = PartsOf(go);
    if (parts.group != nullptr && parts.group->Enabled()) {
        // Nested groups multiply: 0.5 inside 0.5 draws at 0.25. Once the product is 0 the whole
        // subtree is skipped, as no child can raise it again.
        alpha *= math::Clamp01(parts.group->alpha);
        interactable = interactable && parts.group->interactable; // as Button::CurrentState
    }
    if (alpha <= 0.f) {
        return;
    }
    if (parts.image != nullptr && parts.image->Enabled()) {
        UiImage(*parts.image, f, alpha, TintFor(*parts.image, parts, interactable));
    }
    if (parts.text != nullptr && parts.text->Enabled()) {
        UiText(*parts.text, f, alpha);
    }
    for (Transform* child : go.GetTransform().Children()) {
        GameObject& c = child->GetGameObject();
        if (c.ActiveSelf() && !c.IsDestroyed()) {
            UiTree(c, RectTransformUtility::ChildFrame(f, c), alpha, interactable);
        }
    }
}

// Follows the same order as UiTree and keeps the last hit, which is the one drawn on top. A group
// that doesn't block raycasts takes its whole subtree out. Images alone can be hit; alpha plays no
// part here.
GameObject* RenderSystem::Impl::RaycastTree(GameObject& go, const UiFrame& f, const Vector2& point) {
    const UiParts parts = PartsOf(go);
    if (parts.group != nullptr && parts.group->Enabled() && !parts.group->blocksRaycasts) {
        return nullptr;
    }
    GameObject* hit = nullptr;
    if (const Image* image = parts.image; image != nullptr && image->Enabled() && image->raycastTarget) {
        // A frame scaled to nothing can't be inverted, and there is nothing to hit on it either.
        // Otherwise the point is brought back into the frame's space, so turned and scaled images
        // are tested against their plain rectangle.
        if (std::fabs(glm::determinant(f.toScreen)) > 1e-12f) {
            const glm::vec3 local = glm::inverse(f.toScreen) * glm::vec3(point, 1.f);
            if (f.rect.Contains({local.x, local.y})) {
                hit = &go;
            }
        }
    }
    for (Transform* child : go.GetTransform().Children()) {
        GameObject& c = child->GetGameObject();
        if (c.ActiveSelf() && !c.IsDestroyed()) {
            if (GameObject* h = RaycastTree(c, RectTransformUtility::ChildFrame(f, c), point)) {
                hit = h; // later siblings draw on top
            }
        }
    }
    return hit;
}

// Brings layouts and the canvas order up to date by itself, so it doesn't depend on a Draw having
// run since the last change. Canvases go from back to front and the last hit wins; null means
// nothing was hit.
GameObject* RenderSystem::RaycastUI(const Vector2& screenPoint) {
    RectTransformUtility::ApplyLayouts();
    _impl->CollectCanvases();
    GameObject* hit = nullptr;
    for (const auto& entry : _impl->canvases) {
        Canvas& canvas = *entry.canvas;
        if (GameObject* h = _impl->RaycastTree(canvas.GetGameObject(),
                                               RectTransformUtility::CanvasFrame(canvas), screenPoint)) {
            hit = h;
        }
    }
    return hit;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Frame, screenshot
// ---------------------------------------------------------------------------------------------

int RenderSystem::Draw() {
    Impl& s = *_impl;
    s.EnsureAtlas();
    // Reset before RefreshBatches, since Merge already counts into it.
    s.stats = RenderStats{};
    // Must come before GatherMeshes, which reads the batches' bounds, meshes and members without
    // checking them again.
    s.RefreshBatches();
    s.frame.Clear();
    s.frame.width = Camera::ScreenWidth();
    s.frame.height = Camera::ScreenHeight();
    // The UI is laid out in pixels with the origin at the bottom left and y upwards, so a vertex
    // at (0, 0) lands in the lower left corner.
    s.frame.uiProjection = glm::orthoLH_NO(0.f, static_cast<float>(s.frame.width), 0.f,
                                           static_cast<float>(s.frame.height), -1.f, 1.f);
    // Layouts are applied before any canvas frame is read, because the rectangles that UiTree
    // passes down come from them.
    RectTransformUtility::ApplyLayouts();
    s.CollectCanvases();
    Camera* camera = Camera::Main();
    s.GatherCamera(camera);
    if (camera != nullptr) {
        s.CollectWorldTexts();
        s.GatherMeshes();
        s.GatherDecals();
        s.GatherEffects();
    }
    // Buttons whose look is another object's image.
    s.explicitTints.clear();
    // Collected in full before the first canvas is walked, as an image may be reached long before
    // the button that colours it. The state is asked here since UiTree has not passed the button's
    // groups yet.
    for (const Button* b : ui::EnabledButtons()) {
        if (b->targetGraphic != nullptr) {
            s.explicitTints.emplace_back(b->targetGraphic, b->TintOf(b->CurrentState()));
        }
    }
    for (const auto& entry : s.canvases) {
        s.UiTree(entry.canvas->GetGameObject(), RectTransformUtility::CanvasFrame(*entry.canvas), 1.f, true);
    }
    {
        trace::Span span("submit", "render");
        s.stats.drawCalls = s.backend->Submit(s.frame);
    }
    _stats = s.stats;
    return _stats.drawCalls;
}

// Moves particles and trails on by one step, then draws. Screenshot calls Draw directly, so taking
// a picture doesn't advance the effects a second time.
void RenderSystem::RenderFrame() {
    CullingGroup::UpdateAll();
    const float dt = Time::DeltaTime();
    // Runs before the headless exit, so effects age and end alike with or without a window.
    for (ParticleSystem* p : detail::Registered<ParticleSystem>()) {
        p->Simulate(dt);
    }
    for (TrailRenderer* t : detail::Registered<TrailRenderer>()) {
        t->Step(dt);
    }
    // Nobody sees a headless frame: what it would draw is gathered only when asked for.
    if (_impl->backend->IsNull() && !_impl->drawHeadless) {
        _stats = RenderStats{};
        return;
    }
    Draw();
}

// Gives one entry per index, not per vertex, so a quad yields six and every three form a triangle.
// It reads the frame as the last Draw left it; a headless RenderFrame that gathers nothing doesn't
// change it.
std::vector<RenderSystem::UiVertex> RenderSystem::LastUiGeometry() const {
    const detail::FrameData& f = _impl->frame;
    std::vector<UiVertex> out;
    // Unpacks 8 bits to the range 0 to 1, with red in the lowest byte and alpha in the highest: a
    // byte of 255 gives 1 and 128 about 0.502.
    const auto channel = [](uint32_t v, int shift) {
        return static_cast<float>((v >> shift) & 0xFFu) / 255.f;
    };
    for (const detail::StreamDraw& d : f.ui) {
        for (uint32_t k = d.firstIndex; k < d.firstIndex + d.indexCount; ++k) {
            const detail::StreamVertex& v = f.vertices[f.indices[k]];
            out.push_back(
                {Vector2(v.position),
                 v.uv,
                 {channel(v.rgba, 0), channel(v.rgba, 8), channel(v.rgba, 16), channel(v.rgba, 24)}});
        }
    }
    return out;
}

void RenderSystem::SetDrawHeadless(bool draw) {
    _impl->drawHeadless = draw;
}

bool RenderSystem::Screenshot(const std::string& path) {
    if (_impl->backend->IsNull()) {
        Log::Error("[Render] Screenshot " + path + ": headless runs draw no pixels");
        return false;
    }
    // Draws afresh, so the picture shows the scene as it is now, and also replaces the statistics
    // of the last frame.
    Draw();
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    if (!_impl->backend->ReadPixels(width, height, rgba)) {
        Log::Error("[Render] Screenshot " + path + ": the frame could not be read back");
        return false;
    }
    // Four channels of one byte each, with rows packed without padding, hence a stride of width *
    // 4. stb returns 0 on failure.
    if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
        Log::Error("[Render] Screenshot " + path + ": the file could not be written");
        return false;
    }
    return true;
}

} // namespace engine
