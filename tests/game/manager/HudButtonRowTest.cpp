// The switch-button row: the shown buttons among the row's children are centred, `step` apart; a
// child turns into a button, or stops being one, with its components.
#include "game/manager/HudBindings.h"

#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/ui/UiElements.h"

#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

class ButtonRow : public test::EngineFixture {
protected:
    void SetUp() override {
        test::EngineFixture::SetUp();
        engine::GameObject& row = scene->CreateGameObject("Switches");
        row.AddComponent<HudButtonRow>().step = 100.f;
        for (size_t i = 0; i < children.size(); ++i) {
            children[i] = &scene->CreateGameObject("Child" + std::to_string(i), &row.GetTransform());
            children[i]->GetTransform().SetLocalPosition({kApart, 7.f, 0.f});
            if (i != kPlain) {
                children[i]->AddComponent<engine::Button>();
            }
        }
    }
    float X(size_t i) const { return children[i]->GetTransform().LocalPosition().x; }

    static constexpr size_t kPlain = 2; // the child without a Button at first
    static constexpr float kApart = 999.f;
    std::array<engine::GameObject*, 4> children{};
};

TEST_F(ButtonRow, CentresTheShownButtonsAndFollowsTheirComponents) {
    StepFrames(1);
    EXPECT_FLOAT_EQ(X(0), -100.f);
    EXPECT_FLOAT_EQ(X(1), 0.f);
    EXPECT_FLOAT_EQ(X(kPlain), kApart); // not a button: left where it is
    EXPECT_FLOAT_EQ(X(3), 100.f);
    EXPECT_FLOAT_EQ(children[3]->GetTransform().LocalPosition().y, 7.f);

    children[1]->SetActive(false);
    StepFrames(1);
    EXPECT_FLOAT_EQ(X(0), -50.f);
    EXPECT_FLOAT_EQ(X(3), 50.f);

    // A child given a Button joins the row at its place among the children.
    children[kPlain]->AddComponent<engine::Button>();
    StepFrames(1);
    EXPECT_FLOAT_EQ(X(0), -100.f);
    EXPECT_FLOAT_EQ(X(kPlain), 0.f);
    EXPECT_FLOAT_EQ(X(3), 100.f);

    // A child whose Button goes leaves it.
    engine::Destroy(*children[0]->GetComponent<engine::Button>());
    StepFrames(2);
    ASSERT_EQ(children[0]->GetComponent<engine::Button>(), nullptr);
    EXPECT_FLOAT_EQ(X(kPlain), -50.f);
    EXPECT_FLOAT_EQ(X(3), 50.f);
}

} // namespace
