// The marching-squares voxel map: four chunks of 16 x 16 voxels in four materials, dug and
// painted with the mouse (hold the button and drag). The buttons choose the state written (Empty
// or material A to D), the stencil (square or circle) and its radius. Corners keep their shape
// (sharp features); walls rise where a material meets empty ground.
#include "samples/SampleRegistry.h"
#include "samples/SampleScene.h"

#include "core/geometry/VoxelMap.h"

#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderers.h"
#include "engine/ui/UiElements.h"

#include <algorithm>
#include <cstdio>
#include <string>

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

// Writes the current brush to the status line each frame. The brush lives in the map's own fields,
// which the buttons change directly, so nothing has to tell this component about a change.
class VoxelDemo : public engine::Component {
public:
    VoxelMap* map = nullptr;
    engine::Text* status = nullptr;

    void Update() override {
        char text[128];
        // Both indices are used unchecked, so whatever sets them must stay within the name tables.
        // A text too long for the buffer is cut off, not overrun.
        std::snprintf(text, sizeof(text), "Paint: %s, %s, radius %.1f (hold the button and drag)",
                      VoxelMap::fillTypeNames[static_cast<size_t>(map->fillTypeIndex)],
                      VoxelMap::stencilNames[static_cast<size_t>(map->stencilIndex)], map->radiusIndex);
        status->text = text;
    }
};

} // namespace

