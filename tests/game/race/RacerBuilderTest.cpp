// The racer builder and content/racer.json: what a built racer holds, and looks refused with a
// message naming the place.
#include "RaceFixture.h"

#include "game/race/BehaviourFlyer.h"
#include "game/race/BehaviourIceSkatter.h"
#include "game/race/BehaviourMusclor.h"
#include "game/race/BehaviourRunner.h"
#include "game/race/BehaviourSwimmer.h"
#include "game/race/SkinMaterialIndex.h"

#include "engine/anim/Animator.h"

using namespace racetest;

namespace {

// Checks both ends of one path: look text is parsed into a RacerLook, and BuildRacer turns that
// look and the tuning into a game object in the fixture's scene. Builder covers the built object
// for the rival and for the player. Looks feeds small JSON texts straight to the parser, and a
// last test covers the file reader that takes a path. Expected values in the rival test come from
// the same look and tuning handed to the builder, so retuning a number does not break it.
class Builder : public RaceFixture {};

TEST_F(Builder, ARivalHasEverythingItsControllerReads) {
    RacerLook look;
    std::string error;
    // ASSERT ends the test here, since a look that failed to load would make the later comparisons
    // meaningless; the reader's message is printed with the failure.
    ASSERT_TRUE(ReadRacerLook(ContentPath("racer.json"), look, error)) << error;
    engine::GameObject& racer = BuildRacer(*scene, true, tuning, look);

    EXPECT_EQ(racer.Name(), "Ai");
    EXPECT_TRUE(racer.CompareTag("Ai"));
    EXPECT_EQ(racer.Layer(), engine::LayerMask::NameToLayer("Character"));
    // The parent must be known to exist before its name is read through the pointer on the next
    // check.
    ASSERT_NE(racer.GetTransform().Parent(), nullptr);
    EXPECT_EQ(racer.GetTransform().Parent()->GetGameObject().Name(), "AiRacer");
    auto* rb = racer.GetComponent<engine::Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->IsKinematic());

    auto* ai = racer.GetComponent<AiController>();
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->waterLayerMask, engine::LayerMask::GetMask("Water"));
    EXPECT_EQ(ai->groundLayerMask, engine::LayerMask::GetMask("Ground"));
    EXPECT_EQ(ai->destructableLayerMask, engine::LayerMask::GetMask("Destructible"));
    EXPECT_EQ(ai->wallLayerMask, engine::LayerMask::GetMask("Wall"));
    EXPECT_EQ(ai->skinMaterial, look.skins);

    // The behaviours in the order of the forms, each with its form's tuning.
    ASSERT_EQ(ai->behaviours.size(), 5u);
    EXPECT_NE(dynamic_cast<BehaviourMusclor*>(ai->behaviours[0]), nullptr);
    EXPECT_NE(dynamic_cast<BehaviourFlyer*>(ai->behaviours[1]), nullptr);
    EXPECT_NE(dynamic_cast<BehaviourRunner*>(ai->behaviours[2]), nullptr);
    EXPECT_NE(dynamic_cast<BehaviourIceSkatter*>(ai->behaviours[3]), nullptr);
    EXPECT_NE(dynamic_cast<BehaviourSwimmer*>(ai->behaviours[4]), nullptr);
    // Indexing is unchecked, so this loop relies on the size assert above: five behaviours for the
    // forms below kBehaviourFormCount. The form number serves as index into the behaviours, the
    // tuning and the look's animation sets alike, so all three must keep one order.
    for (int form = 0; form < kBehaviourFormCount; ++form) {
        const BehaviourBase& b = *ai->behaviours[static_cast<size_t>(form)];
        const FormTuning& t = tuning.Form(static_cast<CharacterType>(form));
        EXPECT_EQ(b.defaultSpeed, t.defaultSpeed);
        EXPECT_EQ(b.rampSpeed, t.rampSpeed);
        EXPECT_EQ(b.waterSpeed, t.waterSpeed);
        EXPECT_EQ(b.iceSpeed, t.iceSpeed);
        EXPECT_EQ(b.yGravity, t.yGravity);
        EXPECT_EQ(b.groundRayLength, t.groundRayLength);
        EXPECT_EQ(b.rb, rb);
        EXPECT_EQ(b.overideController, look.animationSets[static_cast<size_t>(form)]);
    }
    // The cast to a reference throws std::bad_cast on a wrong type, where the pointer casts above
    // give null.
    EXPECT_EQ(dynamic_cast<BehaviourFlyer&>(*ai->behaviours[1]).speedOnTouchTop,
              tuning.Form(CharacterType::fly).speedOnTouchTop);

    // Seven visuals, by form, each naming the skin slot of its renderer.
    ASSERT_EQ(ai->characterVisuals.size(), 7u);
    // There are more visuals than behaviours, seven against five, so this loop has its own bound,
    // kCharacterTypeCount.
    for (int form = 0; form < kCharacterTypeCount; ++form) {
        engine::GameObject& visual = *ai->characterVisuals[static_cast<size_t>(form)];
        EXPECT_EQ(visual.Name(), CharacterTypeName(static_cast<CharacterType>(form)));
        auto* slot = visual.GetComponent<SkinMaterialIndex>();
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(slot->meshRend, nullptr);
        // The whole list is compared: a second entry fails as surely as a wrong slot number.
        ASSERT_EQ(slot->skinMaterialIndex, std::vector<int>{1});
    }
    auto* animator = racer.GetComponentInChildren<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    for (const char* name :
         {"idle", "running", "falling", "swimming", "ice", "punch", "forceIdleWin", "forceIdleLoose"}) {
        EXPECT_TRUE(animator->Parameters().Has(name)) << name;
    }
    EXPECT_NE(ai->boostFx, nullptr);
    EXPECT_TRUE(static_cast<bool>(ai->SmokeFx));
}

