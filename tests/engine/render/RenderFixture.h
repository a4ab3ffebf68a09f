#pragma once
// A headless world with the renderer in the frame loop's render phase (null backend, still gathering
// what it would draw) and a main camera at (0, 5, -10) looking at the origin, on a 540 x 960 screen.

#include "EngineFixture.h"

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"

namespace test {

class RenderFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Camera::SetScreenSize(540, 960);
        engine::RenderSystem::Instance().UseNull();
        // These tests look at what a frame would draw, so headless frames still gather it.
        engine::RenderSystem::Instance().SetDrawHeadless(true);
        engine::RenderSystem::Instance().InvalidateStaticBatches();
        engine::RenderSettings::Reset();
        hook = engine::Runtime::Instance().AddHook(engine::FramePhase::Render,
                                                   [] { engine::RenderSystem::Instance().RenderFrame(); });
        engine::GameObject& cam = scene->CreateGameObject("Camera");
        cam.SetTag(engine::Camera::kMainCameraTag);
        cam.GetTransform().SetPosition({0.f, 5.f, -10.f});
        cam.GetTransform().SetRotation(engine::math::LookRotation(engine::Vector3(0.f, -5.f, 10.f)));
        camera = &cam.AddComponent<engine::Camera>();
    }
    void TearDown() override {
        engine::Runtime::Instance().RemoveHook(hook);
        EngineFixture::TearDown();
        engine::RenderSystem::Instance().InvalidateStaticBatches();
        engine::RenderSystem::Instance().SetDrawHeadless(false);
        engine::Camera::SetScreenSize(1080, 1920);
    }
    const engine::RenderStats& Stats() const { return engine::RenderSystem::Instance().Stats(); }

    engine::Camera* camera = nullptr;
    int hook = 0;
};

} // namespace test