// The map is configured, then reset, then stamped with a first landscape; the brush fields are set
// to their starting values last, as the stamps use the same ones.
RACE_SAMPLE(VoxelMapSample, "voxels", "A voxel map dug and painted by mouse, with sharp corners and walls") {
    SampleView view;
    view.cameraPosition = {0.f, -13.f, -14.f};
    view.lookAt = {0.f, -1.2f, 0.f};
    view.background = {0.1f, 0.12f, 0.16f, 1.f};
    SampleFrame frame = BuildSampleFrame(scene, sample, view);

    engine::GameObject& object = scene.CreateGameObject("VoxelMap");
    VoxelMap& map = object.AddComponent<VoxelMap>();
    map.size = Vector2(12.f);
    // With two chunks along each side this makes 32 voxels a side for the whole map.
    map.voxelResolution = 16;
    map.chunkResolution = Vector2(2.f);
    map.wallBottom = 0.8f;
    map.wallTop = 0.f;
    const Color surfaces[] = {{0.42f, 0.72f, 0.36f, 1.f},
                              {0.9f, 0.78f, 0.48f, 1.f},
                              {0.62f, 0.64f, 0.7f, 1.f},
                              {0.35f, 0.55f, 0.92f, 1.f}};
    for (const Color& c : surfaces) {
        // Pushed in the order of the fill states: state k takes surface k - 1, since state 0 is
        // Empty. The wall is a darker shade of its surface, for example red 0.42 becomes 0.231.
        map.materials.push_back(VoxelMaterials{
            engine::Material::Create("Surface", c),
            engine::Material::Create("Wall", Color{c.r * 0.55f, c.g * 0.5f, c.b * 0.45f, 1.f})});
    }
    // The stencil markers: a square and a disc, half transparent.
    const auto marker = [&scene, &object](const char* name, std::shared_ptr<engine::Mesh> mesh) {
        engine::GameObject& m = scene.CreateGameObject(name, &object.GetTransform());
        auto& r = m.AddComponent<engine::MeshRenderer>();
        r.SetMesh(std::move(mesh));
        r.SetSharedMaterial(engine::Material::Create(name, Color{1.f, 1.f, 1.f, 0.35f}, false,
                                                     engine::RenderMode::Transparent));
        // Markers start hidden; the map receives their transforms through the list below.
        m.SetActive(false);
        return &m.GetTransform();
    };
    map.stencilVisualizations = {marker("SquareMarker", engine::primitives::Quad(1.f, 1.f)),
                                 marker("CircleMarker", engine::primitives::Sphere(0.5f, 24, 4))};
    // Comes after the settings and markers above and before the first stamp, which edits the map.
    map.Reset();

    // A first landscape: patches of every material, a few holes with square and round corners.
    const auto stamp = [&map](int stencil, int fill, float radius, Vector2 at) {
        map.stencilIndex = stencil;
        map.fillTypeIndex = fill;
        map.radiusIndex = radius;
        map.EditVoxels(at);
    };
    // The order counts, as later stamps write over earlier ones. The last hole, radius 0.9, lies
    // inside this first patch, radius 2.6, and would be filled again if it were cut first.
    stamp(1, 2, 2.6f, {3.5f, 8.2f});
    stamp(0, 3, 1.7f, {8.9f, 8.6f});
    stamp(1, 4, 1.9f, {8.4f, 3.4f});
    stamp(0, 0, 1.2f, {3.3f, 3.1f});
    stamp(1, 0, 1.1f, {6.1f, 6.0f});
    stamp(0, 0, 0.8f, {9.6f, 6.1f});
    stamp(1, 0, 0.9f, {3.8f, 8.4f});
    // The stamps left their own values behind, so the user's first brush is set here: a circle of
    // radius 0.8 that digs.
    map.stencilIndex = 1;
    map.fillTypeIndex = 0;
    map.radiusIndex = 0.8f;
    // Set after the stamps, so they run with the value it had before.
    map.smoothDistance = 0.25f;

    auto& demo = object.AddComponent<VoxelDemo>();
    demo.map = &map;
    demo.status = frame.status;

    // The panel: fill state, stencil and radius.
    engine::GameObject& canvas = *frame.canvas;
    // Five buttons, 210 apart and 190 wide, centred on the canvas from -420 to 420. The count must
    // match the Empty state plus the four surfaces; Empty gets a grey of its own because k - 1
    // would fall before the array.
    for (int k = 0; k < 5; ++k) {
        engine::Button& b =
            SampleButton(scene, std::string("Fill") + VoxelMap::fillTypeNames[static_cast<size_t>(k)], canvas,
                         {0.5f, 0.f}, {-420.f + 210.f * static_cast<float>(k), 250.f}, {190.f, 110.f},
                         VoxelMap::fillTypeNames[static_cast<size_t>(k)],
                         k == 0 ? Color{0.3f, 0.3f, 0.34f, 1.f} : surfaces[k - 1]);
        // The map is captured by reference and k by value, so each button keeps its own state
        // number.
        b.onClick.Subscribe([&map, k] { map.fillTypeIndex = k; });
    }
    for (int k = 0; k < 2; ++k) {
        engine::Button& b =
            SampleButton(scene, std::string("Stencil") + VoxelMap::stencilNames[static_cast<size_t>(k)],
                         canvas, {0.5f, 0.f}, {-370.f + 300.f * static_cast<float>(k), 100.f}, {280.f, 110.f},
                         VoxelMap::stencilNames[static_cast<size_t>(k)]);
        b.onClick.Subscribe([&map, k] { map.stencilIndex = k; });
    }
    engine::Button& smaller =
        SampleButton(scene, "RadiusDown", canvas, {0.5f, 0.f}, {250.f, 100.f}, {160.f, 110.f}, "R -");
    // Starting from 0.8, presses give 0.55, then 0.3, where it stays.
    smaller.onClick.Subscribe([&map] { map.radiusIndex = std::max(0.3f, map.radiusIndex - 0.25f); });
    engine::Button& larger =
        SampleButton(scene, "RadiusUp", canvas, {0.5f, 0.f}, {430.f, 100.f}, {160.f, 110.f}, "R +");
    // Starting from 0.8, eight presses give 2.8 and the ninth is cut to 3. Steps down then begin
    // from 3, giving 2.75.
    larger.onClick.Subscribe([&map] { map.radiusIndex = std::min(3.f, map.radiusIndex + 0.25f); });
}
