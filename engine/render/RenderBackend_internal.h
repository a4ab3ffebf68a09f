#pragma once
// Inside the renderer; callers keep out. The render system turns the scene into a FrameData (what
// to draw, in order, all on the CPU) and hands it to a backend: the OpenGL one in a window, the
// null one headless, which draws nothing but counts the same draw calls.

#include "engine/base/Color.h"
#include "engine/base/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Mesh;
class Texture;

namespace detail {

uint64_t NewResourceId();
// Meshes and textures call this from their destructors so that a backend frees its GPU copy.
void NotifyResourceDestroyed(uint64_t id);
using ResourceDestroyedHook = void (*)(uint64_t id);
void SetResourceDestroyedHook(ResourceDestroyedHook hook);

enum class Blend : uint8_t { Opaque, Alpha, Additive };

// A mesh drawn with the lit (or unlit) mesh shader.
struct MeshDraw {
    const Mesh* mesh = nullptr;
    uint64_t keptMesh = 0; // not 0: drawn from the backend's copy kept under this id (KeepMesh)
    int indexStart = 0;
    int indexCount = 0;
    Matrix4 model{1.f};
    Color color;
    const Texture* texture = nullptr; // nullptr: plain white
    Blend blend = Blend::Opaque;
    bool lit = true;
};

// Vertex of the shared stream for particles, trails, lines, decals, texts and the UI.
struct StreamVertex {
    Vector3 position;
    Vector2 uv;
    uint32_t rgba; // 8-bit channels, red in the lowest byte
};

// A run of stream triangles drawn with one texture and one blend.
struct StreamDraw {
    const Texture* texture = nullptr;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    Blend blend = Blend::Alpha;
    bool depthTest = true;
    bool polygonOffset = false; // decals, lifted off the surface they lie on
};

struct FrameData {
    Matrix4 viewProjection{1.f};
    Matrix4 uiProjection{1.f}; // screen pixels, bottom-left origin
    Color clearColor;
    bool hasCamera = false;
    Vector3 lightDirection{0.f, -1.f, 0.f}; // where the light travels
    Color lightColor;
    Color ambient;
    int width = 1;
    int height = 1;

    std::vector<MeshDraw> opaque;      // static batches first, then renderers
    std::vector<MeshDraw> transparent; // back to front
    std::vector<StreamVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<StreamDraw> world; // after the meshes, depth tested
    std::vector<StreamDraw> ui;    // last, over everything

    void Clear() {
        opaque.clear();
        transparent.clear();
        vertices.clear();
        indices.clear();
        world.clear();
        ui.clear();
        hasCamera = false;
    }
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Draws the frame; returns the number of draw calls made.
    virtual int Submit(const FrameData& frame) = 0;
    // Reads the last frame drawn as RGBA rows from the top; false when it cannot.
    virtual bool ReadPixels(int& width, int& height, std::vector<uint8_t>& rgba) = 0;
    virtual bool IsNull() const = 0;
    // Copies `mesh` to the GPU now and keeps it under `id` (a resource id of the caller's, let go
    // with NotifyResourceDestroyed), so that the caller need not keep the arrays; false when this
    // backend keeps nothing.
    virtual bool KeepMesh(uint64_t id, const Mesh& mesh) {
        (void)id;
        (void)mesh;
        return false;
    }
};

// Counts what a GPU backend would draw, touching no GPU.
class NullBackend final : public RenderBackend {
public:
    int Submit(const FrameData& frame) override {
        return static_cast<int>(frame.opaque.size() + frame.transparent.size() + frame.world.size() +
                                frame.ui.size());
    }
    bool ReadPixels(int&, int&, std::vector<uint8_t>&) override { return false; }
    bool IsNull() const override { return true; }
};

// The OpenGL backend on a current OpenGL 3.3 core context, or an OpenGL ES 3.0 one with `es` (the
// same shaders under the ES version line). nullptr (and logged) when the shaders do not build.
RenderBackend* CreateGlBackend(bool es);

inline uint32_t PackColor(const Color& c) {
    const auto ch = [](float v) { return static_cast<uint32_t>(math::Clamp01(v) * 255.f + 0.5f); };
    return ch(c.r) | (ch(c.g) << 8) | (ch(c.b) << 16) | (ch(c.a) << 24);
}

} // namespace detail
} // namespace engine
