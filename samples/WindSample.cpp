// Noise and wind: two fields of fractal noise (four layers, lacunarity 2, gain 0.5) drawn as
// pictures, gradient (Perlin) noise on the left and simplex noise on the right, and a cloud of
// particles drifting in the wind field, whose strength is fractal turbulence and whose direction is
// read from either kind of noise (the button switches).
#include "samples/SampleRegistry.h"
#include "samples/SampleScene.h"

#include "core/geometry/Noise.h"
#include "core/geometry/WindManager.h"

#include "engine/base/Time.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderers.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiElements.h"

#include <algorithm>
#include <cstdio>
#include <memory>

using engine::Color;
using engine::Vector3;

namespace {

// A picture of one channel over a square of `extent` units.
std::shared_ptr<engine::Texture> NoisePicture(const char* name, Algorithm algorithm, int seed, Color tint) {
    // The channel is registered under `name` and sampled below by that same name, so the two must
    // match. Each call builds its own generator, and equal seeds with different algorithms give
    // two comparable pictures.
    Noise noise(seed);
    noise.addChannel(
        Channel(name, algorithm, 1.2f, NoiseStyle::Linear, 0.f, 1.f, Edge::Smooth).setFractal(4, 2.f, 0.5f));
    constexpr int kSize = 128;
    auto texture = std::make_shared<engine::Texture>(name, kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Pixels are 0.04 units apart, so the picture runs from 0 to 127 * 0.04 = 5.08 units
            // on each axis. A larger kSize alone would show more of the field, not a finer image.
            const Vector3 p(static_cast<float>(x) * 0.04f, static_cast<float>(y) * 0.04f, 0.f);
            // Simplex 2D samples the x-z plane.
            const Vector3 q = algorithm == Algorithm::Simplex2d ? Vector3(p.x, 0.f, p.y) : p;
            // Keeps the brightness factor within 0 to 1, so a sample outside the channel's range
            // cannot push the tint out of range.
            const float v = std::clamp(noise.getNoise(q, name), 0.f, 1.f);
            texture->SetPixel(x, y, Color{tint.r * v, tint.g * v, tint.b * v, 1.f});
        }
    }
    return texture;
}

Channel Strength() {
    return Channel("WindStrenght", Algorithm::Turbulence3d, 5.f, NoiseStyle::Linear, 0.f, 1.f, Edge::Smooth)
        .setFractal(4, 2.f, 0.5f);
}

// The range is signed, unlike that of the strength, so a component read from it can point either
// way along its axis.
Channel Direction(bool simplex) {
    return Channel("Wind", simplex ? Algorithm::Simplex3d : Algorithm::Perlin3d, 1.f, NoiseStyle::Linear,
                   -1.f, 1.f, Edge::Smooth)
        .setFractal(4, 2.f, 0.5f);
}

// Holds plain pointers it does not own and does not check: `wind` must be set before Switch, and
// all three before the first Update.
class WindDemo : public engine::Component {
public:
    WindManager* wind = nullptr;
    engine::ParticleSystem* particles = nullptr;
    engine::Text* status = nullptr;
    bool simplex = false;

    // Flips the flag first, then hands over both channels again. The strength is the same each
    // time, so only the direction's algorithm changes.
    void Switch() {
        simplex = !simplex;
        wind->SetFields(Strength(), Direction(simplex));
    }

    void Update() override {
        // Runs before the velocities are summed, so the mean includes whatever this step changed.
        wind->DoUpdate();
        float speed = 0.f;
        for (const engine::Particle& p : particles->LiveParticles()) {
            speed += glm::length(p.velocity);
        }
        // With no particles the sum is 0 and the divisor 1, so the status shows 0.00 instead of
        // dividing by zero.
        const auto live = static_cast<float>(std::max(1, particles->ParticleCount()));
        char text[128];
        std::snprintf(text, sizeof(text), "%s direction field: %d particles pushed, mean speed %.2f",
                      simplex ? "Simplex" : "Perlin", wind->LiveParticles(), speed / live);
        status->text = text;
    }
};

} // namespace

