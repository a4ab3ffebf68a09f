#pragma once
// A fresh engine world per test: one empty scene loaded, a headless driver at 60 frames per
// second on a virtual clock, and everything torn down afterwards.

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/object/SceneManager.h"
#include "engine/runtime/Runtime.h"

#include <gtest/gtest.h>

namespace test {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Runtime::Instance().ResetWorld();
        engine::SceneManager::ClearRegistry();
        engine::SceneManager::Register(0, {"Test", {}});
        scene = &engine::SceneManager::LoadSceneNow(0);
    }
    void TearDown() override {
        engine::Runtime::Instance().ResetWorld();
        engine::SceneManager::ClearRegistry();
    }
    void StepFrames(int frames = 1) { driver.Step(frames); }

    engine::Scene* scene = nullptr;
    engine::HeadlessDriver driver{1.f / 60.f};
};

} // namespace test
