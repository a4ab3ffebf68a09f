// Worlds built one after another: a world torn down with a kinematic racer inside a trigger volume
// and its physics hook taken out of the runtime in any of the ways a program may, then the same
// world built again. The second world must hear the same notices at the same steps as the first,
// and a kinematic racer that stood still for more than a second and is then placed inside a volume
// by its transform must enter it at the very next step.
#include "PhysicsTestSupport.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

// How the first world's physics hook is left when that world is torn down (as test fixtures and
// programs leave it before building the next world, which installs it again).
enum class HookAtTeardown { Kept, RemovedFromRuntime, Uninstalled };

class WorldRestart : public test::PhysicsFixture, public testing::WithParamInterface<HookAtTeardown> {
protected:
    // Builds the world and runs it; returns its notices as "who what other +steps since the start".
    std::vector<std::string> RunWorld() {
        // A row of track pieces: enough colliders entering at once to have Bullet's bounds tree
        // rebuilt a few steps later.
        for (int i = 0; i < 40; ++i) {
            Box("Piece" + std::to_string(i), {0.f, -1.f, 10.f + 3.f * static_cast<float>(i)},
                {2.f, 0.5f, 2.f});
        }
        GameObject& zone = Box("Zone", {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f}, "Default", "Untagged", true);
        auto& zoneJournal = zone.AddComponent<test::ContactJournal>();
        GameObject& racer = scene->CreateGameObject("Racer");
        racer.GetTransform().SetPosition({-5.f, 0.f, 0.f});
        racer.AddComponent<SphereCollider>();
        Body(racer, true);
        auto& racerJournal = racer.AddComponent<test::ContactJournal>();

        const int64_t start = PhysicsWorld::Instance().StepCount();
        StepFrames(90); // 1.5 s standing still: longer than a moved body is watched for
        EXPECT_GT(PhysicsWorld::Instance().StepCount(), start + 50) << "the physics hook steps the world";
        EXPECT_TRUE(zoneJournal.entries.empty());

        racer.GetTransform().SetPosition({0.f, 0.f, 0.f});
        const int64_t placedAt = PhysicsWorld::Instance().StepCount();
        PhysicsSteps(1);
        for (const test::ContactJournal* j : {&zoneJournal, &racerJournal}) {
            EXPECT_EQ(j->Count("enter"), 1);
            const test::ContactJournal::Entry* enter = j->First("enter");
            EXPECT_TRUE(enter != nullptr && enter->step == placedAt + 1) << "enter at the next step";
        }
        StepFrames(10); // and left inside when the world is torn down

        std::vector<std::string> notices;
        for (const auto& [who, journal] :
             {std::pair{"zone", &zoneJournal}, std::pair{"racer", &racerJournal}}) {
            for (const test::ContactJournal::Entry& e : journal->entries) {
                notices.push_back(std::string(who) + " " + e.what + " " + e.other + " +" +
                                  std::to_string(e.step - start));
            }
        }
        return notices;
    }

    void TearDownWorld(HookAtTeardown hook) {
        if (hook == HookAtTeardown::RemovedFromRuntime) {
            Runtime::Instance().RemoveHook(PhysicsWorld::InstallInRuntime());
        } else if (hook == HookAtTeardown::Uninstalled) {
            PhysicsWorld::UninstallFromRuntime();
        }
        Runtime::Instance().ResetWorld();
        EXPECT_EQ(PhysicsWorld::Instance().ColliderCount(), 0);
        EXPECT_EQ(PhysicsWorld::Instance().BodyCount(), 0);
        scene = &SceneManager::LoadSceneNow(0);
        PhysicsWorld::InstallInRuntime();
    }
};

TEST_P(WorldRestart, SecondWorldHearsWhatTheFirstHeard) {
    const std::vector<std::string> first = RunWorld();
    ASSERT_FALSE(first.empty());
    TearDownWorld(GetParam());
    const std::vector<std::string> second = RunWorld();
    EXPECT_EQ(second, first);
}

INSTANTIATE_TEST_SUITE_P(Hooks, WorldRestart,
                         testing::Values(HookAtTeardown::Kept, HookAtTeardown::RemovedFromRuntime,
                                         HookAtTeardown::Uninstalled));

TEST_F(WorldRestart, InstallingTwiceKeepsOneHookUntilTheRuntimeLetsGoOfIt) {
    const int id = PhysicsWorld::InstallInRuntime();
    EXPECT_EQ(PhysicsWorld::InstallInRuntime(), id);

    Runtime::Instance().RemoveHook(id);
    const int64_t removedAt = PhysicsWorld::Instance().StepCount();
    StepFrames(10);
    EXPECT_EQ(PhysicsWorld::Instance().StepCount(), removedAt); // nothing steps the world now

    const int again = PhysicsWorld::InstallInRuntime();
    EXPECT_NE(again, id);
    EXPECT_EQ(PhysicsWorld::InstallInRuntime(), again);
    StepFrames(10);
    EXPECT_GT(PhysicsWorld::Instance().StepCount(), removedAt);
}

} // namespace
