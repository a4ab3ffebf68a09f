// The music and voxel samples at work in the real window (under Xvfb; skipped without a display):
// the level player delivers the track's markers as the beat plays, and a drag of the mouse over
// the voxel map digs it where the pointer is.
#include "Display.h"
#include "EngineFixture.h"

#include "samples/SamplesProgram.h"

#include "core/geometry/VoxelMap.h"
#include "music/MusicLevelPlayer.h"

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/runtime/WindowDriver.h"

#include <gtest/gtest.h>

namespace {

class ToolboxSamples : public test::EngineFixture {
protected:
    void SetUp() override {
        if (!test::HasDisplay()) {
            GTEST_SKIP() << "no DISPLAY: window tests run under xvfb-run";
        }
        EngineFixture::SetUp();
        engine::WindowOptions options;
        options.openAudio = false;
        options.fixedFrameTime = 1.f / 60.f;
        options.ignoreDevicePointer = true;
        ASSERT_TRUE(window.Open(options));
        RegisterSampleScenes();
    }
    void TearDown() override {
        window.Close();
        engine::PhysicsWorld::UninstallFromRuntime();
        engine::Platform::Uninstall();
        engine::Input::Reset();
        EngineFixture::TearDown();
        engine::Camera::SetScreenSize(1080, 1920);
    }
    void Open(const std::string& name) {
        const int index = SampleSceneIndex(name);
        ASSERT_GT(index, 0) << name;
        engine::SceneManager::LoadSceneNow(index);
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(window.Frame());
        }
    }
    engine::WindowDriver window;
};

TEST_F(ToolboxSamples, TheMusicSampleDeliversTheMarkersAsTheTrackPlays) {
    Open("music");
    engine::GameObject* level = engine::SceneManager::Find("MusicLevel");
    ASSERT_NE(level, nullptr);
    auto* player = level->GetComponent<music::MusicLevelPlayer>();
    ASSERT_NE(player, nullptr);
    const size_t atStart = player->PendingCount();
    Frames(120); // two seconds: the groove's first bar
    EXPECT_LT(player->PendingCount(), atStart);
    EXPECT_GT(player->PendingCount(), 0u);
}

TEST_F(ToolboxSamples, ADragOverTheVoxelMapDigsWhereThePointerIs) {
    Open("voxels");
    engine::GameObject* object = engine::SceneManager::Find("VoxelMap");
    ASSERT_NE(object, nullptr);
    VoxelMap* map = object->GetComponent<VoxelMap>();
    ASSERT_NE(map, nullptr);
    // A spot of untouched ground: voxel (12, 3) of the map (chunk (1, 0)), digging with a circle.
    const VoxelGrid& chunk = *map->ChunkAt(1, 0);
    const Voxel& voxel = chunk.VoxelAt(4, 3);
    ASSERT_EQ(voxel.state, 1);
    const engine::Vector2 local = voxel.position + engine::Vector2(map->chunkSize.x, 0.f) - map->halfSize;
    const engine::Vector3 screen =
        engine::Camera::Main()->WorldToScreenPoint(object->GetTransform().TransformPoint({local, 0.f}));
    engine::Input::InjectPointerDown(screen.x, screen.y);
    Frames(2);
    engine::Input::InjectPointerMove(screen.x + 30.f, screen.y);
    Frames(2);
    engine::Input::InjectPointerUp(screen.x + 30.f, screen.y);
    Frames(1);
    EXPECT_EQ(voxel.state, 0);
    EXPECT_FALSE(chunk.renderers[1].wall->Triangles().empty()); // the hole has its wall
}

} // namespace
