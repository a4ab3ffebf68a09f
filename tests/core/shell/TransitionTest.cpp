/*
 * Checks the timed changes of colour, alpha, position and scale that TransitionManager runs, and
 * the sprites that use them. The Transitions fixture builds a small scene with one manager, on
 * which the static calls run, and a sprite whose parts have different alphas. A test starts a
 * change, steps a number of frames of 1/60 s and compares the target with the curve's value at
 * that moment. The changes follow game time, so a test may alter the global time scale, which
 * TearDown puts back. The last test uses the whole game to show what a new game does to a running
 * change.
 */
#include "EngineFixture.h"
#include "GameCycleFixture.h"

#include "core/TransitionManager.h"
#include "core/things/BaseSprite.h"

#include "engine/base/Time.h"
#include "engine/object/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiElements.h"

#include <stdexcept>

namespace {

// Over one second its value equals the elapsed time, so the expected progress after n frames is n
// / 60.
const engine::AnimationCurve kLinear = engine::AnimationCurve::Linear(0.f, 0.f, 1.f, 1.f);

// A tolerance of 0 demands the exact colour; the tests use it where a change has to finish
// precisely on its target.
void ExpectColor(const engine::Color& actual, const engine::Color& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// A scene with the transition component and a sprite of one front and one back renderer and a text.
class Transitions : public test::EngineFixture {
protected:
    void SetUp() override {
        test::EngineFixture::SetUp();
        transitions = &scene->CreateGameObject("TransitionManager").AddComponent<TransitionManager>();
        transitions->Init(nullptr);
        engine::GameObject& spriteObject = scene->CreateGameObject("Sprite");
        sprite = &spriteObject.AddComponent<BaseSprite>();
        front = &scene->CreateGameObject("Front", &spriteObject.GetTransform())
                     .AddComponent<engine::SpriteRenderer>();
        back = &scene->CreateGameObject("Back", &spriteObject.GetTransform())
                    .AddComponent<engine::SpriteRenderer>();
        label = &scene->CreateGameObject("Label", &spriteObject.GetTransform()).AddComponent<engine::Text>();
        // The front is opaque and the back half transparent, so a test can tell an alpha relative
        // to the starting colour from one written as it is: at 0.5 the front shows 0.5 and the
        // back 0.25.
        front->color = {1.f, 0.f, 0.f, 1.f};
        back->color = {0.f, 0.f, 1.f, 0.5f};
        label->color = {1.f, 1.f, 1.f, 1.f};
        sprite->allSpriteRendererFront = {front};
        sprite->allSpriteRendererBack = {back};
        sprite->allText = {label};
    }
    void TearDown() override {
        // The time scale is global and would otherwise carry over into the next test.
        engine::Time::SetTimeScale(1.f);
        test::EngineFixture::TearDown();
    }
    engine::Text& NewText(const char* name) {
        return scene->CreateGameObject(name).AddComponent<engine::Text>();
    }

    TransitionManager* transitions = nullptr;
    BaseSprite* sprite = nullptr;
    engine::SpriteRenderer* front = nullptr;
    engine::SpriteRenderer* back = nullptr;
    engine::Text* label = nullptr;
};

TEST_F(Transitions, HalfTimeScaleStretchesDelayAndDuration) {
    engine::Time::SetTimeScale(0.5f);
    engine::Text& text = NewText("Text");
    text.color = engine::Color::Black();
    // Delay 0.5 and duration 1 of game time: 1 and 2 real seconds, 60 and 120 frames.
    TransitionManager::ChangeTextColor(text, engine::Color::Black(), engine::Color::White(), 0.5f, 1.f,
                                       kLinear);
    // Two frames short of the delay, so the colour may not have moved yet.
    StepFrames(58);
    ExpectColor(text.color, engine::Color::Black());
    // 122 frames in total, 62 of them after the delay: 62 / 120 is about 0.52, inside the
    // tolerance around 0.5.
    StepFrames(4 + 60); // half of the duration has passed
    EXPECT_NEAR(text.color.r, 0.5f, 0.03f);
    // Frame 177 of 180, just before the end; the 6 frames after it pass the end and must leave
    // pure white.
    StepFrames(55);
    EXPECT_LT(text.color.r, 1.f) << "ended before twice its duration";
    StepFrames(6);
    ExpectColor(text.color, engine::Color::White(), 0.f);
}

TEST_F(Transitions, ANewTextAlphaChangeStopsTheRunningOneEvenOnAnotherText) {
    engine::Text& first = NewText("First");
    engine::Text& second = NewText("Second");
    TransitionManager::ChangeTextAlpha(first, 0.f, 1.f, kLinear);
    StepFrames(20);
    // About 20 / 60, or 0.33. The bounds below make sure the first change is caught midway, so
    // that its stopping can be seen.
    const float firstAlpha = first.color.a;
    ASSERT_GT(firstAlpha, 0.1f);
    ASSERT_LT(firstAlpha, 0.5f);
    second.color.a = 0.f;
    TransitionManager::ChangeTextAlpha(second, 0.f, 1.f, kLinear);
    // There is one slot for text alpha, shared by all texts, so this handle now belongs to the
    // change on the second text.
    const engine::RoutineHandle running = TransitionManager::RunningTextAlpha();
    EXPECT_TRUE(running.IsRunning());
    StepFrames(30);
    EXPECT_FLOAT_EQ(first.color.a, firstAlpha) << "the first change went on";
    EXPECT_GT(second.color.a, 0.f);
    // 70 frames since the second start, more than the 60 it needs.
    StepFrames(40);
    EXPECT_FLOAT_EQ(second.color.a, 1.f);
    EXPECT_FALSE(TransitionManager::RunningTextAlpha().IsRunning())
        << "the slot is empty once the change ends";
}

TEST_F(Transitions, MoveYStartsInTheFrameOfTheCallWhileChangeScaleWaitsOneFrame) {
    // A constant curve of 1 gives the full displacement from the first step. With a curve starting
    // at 0, a step taken at once could not be told from no step.
    const engine::AnimationCurve one = engine::AnimationCurve::Constant(0.f, 1.f, 1.f);
    engine::Transform& moved = scene->CreateGameObject("Moved").GetTransform();
    engine::Transform& stretched = scene->CreateGameObject("Stretched").GetTransform();
    moved.SetLocalPosition({1.f, 2.f, 3.f});
    TransitionManager::MoveY(moved, 0.f, 1.f, 2.f, one);
    TransitionManager::ChangeScale(stretched, 0.f, 1.f, 3.f, one);
    // The height goes from 2 to 2 + 2 x 1 = 4 inside the call, while the scale is still untouched.
    EXPECT_EQ(moved.LocalPosition(), engine::Vector3(1.f, 4.f, 3.f));
    EXPECT_EQ(stretched.LocalScale(), engine::Vector3(1.f));
    StepFrames();
    // The starting scale of 1 plus 3 x 1 gives 4.
    EXPECT_EQ(stretched.LocalScale(), engine::Vector3(1.f, 4.f, 1.f)) << "only the vertical axis stretches";
    // Neither has a final step: after their duration the last frame's value stays.
    StepFrames(90);
    EXPECT_EQ(moved.LocalPosition(), engine::Vector3(1.f, 4.f, 3.f));
    EXPECT_EQ(stretched.LocalScale(), engine::Vector3(1.f, 4.f, 1.f));
}

TEST_F(Transitions, ACurveEndingAt09LeavesSpritesShortOfTheEndWhileTextsEndExactly) {
    // Stopping at 0.9 separates the two kinds of ending: a change that just keeps its last curve
    // value stays at 0.9, and one with a final step reaches the target.
    const engine::AnimationCurve toNinety = engine::AnimationCurve::Linear(0.f, 0.f, 1.f, 0.9f);
    engine::Text& text = NewText("Text");
    engine::SpriteRenderer& renderer =
        scene->CreateGameObject("Renderer").AddComponent<engine::SpriteRenderer>();
    const engine::Color from{0.f, 0.f, 0.f, 1.f};
    const engine::Color to{1.f, 1.f, 1.f, 1.f};
    TransitionManager::ChangeColor(renderer, from, to, 0.f, 0.5f, toNinety);
    TransitionManager::ChangeTextColor(text, from, to, 0.f, 0.5f, toNinety);
    TransitionManager::ChangeAlpha(*sprite, 1.f, 0.f, 0.f, 0.5f, toNinety);
    // The changes last 30 frames, so all three are over.
    StepFrames(40);
    ExpectColor(renderer.color, {0.9f, 0.9f, 0.9f, 1.f});
    ExpectColor(text.color, to, 0.f);
    // The sprite's alpha went 90 % of the way from 1 to 0, relative to its captured colours.
    EXPECT_NEAR(front->color.a, 0.1f, 1e-4f);
    // The sprite's alpha is 1 + (0 - 1) x 0.9 = 0.1, and the back renderer's own 0.5 turns it into
    // 0.05.
    EXPECT_NEAR(back->color.a, 0.05f, 1e-4f);
}

TEST_F(Transitions, ImageAlphaDarkensAllFourChannelsFromItsOpaqueColour) {
    engine::Image& image = scene->CreateGameObject("Image").AddComponent<engine::Image>();
    image.color = {1.f, 0.5f, 0.25f, 0.3f};
    engine::StartRoutine(
        *transitions, transitions->crtn_setImageAlpha(image, 0.2f, 0.5f,
                                                      engine::AnimationCurve::Linear(0.f, 1.f, 1.f, 0.5f)));
    // Before any frame has passed the alpha is already 1: the authored 0.3 is discarded, not used
    // as a factor.
    ExpectColor(image.color, {1.f, 0.5f, 0.25f, 1.f});
    StepFrames(60);
    // The curve ends at 0.5, and each channel of the opaque colour is multiplied by it, for
    // example 0.25 x 0.5 = 0.125 for blue.
    ExpectColor(image.color, {0.5f, 0.25f, 0.125f, 0.5f});
}

TEST_F(Transitions, ATargetDestroyedDuringAChangeIsLeftAlone) {
    engine::SpriteRenderer& renderer =
        scene->CreateGameObject("Doomed").AddComponent<engine::SpriteRenderer>();
    engine::Text& text = NewText("DoomedText");
    TransitionManager::ChangeColor(renderer, engine::Color::Black(), engine::Color::White(), 0.f, 1.f,
                                   kLinear);
    TransitionManager::ChangeTextAlpha(text, 0.f, 1.f, kLinear);
    TransitionManager::ChangeAlpha(*sprite, 1.f, 0.f, 0.f, 1.f, kLinear);
    // Lets the three changes get under way, so that their targets vanish in the middle and not
    // before the first step.
    StepFrames(5);
    engine::Destroy(renderer.GetGameObject());
    engine::Destroy(text.GetGameObject());
    engine::Destroy(sprite->GetGameObject());
    StepFrames(80); // the sanitizer build catches a write to a freed target
    // Losing its text must not leave the change in the shared slot.
    EXPECT_FALSE(TransitionManager::RunningTextAlpha().IsRunning());
}

TEST_F(Transitions, StartingAChangeBeforeTheInstanceIsSetIsRefused) {
    TransitionManager::SetInstance(nullptr);
    engine::Transform& moved = scene->CreateGameObject("Moved").GetTransform();
    // The refusal comes before the target is touched, so the position checked below is still the
    // origin.
    EXPECT_THROW(TransitionManager::MoveY(moved, 0.f, 1.f, 1.f, kLinear), std::logic_error);
    EXPECT_EQ(moved.LocalPosition(), engine::Vector3(0.f));
}

TEST_F(Transitions, SpriteAlphaIsRelativeToTheCapturedColours) {
    sprite->SetAlpha(0.5f);
    sprite->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(front->color.a, 0.5f) << "a second half alpha is not a quarter";
    EXPECT_FLOAT_EQ(back->color.a, 0.25f);
    // With false the green is shown but not captured, so the next SetAlpha brings back red and
    // blue. With true, further down, green becomes the colour that later alphas refer to.
    sprite->SetColor({0.f, 1.f, 0.f, 1.f}, false);
    sprite->SetAlpha(1.f);
    ExpectColor(front->color, {1.f, 0.f, 0.f, 1.f});
    ExpectColor(back->color, {0.f, 0.f, 1.f, 0.5f});
    sprite->SetColor({0.f, 1.f, 0.f, 1.f}, true);
    sprite->SetAlpha(0.5f);
    ExpectColor(front->color, {0.f, 1.f, 0.f, 0.5f});
}

TEST_F(Transitions, FadesStartFromTheirEndValueAndRunOnTheSharedComponent) {
    sprite->FadeIn(0.5f);
    // FadeIn sets the alpha to 0 inside the call, although the sprite was fully visible; FadeOut
    // likewise starts from 1.
    EXPECT_FLOAT_EQ(front->color.a, 0.f);
    StepFrames(15);
    EXPECT_GT(front->color.a, 0.f);
    EXPECT_LT(front->color.a, 1.f);
    // 45 frames since the start, past the 30 that half a second takes.
    StepFrames(30);
    EXPECT_FLOAT_EQ(front->color.a, 1.f);
    sprite->FadeOut(0.5f);
    EXPECT_FLOAT_EQ(front->color.a, 1.f);
    StepFrames(45);
    EXPECT_FLOAT_EQ(front->color.a, 0.f);
    EXPECT_FLOAT_EQ(label->color.a, 0.f);
}

TEST_F(Transitions, HideRememberingAndShowRestoreWhatWasHidden) {
    // Hidden before the sprite is, so Show must not switch it on with the others.
    back->GetGameObject().SetActive(false);
    EXPECT_TRUE(sprite->Hide(true));
    // The refused second call must not record the states again: the front would then be remembered
    // as hidden and Show would leave it off.
    EXPECT_FALSE(sprite->Hide(true)) << "already hidden";
    EXPECT_FALSE(front->GetGameObject().ActiveSelf());
    EXPECT_FALSE(sprite->IsVisible());
    EXPECT_TRUE(sprite->Show());
    EXPECT_FALSE(sprite->Show()) << "already visible";
    EXPECT_TRUE(front->GetGameObject().ActiveSelf());
    EXPECT_FALSE(back->GetGameObject().ActiveSelf()) << "the back renderer was hidden before";
    EXPECT_TRUE(label->GetGameObject().ActiveSelf());
}

} // namespace

// In the real game: a new game stops every change where it is.
using TransitionsInGame = shelltest::GameCycleFixture;

TEST_F(TransitionsInGame, ANewGameLeavesAFadingSpriteAtItsPartialAlpha) {
    StartGame();
    // The fade runs on the shared instance, so a new game can only stop it if that instance is the
    // game's own manager.
    ASSERT_EQ(TransitionManager::Instance(), game.Core().TransitionManager);
    engine::GameObject& object = engine::SceneManager::GetSceneByName("Game")->CreateGameObject("Sprite");
    auto& fading = object.AddComponent<BaseSprite>();
    auto& renderer = object.AddComponent<engine::SpriteRenderer>();
    fading.allSpriteRendererFront = {&renderer};
    fading.FadeOut(1.f);
    StepFrames(30);
    const float partial = renderer.color.a;
    ASSERT_GT(partial, 0.05f);
    ASSERT_LT(partial, 0.95f);
    game.Core().OnNewGame();
    // 90 frames since the start would have completed the one-second fade; an unchanged alpha shows
    // that it was stopped, neither finished nor reset.
    StepFrames(60);
    EXPECT_FLOAT_EQ(renderer.color.a, partial);
}
