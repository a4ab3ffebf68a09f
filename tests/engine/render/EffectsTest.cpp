// Particle systems, trails, lines and decals on the null backend, stepped by the frame loop's
// virtual clock (60 frames per second).
#include "RenderFixture.h"

#include "engine/render/DecalProjector.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Drives particle systems, trails, lines and decals through short scenarios and compares their
// counts, positions, colours and draw statistics with values worked out by hand. Particle tests
// mostly build a system through a shared helper that emits one burst with zero start speed, so
// lifetime, gravity or a moved object is what changes the result. Time advances either through the
// fixture's frames of 1/60 s or, for trails, by stepping the component directly with a chosen
// time. Frames also refresh the draw statistics, so a frame has to be stepped before these are
// read.
class EffectsTest : public test::RenderFixture {
protected:
    // A system that only bursts: `count` particles at once, living `lifetime` seconds.
    ParticleSystem& Burst(const char* name, int count, float lifetime, bool playOnAwake = true) {
        GameObject& go = scene->CreateGameObject(name);
        // The object is inactive while the component is added and set up, so that activation,
        // which may start playback at once, finds the finished settings. Without this, the system
        // could wake with default looping and emission.
        go.SetActive(false);
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.main.loop = false;
        ps.main.duration = 0.5f;
        ps.main.startLifetime = lifetime;
        ps.main.startSpeed = 0.f;
        ps.main.playOnAwake = playOnAwake;
        ps.emission.rateOverTime = 0.f;
        ps.emission.bursts = {{0.f, count}};
        go.SetActive(true);
        return ps;
    }
};

TEST_F(EffectsTest, BurstLivesItsLifetimeThenTheSystemDies) {
    ParticleSystem& ps = Burst("Sparks", 10, 1.f);
    EXPECT_TRUE(ps.IsAlive());
    StepFrames(1);
    EXPECT_EQ(ps.ParticleCount(), 10);
    EXPECT_EQ(Stats().particlesDrawn, 10);
    // The counts bracket the lifetime of 1 s: 1 + 58 = 59 frames are 0.983 s, and the three frames
    // that follow make 62, or 1.033 s. Keep a margin on both sides when changing either number,
    // since a sum of float time steps need not land exactly on 1.
    StepFrames(58); // 59 frames: just under a second
    EXPECT_EQ(ps.ParticleCount(), 10);
    EXPECT_TRUE(ps.IsAlive());
    StepFrames(3);
    EXPECT_EQ(ps.ParticleCount(), 0);
    EXPECT_FALSE(ps.IsAlive());
    EXPECT_FALSE(ps.IsPlaying());
    // Played again, it bursts again.
    ps.Play();
    StepFrames(1);
    EXPECT_EQ(ps.ParticleCount(), 10);
}

TEST_F(EffectsTest, StopEndsEmissionButLetsParticlesFinish) {
    GameObject& go = scene->CreateGameObject("Smoke");
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.main.startLifetime = 0.5f;
    ps.emission.rateOverTime = 60.f; // one per frame
    StepFrames(60);
    EXPECT_NEAR(ps.ParticleCount(), 30, 1) << "a looping system at 60/s keeps half a second of them";
    ps.Stop();
    EXPECT_FALSE(ps.IsEmitting());
    EXPECT_TRUE(ps.IsAlive());
    // Particles live 0.5 s. After 20 frames (0.333 s) the newest are still there; 15 more make
    // 0.583 s, by which even those born just before the stop have expired.
    StepFrames(20);
    EXPECT_GT(ps.ParticleCount(), 0);
    StepFrames(15);
    EXPECT_EQ(ps.ParticleCount(), 0);
    EXPECT_FALSE(ps.IsAlive());

    ps.Play();
    StepFrames(10);
    // Unlike the plain Stop above, this mode must leave nothing alive at once, so no frame is
    // stepped before the check.
    ps.Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(ps.IsAlive());
}

TEST_F(EffectsTest, ChildrenKeepTheParentAlive) {
    ParticleSystem& parent = Burst("Firework", 5, 0.2f);
    GameObject& childObject = scene->CreateGameObject("Trail", &parent.GetTransform());
    childObject.SetActive(false);
    auto& child = childObject.AddComponent<ParticleSystem>();
    child.main.loop = false;
    child.main.duration = 0.1f;
    child.main.startLifetime = 1.f;
    child.emission.rateOverTime = 0.f;
    child.emission.bursts = {{0.f, 3}};
    childObject.SetActive(true);
    // 30 frames are 0.5 s: well past the parent's lifetime of 0.2 s and halfway through the
    // child's of 1 s. The flag passed to IsAlive decides whether the children count.
    StepFrames(30); // the parent's particles are gone, the child's are not
    EXPECT_FALSE(parent.IsAlive(false));
    EXPECT_TRUE(parent.IsAlive(true));
    // The flag carries the stop to the children too. If it reached the parent alone, the child's
    // three particles would keep the next check true.
    parent.Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(parent.IsAlive(true));
    parent.Play(true);
    EXPECT_TRUE(child.IsPlaying());
}

