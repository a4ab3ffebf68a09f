// Normals recalculated with a smoothing angle. The same two meshes, a sphere and a cylinder whose
// triangles each have vertices of their own (as meshes split for seams do), on the left with plain
// per-vertex normals (every face flat) and on the right with normals smoothed across the split
// vertices within 60 degrees: the sphere and the cylinder's side turn smooth, the cylinder's rims
// stay sharp (90 degrees).
#include "samples/SampleRegistry.h"
#include "samples/SampleScene.h"

#include "core/geometry/NormalRecalculator.h"

#include "engine/base/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderers.h"
#include "engine/ui/UiElements.h"

#include <memory>
#include <vector>

using engine::Color;
using engine::Vector3;

namespace {

// Every triangle with vertices of its own.
std::shared_ptr<engine::Mesh> Split(const engine::Mesh& source, const char* name) {
    std::vector<Vector3> positions;
    std::vector<uint32_t> indices;
    for (uint32_t index : source.Triangles()) {
        indices.push_back(static_cast<uint32_t>(positions.size()));
        positions.push_back(source.Vertices()[index]);
    }
    auto mesh = std::make_shared<engine::Mesh>(name);
    mesh->SetVertices(std::move(positions));
    mesh->SetTriangles(std::move(indices));
    return mesh;
}

class Turntable : public engine::Component {
public:
    void Update() override {
        GetTransform().SetLocalRotation(
            engine::math::Euler(20.f, static_cast<float>(engine::Time::TimeSinceLevelLoad()) * 25.f, 0.f));
    }
};

void Show(engine::Scene& scene, const char* name, std::shared_ptr<engine::Mesh> mesh, Vector3 at,
          Color color) {
    engine::GameObject& o = scene.CreateGameObject(name);
    o.GetTransform().SetPosition(at);
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.SetMesh(std::move(mesh));
    r.SetSharedMaterial(engine::Material::Create(name, color));
    o.AddComponent<Turntable>();
}

} // namespace

RACE_SAMPLE(Normals, "normals", "A mesh before and after its normals are smoothed within 60 degrees") {
    SampleView view;
    view.cameraPosition = {0.f, 0.6f, -7.5f};
    view.lookAt = {0.f, 0.f, 0.f};
    SampleFrame frame = BuildSampleFrame(scene, sample, view);

    const auto sphere = engine::primitives::Sphere(0.9f, 14, 10);
    const auto cylinder = engine::primitives::Cylinder(0.7f, 1.4f, 14);
    const Color warm{0.95f, 0.62f, 0.35f, 1.f}, cool{0.45f, 0.7f, 0.95f, 1.f};
    // Before: plain normals of split vertices, one per face.
    auto flatSphere = Split(*sphere, "SphereBefore");
    flatSphere->RecalculateNormals();
    auto flatCylinder = Split(*cylinder, "CylinderBefore");
    flatCylinder->RecalculateNormals();
    // After: smoothed across the split vertices within 60 degrees.
    auto smoothSphere = Split(*sphere, "SphereAfter");
    NormalRecalculator::RecalculateNormals(*smoothSphere, 60.f);
    auto smoothCylinder = Split(*cylinder, "CylinderAfter");
    NormalRecalculator::RecalculateNormals(*smoothCylinder, 60.f);

    Show(scene, "SphereBefore", flatSphere, {-1.2f, 1.3f, 0.f}, warm);
    Show(scene, "CylinderBefore", flatCylinder, {-1.2f, -1.3f, 0.f}, cool);
    Show(scene, "SphereAfter", smoothSphere, {1.2f, 1.3f, 0.f}, warm);
    Show(scene, "CylinderAfter", smoothCylinder, {1.2f, -1.3f, 0.f}, cool);
    SampleLabel(scene, "BeforeLabel", *frame.canvas, {0.5f, 0.f}, {-270.f, 260.f}, {500.f, 70.f}, "before",
                44.f);
    SampleLabel(scene, "AfterLabel", *frame.canvas, {0.5f, 0.f}, {270.f, 260.f}, {500.f, 70.f},
                "after, 60 degrees", 44.f);
    frame.status->text = std::to_string(flatSphere->TriangleCount() + flatCylinder->TriangleCount()) +
                         " triangles, every one with vertices of its own";
}