TEST_F(Builder, ThePlayersRacerIsAPlainController) {
    engine::GameObject& racer = BuildRacer(*scene, false, tuning);
    EXPECT_TRUE(racer.CompareTag("Player"));
    EXPECT_EQ(racer.GetTransform().Parent()->GetGameObject().Name(), "PlayerRacer");
    // The cast looks at the component's runtime type, so an AiController found through its
    // Controller base would come back non-null and fail.
    EXPECT_EQ(dynamic_cast<AiController*>(racer.GetComponent<Controller>()), nullptr);
}

struct LookCase {
    const char* name;
    const char* json;
    const char* error; // "" when accepted
};

const std::vector<LookCase> kLookCases = {
    {"accepted",
     R"({"skins": ["skin_coral", "skin_teal"], "animationSets": {"muscle": "m", "fly": "f", "sprint": "s",
      "patin": "p", "swim": "w"}, "body": {"radius": 0.3, "height": 1.6}, "note": "x"})",
     ""},
    {"not JSON", "{",
     "look.json: line 1, column 2: the file ends where a field name in double quotes was expected"},
    {"unknown field", R"({"skins": ["skin_coral"], "animationSets": {}, "body": {}, "colour": 1})",
     "look.json: colour: unknown field"},
    {"no skins", R"({"skins": [], "animationSets": {}, "body": {}})",
     "look.json: skins: must be a list of at least one material name"},
    {"empty skin name", R"({"skins": ["skin_coral", ""], "animationSets": {}, "body": {}})",
     "look.json: skins[1]: must be a non-empty text"},
    {"a form without its set", R"({"skins": ["skin_coral"], "animationSets": {"muscle": "m", "fly": "f",
      "sprint": "s", "patin": "p"}, "body": {"radius": 0.3, "height": 1.6}})",
     "look.json: animationSets.swim: is missing"},
    {"a body shorter than its width",
     R"({"skins": ["skin_coral"], "animationSets": {"muscle": "m", "fly": "f",
      "sprint": "s", "patin": "p", "swim": "w"}, "body": {"radius": 0.5, "height": 0.8}})",
     "look.json: body.height: must be at least twice body.radius"},
    {"a negative radius", R"({"skins": ["skin_coral"], "animationSets": {"muscle": "m", "fly": "f",
      "sprint": "s", "patin": "p", "swim": "w"}, "body": {"radius": -1, "height": 0.8}})",
     "look.json: body.radius: must be a number from 0.05 to 1"},
};

class Looks : public ::testing::TestWithParam<LookCase> {};

TEST_P(Looks, ALookIsReadOrRefusedWithItsPlace) {
    const LookCase& c = GetParam();
    RacerLook look;
    // A marker value, so that a refused parse which had already written to the look would show.
    look.skins = {"before"};
    std::string error;
    const bool accepted = ParseRacerLook(c.json, "look.json", look, error);
    // Wrapped in std::string to test the text for emptiness; comparing the bare pointers would
    // compare addresses.
    EXPECT_EQ(accepted, std::string(c.error).empty());
    if (accepted) {
        EXPECT_EQ(look.skins, (std::vector<std::string>{"skin_coral", "skin_teal"}));
        // Index 4 is the "swim" set, matching BehaviourSwimmer's place among the behaviours.
        EXPECT_EQ(look.animationSets[4], "w");
        EXPECT_FLOAT_EQ(look.bodyHeight, 1.6f);
    } else {
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(look.skins, std::vector<std::string>{"before"}); // left as it was
    }
}

// Each row becomes a test of its own, named through CaseName; GoogleTest requires those names to
// be distinct.
INSTANTIATE_TEST_SUITE_P(File, Looks, ::testing::ValuesIn(kLookCases), CaseName<LookCase>);

// Needs no scene, hence no fixture. The path given by the caller must open the message, just as
// the label "look.json" does for parsed text.
TEST(LookFile, AMissingFileIsNamed) {
    RacerLook look;
    std::string error;
    EXPECT_FALSE(ReadRacerLook("/nonexistent/racer.json", look, error));
    EXPECT_EQ(error, "/nonexistent/racer.json: cannot be opened");
}

} // namespace