TEST_F(EffectsTest, WorldParticlesStayBehindLocalOnesFollow) {
    ParticleSystem& world = Burst("World", 1, 5.f);
    world.main.simulationSpace = SimulationSpace::World;
    ParticleSystem& local = Burst("Local", 1, 5.f);
    // Burst has already activated both systems, so anything emitted before the change of space is
    // cleared and the burst played afresh. The second system keeps its default space, which the
    // test expects to be local.
    world.Clear();
    local.Clear();
    world.Play();
    local.Play();
    StepFrames(1);
    ASSERT_EQ(world.ParticleCount(), 1);
    ASSERT_EQ(local.ParticleCount(), 1);
    // The objects move after the particles are born at x 0. With zero start speed, the particle's
    // world x shows the effect of the space alone: 0 when left behind, 3 when carried along.
    world.GetTransform().SetPosition({3.f, 0.f, 0.f});
    local.GetTransform().SetPosition({3.f, 0.f, 0.f});
    StepFrames(1);
    EXPECT_NEAR(world.WorldPosition(world.LiveParticles()[0]).x, 0.f, 1e-4f);
    EXPECT_NEAR(local.WorldPosition(local.LiveParticles()[0]).x, 3.f, 1e-4f);
}

TEST_F(EffectsTest, GravityLimitsAndShaping) {
    ParticleSystem& ps = Burst("Rain", 50, 2.f);
    ps.main.gravityModifier = 1.f;
    ps.main.maxParticles = 20;
    ps.main.startColor = Color{1.f, 0.5f, 0.f, 1.f};
    ps.main.startSize = 2.f;
    ps.overLifetime.endColorFactor = Color::White().WithAlpha(0.f);
    ps.overLifetime.endSizeFactor = 0.5f;
    // The settings above were changed on a system that was already active. Clearing, stopping and
    // playing again makes the burst of 50 run under the new limit of 20, colour and size.
    ps.Clear();
    ps.Stop();
    ps.Play();
    StepFrames(60);
    ASSERT_EQ(ps.ParticleCount(), 20) << "emission beyond the limit is dropped";
    const Particle& p = ps.LiveParticles()[0];
    // Fallen about g/2 in a second (Euler steps fall a little more), never upward.
    EXPECT_NEAR(p.position.y, -4.9f, 0.2f);
    EXPECT_NEAR(p.velocity.y, -9.81f, 0.2f);
    // Half its life gone: half the fade and the shrink.
    EXPECT_NEAR(ps.CurrentColor(p).a, 0.5f, 0.02f);
    EXPECT_NEAR(ps.CurrentColor(p).g, 0.5f, 1e-4f);
    // At 1 s of a 2 s life the size factor is halfway from 1 to 0.5, that is 0.75, and 2 * 0.75 =
    // 1.5.
    EXPECT_NEAR(ps.CurrentSize(p), 1.5f, 0.02f);
}

TEST_F(EffectsTest, SeededSystemsRepeat) {
    std::vector<ParticleSystem*> systems;
    for (const char* name : {"A", "B"}) {
        GameObject& go = scene->CreateGameObject(name);
        go.SetActive(false);
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.main.startSpeed = MinMax(1.f, 4.f);
        ps.shape.shape = ParticleSystem::ShapeType::Sphere;
        ps.shape.radius = 1.f;
        // The seed is set before activation, so the first random draw already comes from the
        // seeded sequence in both systems.
        ps.SetRandomSeed(99);
        go.SetActive(true);
        systems.push_back(&ps);
    }
    StepFrames(30);
    // With no particles the loop below would compare nothing and still pass. The equal counts
    // asserted next keep its index valid for both systems.
    ASSERT_GT(systems[0]->ParticleCount(), 0);
    ASSERT_EQ(systems[0]->ParticleCount(), systems[1]->ParticleCount());
    for (int i = 0; i < systems[0]->ParticleCount(); ++i) {
        EXPECT_EQ(systems[0]->LiveParticles()[static_cast<size_t>(i)].velocity,
                  systems[1]->LiveParticles()[static_cast<size_t>(i)].velocity);
    }
}

