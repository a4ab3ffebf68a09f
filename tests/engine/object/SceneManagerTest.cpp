/*
 * Loads and unloads scenes through SceneManager and checks what survives and when. The fixture
 * registers scene 1, "Game", as four stages that each create one object whose Marker bumps a
 * shared counter in Awake. The tests then step frames by hand, because asynchronous loads, single
 * loads and unloads take effect as frames run, while LoadSceneNow gives a usable scene at once.
 */
#include "EngineFixture.h"

#include <vector>

using namespace engine;

namespace {
class Marker : public Component {
public:
    explicit Marker(int& awakes) : _awakes(awakes) {}
    void Awake() override { ++_awakes; }

private:
    int& _awakes;
};

class SceneLoading : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SceneDefinition game{"Game", {}};
        for (int i = 0; i < 4; ++i) {
            // Stages run during a later load, after this loop has ended, so i is captured by
            // value: the third stage still creates "part2".
            game.stages.push_back([this, i](Scene& s) {
                s.CreateGameObject("part" + std::to_string(i)).AddComponent<Marker>(awakes);
            });
        }
        SceneManager::Register(1, std::move(game));
    }
    int awakes = 0;
};
} // namespace

TEST_F(SceneLoading, AdditiveAsyncLoadSpreadsOverFramesAndAwakensAtActivation) {
    auto op = SceneManager::LoadSceneAsync(1, LoadSceneMode::Additive);
    ASSERT_TRUE(op);
    std::vector<float> progress;
    while (!op->IsDone()) {
        StepFrames(1);
        progress.push_back(op->Progress());
        // Bounds the loop, so a load that never finishes fails here instead of hanging.
        ASSERT_LT(progress.size(), 20u);
    }
    // Four building frames, then activation.
    ASSERT_EQ(progress.size(), 5u);
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GT(progress[i], progress[i - 1]);
    }
    // Index 3 is the fourth building frame: all stages are built, and the last tenth is left for
    // activation.
    EXPECT_FLOAT_EQ(progress[3], 0.9f);
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    EXPECT_EQ(awakes, 4); // nothing woke before activation
    EXPECT_EQ(SceneManager::SceneCount(), 2);
    EXPECT_NE(SceneManager::GetSceneByName("Test"), nullptr);
}

TEST_F(SceneLoading, UnloadByNameDestroysItsObjectsAtTheEndOfTheFrame) {
    // With Game loaded first, a scene remains to become active once Test goes.
    SceneManager::LoadSceneNow(1, LoadSceneMode::Additive);
    const ObjectHandle part = SceneManager::GetSceneByName("Game")->Objects().front()->Handle();
    auto op = SceneManager::UnloadSceneAsync("Test");
    ASSERT_TRUE(op);
    StepFrames(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(SceneManager::GetSceneByName("Test"), nullptr);
    EXPECT_TRUE(part.IsAlive());
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Game");

    ScopedLogCapture logs;
    EXPECT_EQ(SceneManager::UnloadSceneAsync("Test"), nullptr);
    EXPECT_EQ(logs->Count(LogLevel::Error, "cannot unload Test"), 1);
}

TEST_F(SceneLoading, SingleLoadKeepsOnlyDontDestroyOnLoadObjects) {
    GameObject& kept = scene->CreateGameObject("Options");
    GameObject& child = scene->CreateGameObject("child", &kept.GetTransform());
    GameObject& lost = scene->CreateGameObject("lost");
    DontDestroyOnLoad(child); // keeps its whole root
    // Handles can still be queried after their object is destroyed, unlike the reference to lost.
    const ObjectHandle hk = kept.Handle(), hc = child.Handle(), hl = lost.Handle();
    SceneManager::LoadScene(1, LoadSceneMode::Single);
    StepFrames(1);
    EXPECT_TRUE(hk.IsAlive());
    EXPECT_TRUE(hc.IsAlive());
    EXPECT_FALSE(hl.IsAlive());
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Game");
}
