// The single mesh generator: a ribbon spiralling around a small town of boxes, all one mesh with
// one material, built with a predicted triangle count (arrays filled in place, nothing grows).
// REBUILD lays out a new town of the same size, refreshed in the same mesh.
#include "samples/SampleRegistry.h"
#include "samples/SampleScene.h"

#include "core/things/SingleMeshGenerator.h"

#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/ui/UiElements.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr int kTownSide = 7; // boxes per side
constexpr int kRibbonSegments = 160;
constexpr int kTriangles = kTownSide * kTownSide * 12 + kRibbonSegments * 2 + 2; // boxes, ribbon, ground

VertexInfo Corner(const Vector3& p, const Color& c, const Vector2& uv) {
    VertexInfo v;
    v.position = p;
    v.color = c;
    v.uv = uv;
    return v;
}

class MeshDemo : public engine::Component {
public:
    std::unique_ptr<SingleMeshGenerator> generator;
    engine::Transform* root = nullptr;
    engine::Text* status = nullptr;
    engine::Random random{7};

    void Build() {
        generator->SetupWithPredictedTriangles(kTriangles);
        // The ground: one quad under the town.
        const Color ground{0.32f, 0.36f, 0.42f, 1.f};
        generator->addQuadWithOverride(
            Corner({-5.f, 0.f, -5.f}, ground, {0, 0}), Corner({-5.f, 0.f, 5.f}, ground, {0, 1}),
            Corner({5.f, 0.f, 5.f}, ground, {1, 1}), Corner({5.f, 0.f, -5.f}, ground, {1, 0}),
            {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f});
        // The town: boxes on a grid, each a quad pushed down from its roof.
        for (int i = 0; i < kTownSide; ++i) {
            for (int j = 0; j < kTownSide; ++j) {
                const float x = (static_cast<float>(i) - (kTownSide - 1) * 0.5f) * 0.9f;
                const float z = (static_cast<float>(j) - (kTownSide - 1) * 0.5f) * 0.9f;
                const float h = 0.3f + random.NextFloat(0.f, 1.f) * random.NextFloat(0.f, 1.f) * 2.4f;
                const float k = 0.45f + 0.5f * h / 2.7f;
                const Color c{k, 0.55f + 0.3f * random.NextFloat(0.f, 1.f), 1.f - k * 0.6f, 1.f};
                const float s = 0.33f;
                generator->addQuadWithDepth(Corner({x - s, h, z - s}, c, {0, 0}),
                                            Corner({x - s, h, z + s}, c, {0, 1}),
                                            Corner({x + s, h, z + s}, c, {1, 1}),
                                            Corner({x + s, h, z - s}, c, {1, 0}), h, {1.f, 1.f});
            }
        }
        // The ribbon: a rising spiral around the town, its colour running through the segments.
        std::vector<LineElement> ribbon;
        ribbon.reserve(kRibbonSegments);
        auto spiral = [](int i) {
            const float a = static_cast<float>(i) * 0.09f;
            const float r = 4.3f - static_cast<float>(i) * 0.004f;
            return Vector3(std::cos(a) * r, 0.05f + static_cast<float>(i) * 0.004f, std::sin(a) * r);
        };
        for (int i = 0; i < kRibbonSegments; ++i) {
            const float t = static_cast<float>(i) / kRibbonSegments;
            ribbon.emplace_back(spiral(i), spiral(i + 1), 0.35f,
                                Color{1.f, 0.35f + 0.6f * t, 0.2f + 0.3f * (1.f - t), 1.f});
        }
        generator->DrawLine(ribbon, 1.f);
        const int written = generator->IdxTriangleCurrent();
        generator->FinalizeMesh(root, false);
        char text[128];
        std::snprintf(text, sizeof(text), "%d triangles predicted: %d vertices, %d in the mesh",
                      kTriangles, written, generator->Mesh() ? generator->Mesh()->VertexCount() : 0);
        status->text = text;
    }

    void Update() override {
        root->SetLocalRotation(
            engine::math::Euler(0.f, static_cast<float>(engine::Time::TimeSinceLevelLoad()) * 12.f, 0.f));
    }
};

} // namespace

RACE_SAMPLE(Mesh, "mesh", "A ribbon and boxes of quads, all one generated mesh") {
    SampleView view;
    view.cameraPosition = {0.f, 9.f, -10.f};
    view.lookAt = {0.f, 0.5f, 0.f};
    SampleFrame frame = BuildSampleFrame(scene, sample, view);

    engine::GameObject& root = scene.CreateGameObject("Town");
    auto& demo = root.AddComponent<MeshDemo>();
    demo.root = &root.GetTransform();
    demo.status = frame.status;
    demo.generator = std::make_unique<SingleMeshGenerator>(
        "TownMesh", engine::Material::Create("Town", Color::White()), 0);
    demo.generator->IsUsingVertexColor = true;
    demo.Build();

    engine::Button& rebuild = SampleButton(scene, "RebuildButton", *frame.canvas, {0.5f, 0.f}, {0.f, 60.f},
                                           {480.f, 160.f}, "REBUILD");
    rebuild.onClick.Subscribe([&demo] { demo.Build(); });
}