TEST_F(EffectsTest, EmitAndSetParticlesWorkWhileStopped) {
    ParticleSystem& ps = Burst("Manual", 0, 1.f, /*playOnAwake=*/false);
    EXPECT_FALSE(ps.IsAlive());
    ps.Emit(4);
    EXPECT_EQ(ps.ParticleCount(), 4);
    EXPECT_TRUE(ps.IsAlive());
    std::vector<Particle> copy(4);
    // The particles are edited in the caller's array and take effect when handed back. Passing 3
    // of the 4 replaces the live set, so the count falls, and x 2 at index 2 shows that the edit
    // arrived.
    ASSERT_EQ(ps.GetParticles(copy.data(), 4), 4);
    for (size_t i = 0; i < copy.size(); ++i) {
        copy[i].position = Vector3(static_cast<float>(i), 0.f, 0.f);
    }
    ps.SetParticles(copy.data(), 3);
    EXPECT_EQ(ps.ParticleCount(), 3);
    EXPECT_EQ(ps.LiveParticles()[2].position.x, 2.f);
    ps.GetGameObject().SetActive(false);
    EXPECT_EQ(ps.ParticleCount(), 0) << "a hidden system forgets its particles";
}

// The room for particles is made as they come (none before the first), up to the limit, and a
// particle keeps its state however often the room grows; a lowered limit drops the newest.
TEST_F(EffectsTest, ParticlesKeepTheirStateAsTheirRoomGrowsToTheLimit) {
    ParticleSystem& ps = Burst("Grow", 0, 10.f, /*playOnAwake=*/false);
    ps.main.startSpeed = MinMax(1.f, 4.f);
    ps.main.maxParticles = 300;
    ps.SetRandomSeed(7);
    ps.Emit(5);
    // A copy, not a view, because later emission makes the system's storage grow. The random start
    // speed makes velocity a usable mark for recognising a particle.
    const std::vector<Particle> firstFive(ps.LiveParticles().begin(), ps.LiveParticles().end());
    ps.Emit(200);
    ASSERT_EQ(ps.ParticleCount(), 205);
    for (size_t i = 0; i < firstFive.size(); ++i) {
        EXPECT_EQ(ps.LiveParticles()[i].velocity, firstFive[i].velocity);
    }
    // 205 + 200 would be 405, so 105 of these are dropped at the limit of 300.
    ps.Emit(200);
    EXPECT_EQ(ps.ParticleCount(), 300) << "no more than the limit";
    ps.main.maxParticles = 100;
    // The lowered limit is checked after another Emit: the count is cut from 300 to 100 and the
    // new particle finds no room. Index 4 still holds its first velocity, so the oldest were kept.
    ps.Emit(1);
    EXPECT_EQ(ps.ParticleCount(), 100);
    EXPECT_EQ(ps.LiveParticles()[4].velocity, firstFive[4].velocity);

    // The same seed gives the same particles whether they come in one burst or in many.
    ParticleSystem& once = Burst("Once", 0, 10.f, /*playOnAwake=*/false);
    once.main.startSpeed = MinMax(1.f, 4.f);
    once.SetRandomSeed(7);
    once.Emit(100);
    ASSERT_EQ(once.ParticleCount(), 100);
    // The first 100 particles of the other system came from its calls for 5 and then 200, while
    // these came from one call. Matching velocities show that the split does not disturb the
    // random sequence.
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(once.LiveParticles()[i].velocity, ps.LiveParticles()[i].velocity) << i;
    }
}

// --- trails and lines ---

TEST_F(EffectsTest, TrailPointsAgeOutOldestFirst) {
    GameObject& go = scene->CreateGameObject("Runner");
    auto& trail = go.AddComponent<TrailRenderer>();
    trail.time = 0.25f;
    trail.minVertexDistance = 0.5f;
    // Moves of 1 exceed the minimum distance of 0.5, so each step lays a point. After the last
    // one, the points at x 5, 4, 3 and 2 would be 0, 0.1, 0.2 and 0.3 s old, and the last is past
    // 0.25 s.
    for (int i = 0; i < 6; ++i) {
        go.GetTransform().SetPosition({static_cast<float>(i), 0.f, 0.f});
        trail.Step(0.1f);
    }
    // Points live 0.25 s: those laid at the last three steps remain.
    ASSERT_EQ(trail.PositionCount(), 3);
    EXPECT_EQ(trail.GetPosition(0).x, 3.f);
    EXPECT_EQ(trail.GetPosition(2).x, 5.f);
    EXPECT_NEAR(trail.GetAge(0), 0.2f, 1e-5f);
    EXPECT_EQ(trail.GetAge(2), 0.f);

    // Standing still lays nothing; not emitting lays nothing and the rest ages away.
    trail.Step(0.1f);
    EXPECT_EQ(trail.PositionCount(), 2);
    trail.emitting = false;
    go.GetTransform().SetPosition({10.f, 0.f, 0.f});
    trail.Step(0.1f);
    trail.Step(0.1f);
    EXPECT_EQ(trail.PositionCount(), 0);
}

