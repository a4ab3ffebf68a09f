/*
 * Checks the force that WindManager draws from its noise fields and the push it gives to
 * particles. The fixture prepares a particle system that emits nothing by itself and a manager
 * initialised with 5. One test places a particle, steps a frame and calls DoUpdate by hand, then
 * compares the velocity with WindForceAt. The others sample WindForceAt directly: its spread and
 * size, its value after SetFields, and its zero result before Init.
 */
#include "EngineFixture.h"

#include "core/geometry/WindManager.h"

#include <cmath>

namespace {

class Wind : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        auto& object = scene->CreateGameObject("Wind");
        particles = &object.AddComponent<engine::ParticleSystem>();
        particles->main.simulationSpace = engine::SimulationSpace::World;
        particles->main.startSpeed = 0.f;
        particles->main.startLifetime = 100.f;
        particles->main.maxParticles = 64;
        // With emission off, the only particles are those a test places through SetParticles, so a
        // live count of 1 is exact.
        particles->emission.enabled = false;
        particles->shape.shape = engine::ParticleSystem::ShapeType::Point;
        wind = &object.AddComponent<WindManager>();
        wind->PartSystemWind = particles;
        wind->Init(nullptr, 5);
    }
    engine::ParticleSystem* particles = nullptr;
    WindManager* wind = nullptr;
};

TEST_F(Wind, PushesAParticleByTheForceAtItsPosition) {
    engine::Particle p;
    p.position = engine::Vector3(3.3f, 1.7f, 0.f);
    p.remainingLifetime = p.startLifetime = 100.f;
    particles->SetParticles(&p, 1);
    const engine::Vector2 force = wind->WindForceAt(p.position);
    // A force near zero would let the velocity checks below pass without any push, so the test
    // stops here in that case.
    ASSERT_GT(glm::length(force), 1e-4f);
    // The frame gives DeltaTime its value. DoUpdate then runs once, so a particle that started at
    // rest gains exactly force * dt.
    StepFrames(1);
    wind->DoUpdate();
    EXPECT_EQ(wind->LiveParticles(), 1);
    const engine::Particle after = particles->LiveParticles()[0];
    const float dt = engine::Time::DeltaTime();
    EXPECT_NEAR(after.velocity.x, force.x * dt, 1e-5f);
    EXPECT_NEAR(after.velocity.y, force.y * dt, 1e-5f);
    EXPECT_EQ(after.velocity.z, 0.f);
}

TEST_F(Wind, TheForceIsTheDirectionFieldTimesTheStrengthAndVariesOverTheWorld) {
    float largest = 0.f;
    engine::Vector2 first = wind->WindForceAt(engine::Vector3(0.5f, 0.25f, 0.f));
    bool varies = false;
    for (int i = 0; i < 50; ++i) {
        const engine::Vector2 f = wind->WindForceAt(engine::Vector3(0.7f * static_cast<float>(i), 0.3f, 0.f));
        largest = std::max(largest, std::max(std::fabs(f.x), std::fabs(f.y)));
        varies = varies || glm::length(f - first) > 1e-3f;
    }
    EXPECT_TRUE(varies);
    // Direction components in [-1, 1] (within the gradient noise's reach) times a strength.
    EXPECT_LE(largest, 2.5f);
}

TEST_F(Wind, OtherFieldsReplaceTheDefaultOnes) {
    const engine::Vector3 p(2.2f, -1.3f, 0.f);
    const engine::Vector2 before = wind->WindForceAt(p);
    // A strength of exactly 1 (a sharp channel above a threshold it always passes) and a simplex
    // direction field with four layers.
    wind->SetFields(
        Channel("any", Algorithm::Simplex2d, 1.f, NoiseStyle::Linear, 0.f, 1.f, Edge::Sharp, -10.f),
        Channel("any", Algorithm::Simplex3d, 2.f, NoiseStyle::Linear, -1.f, 1.f, Edge::Smooth)
            .setFractal(4, 2.f, 0.5f));
    const engine::Vector2 after = wind->WindForceAt(p);
    EXPECT_NE(after, before);
    // Init got 5, so the direction field is seeded with 5 * 2 + 1 = 11. The channel went in as
    // "any" but is rebuilt as "Wind", and the results must still agree.
    Noise direction(5 * 2 + 1); // the field the manager made, rebuilt here
    direction.addChannel(
        Channel("Wind", Algorithm::Simplex3d, 2.f, NoiseStyle::Linear, -1.f, 1.f, Edge::Smooth)
            .setFractal(4, 2.f, 0.5f));
    // The position is scaled before sampling. With a strength of 1, the x force is then the bare
    // noise value.
    const engine::Vector3 q = p * WindManager::WindScale;
    EXPECT_FLOAT_EQ(after.x, direction.getNoise(q, "Wind"));
}

TEST_F(Wind, NothingBeforeInit) {
    WindManager& idle = scene->CreateGameObject("Idle").AddComponent<WindManager>();
    // The particle system is connected, so Init is the only step left out.
    idle.PartSystemWind = particles;
    idle.DoUpdate();
    EXPECT_EQ(idle.LiveParticles(), 0);
    EXPECT_EQ(idle.WindForceAt(engine::Vector3(1.f)), engine::Vector2(0.f));
}

} // namespace
