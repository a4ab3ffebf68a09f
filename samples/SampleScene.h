#pragma once
// What every sample scene is made of, so that a sample's file holds only its facility: a camera,
// a light, and a canvas with the sample's title, its summary, a status line and a button back to
// the list; plus small UI builders and the framework's data catalogue for samples that read
// statistics or animation rows.

#include "samples/SampleRegistry.h"

#include "engine/base/Color.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"

#include <string>

class CoreData;
namespace engine {
class Button;
class Camera;
class Text;
} // namespace engine

// How the sample looks at its objects.
struct SampleView {
    engine::Vector3 cameraPosition{0.f, 3.f, -8.f};
    engine::Vector3 lookAt{0.f, 1.f, 0.f};
    bool orthographic = false;
    float orthographicSize = 5.f;
    engine::Color background{0.16f, 0.18f, 0.24f, 1.f};
};

struct SampleFrame {
    engine::Camera* camera = nullptr;
    engine::GameObject* canvas = nullptr; // 1080 x 1920 reference, for the sample's own UI
    engine::Text* status = nullptr;       // a line under the summary the sample may write to
};

// The camera (tagged main), a light from above and the canvas with the title bar.
SampleFrame BuildSampleFrame(engine::Scene& scene, const SampleEntry& sample, const SampleView& view = {});

// A UI element on the canvas: anchored at `anchor` of its parent (pivot there too), offset by
// `offset` reference pixels.
engine::GameObject& SampleUi(engine::Scene& scene, const std::string& name, engine::GameObject& parent,
                             engine::Vector2 anchor, engine::Vector2 offset, engine::Vector2 size);
engine::Text& SampleLabel(engine::Scene& scene, const std::string& name, engine::GameObject& parent,
                          engine::Vector2 anchor, engine::Vector2 offset, engine::Vector2 size,
                          const std::string& text, float fontSize);
// A rounded button with a caption.
engine::Button& SampleButton(engine::Scene& scene, const std::string& name, engine::GameObject& parent,
                             engine::Vector2 anchor, engine::Vector2 offset, engine::Vector2 size,
                             const std::string& caption, engine::Color color = {0.26f, 0.48f, 0.86f, 1.f});

// The primary pointer went down this frame away from any UI element that takes presses.
bool PointerPressedInWorld();

// The framework's data catalogue read from content/ (statistics, texts, animation rows...) and
// registered as the catalogue of the running game. Its game clock (TimePlayedSecs) is advanced by
// a SampleGameClock on the same object, as the core game manager does while a game runs.
CoreData& AddSampleCatalogue(engine::Scene& scene);

// Adds the frame time to TimePlayedSecs every frame; NewGame resets every statistic as a new game
// does, which puts the game clock back to 0.
class SampleGameClock : public engine::Component {
public:
    CoreData* catalogue = nullptr;
    void Update() override;
    void NewGame();
};
