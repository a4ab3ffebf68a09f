// The hair a racer is built with, and its reset by the racer's controller at each new game.
#include "game/race/RaceFixture.h"

#include "game/race/GravityHair.h"

#include "engine/input/Input.h"
#include "engine/render/LineRenderer.h"
#include "engine/runtime/WindowDriver.h"

namespace {

using racetest::RaceFixture;

class RacerHair : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        engine::Platform::Install();
        engine::Input::Reset();
    }
    void TearDown() override {
        engine::Input::Reset();
        RaceFixture::TearDown();
    }
};

TEST_F(RacerHair, EveryNewGameLeavesEachStrandWithTwoSegmentsDrawnATenthOfASecondLater) {
    Ground(-5.f, 50.f);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    ASSERT_NE(racer.hair, nullptr);
    ASSERT_EQ(racer.hair->HairStrands.size(), 1u); // a ponytail
    for (HairStrand* strand : racer.hair->HairStrands) {
        // The skull clasp rides the racer's head; the chain hangs outside the racer's hierarchy.
        EXPECT_TRUE(strand->HairPhysics->SkullClasp->GetTransform().IsChildOf(racer.GetTransform()));
        EXPECT_FALSE(strand->GetTransform().IsChildOf(racer.GetTransform()));
    }
    Seconds(0.2f); // past the reset the racer's own Reset started
    engine::Input::InjectKey(engine::KeyCode::Plus, true);
    Seconds(1.f);
    for (HairStrand* strand : racer.hair->HairStrands) {
        EXPECT_EQ(strand->HairPhysics->GetCount(), 3);
    }

    racer.Reset(); // a new game
    Frames(1);
    for (HairStrand* strand : racer.hair->HairStrands) {
        EXPECT_EQ(strand->HairPhysics->GetCount(), 2);
        EXPECT_EQ(strand->Length(), 2);
        EXPECT_EQ(strand->HairLineRenderer->LineRenderer->PositionCount(), 0);
    }
    Frames(6);
    for (HairStrand* strand : racer.hair->HairStrands) {
        EXPECT_FALSE(strand->IsResetting());
        EXPECT_GT(strand->HairLineRenderer->LineRenderer->PositionCount(), 0);
        // Rebuilt at the racer's head, wherever the racer is now.
        EXPECT_LT(glm::distance(strand->HairPhysics->FloorClasp->GetTransform().Position(),
                                strand->HairPhysics->SkullClasp->GetTransform().Position()),
                  1.f);
    }
}

TEST_F(RacerHair, TheHairComesAlongOnARun) {
    Ground(-5.f, 60.f);
    Controller& racer = Racer({0.f, 0.f, 0.f});
    Seconds(3.f);
    ASSERT_GT(Pos(racer).x, 5.f);
    for (HairStrand* strand : racer.hair->HairStrands) {
        const engine::Vector3 skull = strand->HairPhysics->SkullClasp->GetTransform().Position();
        const engine::Vector3 tip = strand->HairPhysics->FloorClasp->GetTransform().Position();
        EXPECT_LT(glm::distance(skull, tip), strand->HairPhysics->GetLength() + 0.2f);
        EXPECT_LT(tip.x, skull.x + 0.05f); // trailing behind the head
    }
}

} // namespace