TEST_F(EffectsTest, TrailRingKeepsTheNewestPoints) {
    GameObject& go = scene->CreateGameObject("Runner");
    auto& trail = go.AddComponent<TrailRenderer>();
    // Long enough that capacity, not age, removes points. Ten more are laid than fit, so x 0 to 9
    // are lost and index 0 holds x 10.
    trail.time = 1000.f;
    for (int i = 0; i < TrailRenderer::kMaxPoints + 10; ++i) {
        go.GetTransform().SetPosition({static_cast<float>(i), 0.f, 0.f});
        trail.Step(0.01f);
    }
    ASSERT_EQ(trail.PositionCount(), TrailRenderer::kMaxPoints);
    EXPECT_EQ(trail.GetPosition(0).x, 10.f);
    EXPECT_EQ(trail.GetPosition(TrailRenderer::kMaxPoints - 1).x,
              static_cast<float>(TrailRenderer::kMaxPoints + 9));
}

TEST_F(EffectsTest, EffectsDrawTogetherInFewCalls) {
    GameObject& runner = scene->CreateGameObject("Runner");
    auto& trail = runner.AddComponent<TrailRenderer>();
    for (int i = 0; i < 5; ++i) {
        runner.GetTransform().SetPosition({static_cast<float>(i) * 0.5f, 0.f, 0.f});
        StepFrames();
    }
    EXPECT_GT(trail.PositionCount(), 2);
    GameObject& lineObject = scene->CreateGameObject("Line");
    auto& line = lineObject.AddComponent<LineRenderer>();
    line.SetPositions({{-1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}});
    line.useWorldSpace = false;
    lineObject.GetTransform().SetPosition({0.f, 2.f, 0.f});
    std::vector<Vector3> world;
    line.WorldPositions(world);
    EXPECT_EQ(world[1], Vector3(0.f, 3.f, 0.f));
    Burst("Sparks", 8, 1.f);
    GameObject& shadow = scene->CreateGameObject("Shadow");
    // The decal looks straight down, so Z serves as the up hint; the Y axis would be parallel to
    // the view direction and define no rotation.
    shadow.GetTransform().SetRotation(math::LookRotation(Vector3(0.f, -1.f, 0.f), Vector3(0.f, 0.f, 1.f)));
    shadow.AddComponent<DecalProjector>();
    StepFrames();
    // Decals, then trail, line and particles: one atlas, so one call for the decal (lifted) and
    // one for the rest.
    EXPECT_EQ(Stats().drawCalls, 2);
    EXPECT_EQ(Stats().particlesDrawn, 8);
    EXPECT_TRUE(shadow.GetComponent<DecalProjector>()->IsVisible());
}

// A line whose points are due is filled by its source at the next read (a drawn frame reads it),
// once per time it is due; setting points by hand cancels what is due.
TEST_F(EffectsTest, DuePointsAreFilledAtTheNextReadOnly) {
    struct CountingSource final : LinePointSource {
        int fills = 0;
        void FillLinePoints(std::vector<Vector3>& points) override {
            ++fills;
            // The second point's x carries the number of the fill, so a reader can tell which fill
            // produced the points.
            points.assign({Vector3(0.f), Vector3(static_cast<float>(fills), 0.f, 0.f)});
        }
    } source;
    GameObject& lineObject = scene->CreateGameObject("Line");
    auto& line = lineObject.AddComponent<LineRenderer>();
    line.SetPointsDue(&source);
    EXPECT_EQ(source.fills, 0) << "nothing is worked out before it is read";
    StepFrames();
    EXPECT_EQ(source.fills, 1) << "the drawing reads the line";
    EXPECT_EQ(line.GetPosition(1), Vector3(1.f, 0.f, 0.f));
    EXPECT_FALSE(line.PointsDueFrom(&source));

    struct Case {
        const char* name;
        void (*set)(LineRenderer&);
        int points;
        int fills; // after the case
    };
    // The cases run in order on one line and one source, so points and fill counts carry over.
    // Replacing or emptying the line needs no old points and leaves fills at 1. Cutting to one
    // point or moving one needs them, so each fills first, giving 2 and then 3. Cancelling keeps
    // the two points already there.
    const Case cases[] = {
        {"points set by hand", [](LineRenderer& l) { l.SetPositions({Vector3(5.f)}); }, 1, 1},
        {"emptied", [](LineRenderer& l) { l.SetPositionCount(0); }, 0, 1},
        {"cut to one point", [](LineRenderer& l) { l.SetPositionCount(1); }, 1, 2},
        {"one point moved", [](LineRenderer& l) { l.SetPosition(0, Vector3(7.f)); }, 2, 3},
        {"cancelled", [](LineRenderer& l) { l.SetPointsDue(nullptr); }, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.SetPointsDue(&source);
        c.set(line);
        EXPECT_EQ(line.PositionCount(), c.points);
        EXPECT_EQ(source.fills, c.fills);
    }
    EXPECT_EQ(line.GetPosition(0), Vector3(7.f)) << "a moved point stays where it was put";
}

} // namespace
