// World sprites: drawn in the world pass while enabled and in view, with an atlas shape or their
// own picture.
#include "RenderFixture.h"

#include "engine/object/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace engine;
using SpriteRendererTest = test::RenderFixture;

TEST_F(SpriteRendererTest, DrawnWhileEnabledAndInViewOnly) {
    StepFrames();
    const int empty = Stats().drawCalls;
    GameObject& go = scene->CreateGameObject("Arrow");
    auto& sprite = go.AddComponent<SpriteRenderer>();
    sprite.sprite = {"Arrow"};
    StepFrames();
    EXPECT_TRUE(sprite.IsVisible());
    EXPECT_EQ(Stats().drawCalls, empty + 1);

    GameObject& other = scene->CreateGameObject("Photo");
    other.GetTransform().SetPosition({1.f, 0.f, 0.f});
    other.AddComponent<SpriteRenderer>().sprite = {"photo", std::make_shared<Texture>("photo", 4, 4)};
    StepFrames();
    EXPECT_EQ(Stats().drawCalls, empty + 2) << "its own texture: a draw of its own";

    go.GetTransform().SetPosition({0.f, 0.f, -50.f}); // behind the camera
    StepFrames();
    EXPECT_FALSE(sprite.IsVisible());
    EXPECT_EQ(Stats().drawCalls, empty + 1);

    other.SetActive(false);
    StepFrames();
    EXPECT_EQ(Stats().drawCalls, empty);
}

} // namespace