RACE_SAMPLE(WindField, "wind", "Particles in a wind field of fractal Perlin and simplex noise") {
    SampleView view;
    view.cameraPosition = {0.f, 0.f, -10.f};
    view.lookAt = {0.f, 0.f, 0.f};
    view.orthographic = true;
    view.orthographicSize = 6.f;
    SampleFrame frame = BuildSampleFrame(scene, sample, view);

    const auto picture = [&scene](const char* name, float x, std::shared_ptr<engine::Texture> texture) {
        engine::GameObject& o = scene.CreateGameObject(name);
        // The camera looks from z = -10 towards 0, so z = 1 puts the pictures behind the cloud.
        // Centres at -1.7 and 1.7 with a width of 3.2 leave a gap of 0.2 between them.
        o.GetTransform().SetPosition({x, 1.f, 1.f});
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.SetMesh(engine::primitives::Quad(3.2f, 3.2f));
        auto material = engine::Material::Create(name, Color::White(), false);
        material->SetTexture(engine::Material::kMainTex, std::move(texture));
        r.SetSharedMaterial(material);
    };
    picture("PerlinField", -1.7f, NoisePicture("Perlin", Algorithm::Perlin3d, 11, {1.f, 0.75f, 0.45f, 1.f}));
    picture("SimplexField", 1.7f, NoisePicture("Simplex", Algorithm::Simplex2d, 11, {0.5f, 0.8f, 1.f, 1.f}));
    SampleLabel(scene, "PerlinLabel", *frame.canvas, {0.5f, 0.5f}, {-270.f, -260.f}, {500.f, 60.f},
                "Perlin, 4 layers", 36.f);
    SampleLabel(scene, "SimplexLabel", *frame.canvas, {0.5f, 0.5f}, {270.f, -260.f}, {500.f, 60.f},
                "Simplex, 4 layers", 36.f);

    engine::GameObject& cloud = scene.CreateGameObject("WindParticles");
    cloud.GetTransform().SetPosition({0.f, -1.f, 0.f});
    auto& particles = cloud.AddComponent<engine::ParticleSystem>();
    // At 110 particles a second living about 5.5 seconds on average, some 605 would be alive, so
    // this cap sits right at the steady state.
    particles.main.maxParticles = 600;
    particles.main.startLifetime = engine::MinMax(4.f, 7.f);
    particles.main.startSpeed = engine::MinMax(0.f, 0.3f);
    particles.main.startSize = engine::MinMax(0.06f, 0.14f);
    particles.main.startColor = Color{0.95f, 0.97f, 1.f, 0.9f};
    particles.main.simulationSpace = engine::SimulationSpace::World;
    particles.emission.rateOverTime = 110.f;
    particles.shape.shape = engine::ParticleSystem::ShapeType::Sphere;
    particles.shape.radius = 3.5f;
    // Only alpha drops to 0 by the end of life, so particles fade out instead of vanishing
    // abruptly.
    particles.overLifetime.endColorFactor = Color{1.f, 1.f, 1.f, 0.f};
    // Set before Emit so that the opening burst already draws from the fixed seed.
    particles.SetRandomSeed(3);
    particles.Emit(300);

    auto& wind = cloud.AddComponent<WindManager>();
    wind.PartSystemWind = &particles;
    wind.Init(nullptr, 21);
    auto& demo = cloud.AddComponent<WindDemo>();
    demo.wind = &wind;
    demo.particles = &particles;
    demo.status = frame.status;
    // The flag starts false: the first call installs simplex, the second returns to Perlin. A
    // single call would start the sample on simplex.
    demo.Switch(); // fractal fields from the start (Perlin direction)
    demo.Switch();
    engine::Button& button = SampleButton(scene, "SwitchNoise", *frame.canvas, {0.5f, 0.f}, {0.f, 120.f},
                                          {520.f, 130.f}, "PERLIN / SIMPLEX");
    // The handler keeps a reference to the component, which must therefore live as long as the
    // button can be clicked.
    button.onClick.Subscribe([&demo] { demo.Switch(); });
}
