/*
 * Calls the UI components directly, without pointer or frames, to check how a parent's CanvasGroup
 * and active state affect what lies below.
 */
#include "EngineFixture.h"

#include "engine/object/GameObject.h"
#include "engine/ui/UiElements.h"

using namespace engine;
using UiElements = test::EngineFixture;

TEST_F(UiElements, ButtonClicksOnlyWhenItAndEveryGroupAboveAllowIt) {
    GameObject& panel = scene->CreateGameObject("Panel");
    auto& group = panel.AddComponent<CanvasGroup>();
    GameObject& b = scene->CreateGameObject("Play", &panel.GetTransform());
    auto& button = b.AddComponent<Button>();
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });

    EXPECT_TRUE(button.Click());
    button.interactable = false;
    EXPECT_FALSE(button.Click());
    button.interactable = true;
    group.interactable = false;
    EXPECT_FALSE(button.Click());
    group.interactable = true;
    panel.SetActive(false);
    // Both interactable flags are on again here, so the inactive parent alone refuses the click.
    // Of the four calls only the first counts.
    EXPECT_FALSE(button.Click());
    EXPECT_EQ(clicks, 1);
}

// Each group's own alpha stays 0.5; only the hierarchy value is the product, 0.5 * 0.5 = 0.25.
TEST_F(UiElements, CanvasGroupAlphaMultipliesDownTheTree) {
    GameObject& outer = scene->CreateGameObject("Outer");
    outer.AddComponent<CanvasGroup>().alpha = 0.5f;
    GameObject& inner = scene->CreateGameObject("Inner", &outer.GetTransform());
    auto& group = inner.AddComponent<CanvasGroup>();
    group.alpha = 0.5f;
    EXPECT_FLOAT_EQ(group.AlphaInHierarchy(), 0.25f);
}
