// The figure file of the human puppet (content/humanoid.json): the game's own file is read whole,
// and each kind of authoring slip is refused with a message that names the file, the place and
// the problem.
#include "EngineFixture.h"

#include "core/ContentPath.h"
#include "core/things/HumanoidContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Feeds the figure reader one good input and eight bad ones. The first test reads the game's file
// directly and checks how its bones, states and links resolve. The second takes the text returned
// here as its base, makes one edit per slip, writes the result to a temporary file and reads that
// back.
std::string GameFile() {
    std::ifstream in(ContentPath("humanoid.json"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HumanoidContentTest, TheGamesFigureIsReadWhole) {
    HumanoidDefinition figure;
    std::string error;
    ASSERT_TRUE(ReadHumanoidDefinition(ContentPath("humanoid.json"), figure, error)) << error;
    const engine::SkeletalAnimationSet& set = *figure.animation;
    EXPECT_EQ(set.skeleton.BoneCount(), 11);
    EXPECT_EQ(figure.limbs.size(), 11u);
    EXPECT_EQ(set.skeleton.parents[0], -1);
    // Bone 0 is the root with parent -1, so the check starts at 1. With each parent at a lower
    // index, one forward pass over the bones meets a parent before its children.
    for (int i = 1; i < set.skeleton.BoneCount(); ++i) {
        EXPECT_LT(set.skeleton.parents[static_cast<size_t>(i)], i) << "parents come first";
    }
    EXPECT_STREQ(set.states[static_cast<size_t>(set.defaultState)].name.c_str(), "Idle");
    // Every trigger and bool of the catalogue's rows has a state (content/animations.json).
    for (const char* parameter :
         {"isIdle", "isWalking", "isRunning", "dance1", "dance2", "dance3", "death", "fail"}) {
        bool found = false;
        for (const auto& s : set.states) {
            found = found || s.parameter == parameter;
        }
        EXPECT_TRUE(found) << parameter;
    }
    const int dance = set.StateIndex("Dance1");
    // A negative index would turn into a huge size_t in the lookup below, so the test has to stop
    // here.
    ASSERT_GE(dance, 0);
    EXPECT_EQ(set.states[static_cast<size_t>(dance)].next, set.defaultState);
}

TEST(HumanoidContentTest, AuthoringSlipsAreRefusedWithTheirPlace) {
    // Only the first place where from occurs is edited, and it must match the file's text to the
    // space; says is a part of the expected message, not all of it.
    struct Slip {
        const char* from;
        const char* to;
        const char* says;
    };
    const Slip slips[] = {
        {"\"parent\": \"UpperArm.L\"", "\"parent\": \"LowerArm.L\"",
         "bones[4].parent: must name a bone listed before"},
        {"\"height\": 0.32", "\"height\": 0.1", "bones[3].limb.height: must be at least twice the radius"},
        {"\"bone\": \"Head\"", "\"bone\": \"Neck\"", "tracks[1].bone: no bone is named 'Neck'"},
        {"{\"time\": 0.5, \"rotation\": [25, 0, 0]}", "{\"time\": 0, \"rotation\": [25, 0, 0]}",
         "must come after the key before it"},
        {"\"next\": \"Idle\"", "\"next\": \"Sleep\"", "states[4].next: no state is named 'Sleep'"},
        {"\"defaultState\": \"Idle\"", "\"defaultState\": \"Walk\"",
         "defaultState: must name a state whose entry is default"},
        {"\"shape\": \"sphere\"", "\"shape\": \"cone\"",
         "bones[2].limb.shape: must be one of box, capsule, sphere"},
        {"\"color\": \"skin\"", "\"color\": \"hat\"", ".color: must name one of the outfit colours"},
    };
    const std::string original = GameFile();
    // The process id keeps test processes that run side by side from writing over each other's
    // file.
    const std::string path =
        (std::filesystem::path(::testing::TempDir()) / ("humanoid_" + std::to_string(getpid()) + ".json"))
            .string();
    for (const Slip& slip : slips) {
        std::string text = original;
        const size_t at = text.find(slip.from);
        ASSERT_NE(at, std::string::npos) << slip.from;
        text.replace(at, std::string(slip.from).size(), slip.to);
        // The stream is a temporary that closes at the semicolon, so the text is written out
        // before the reader opens the file.
        std::ofstream(path, std::ios::trunc) << text;
        HumanoidDefinition figure;
        std::string error;
        EXPECT_FALSE(ReadHumanoidDefinition(path, figure, error)) << slip.to;
        EXPECT_NE(error.find(slip.says), std::string::npos) << error;
        // rfind with position 0 can match only at the very start, which makes this a starts-with
        // test.
        EXPECT_EQ(error.rfind(path, 0), 0u) << "the message starts with the file: " << error;
        EXPECT_EQ(figure.animation, nullptr) << "a refused file leaves nothing half read";
    }
    std::filesystem::remove(path);
}

} // namespace
