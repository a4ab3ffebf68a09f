// The samples program without a window: the registry (names unique, in order), the flags, the
// list's buttons opening their sample and the way back, and every sample built and run headless
// for a few seconds without an error in the log.
#include "EngineFixture.h"

#include "samples/SampleRegistry.h"
#include "samples/SamplesCommandLine.h"
#include "samples/SamplesProgram.h"

#include "core/things/BaseSprite.h"
#include "engine/base/Log.h"
#include "engine/object/GameObject.h"
#include "engine/object/SceneManager.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/runtime/WindowDriver.h"
#include "engine/ui/UiElements.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Takes only the flags and puts a program name in front, because the parser expects argv as main
// gets it. {"--list"} thus arrives as two arguments. The vector is taken by value, so the
// insertion leaves the caller's list alone.
std::optional<SamplesCommandLine> Parse(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "racegame-samples");
    return ParseSamplesCommandLine(static_cast<int>(args.size()), args.data(), error);
}

TEST(SampleRegistryTest, SamplesAreListedByNameWithoutDuplicates) {
    const auto& all = SampleRegistry::All();
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(SampleRegistry::Duplicates().empty());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].summary.empty()) << all[i].name;
        EXPECT_NE(all[i].build, nullptr) << all[i].name;
        EXPECT_EQ(all[i].name.find(' '), std::string::npos) << "a name is one word for --sample";
        if (i > 0) {
            // Strictly less, so this checks the order and rules out two equal neighbours at once.
            EXPECT_LT(all[i - 1].name, all[i].name);
        }
        // Compares addresses: Find has to give out the registry's own entry, not a copy of it.
        EXPECT_EQ(SampleRegistry::Find(all[i].name), &all[i]);
    }
    EXPECT_EQ(SampleRegistry::Find("no-such-sample"), nullptr);
}

TEST(SampleRegistryTest, ASecondSampleOfTheSameNameIsRefusedAndReported) {
    const size_t before = SampleRegistry::All().size();
    // Taken from the registry, so the test works whatever the first sample is called. It is a
    // copy, so it does not depend on what Add does to the list.
    const std::string name = SampleRegistry::All().front().name;
    EXPECT_FALSE(SampleRegistry::Add(name, "again", [](engine::Scene&, const SampleEntry&) {}));
    EXPECT_EQ(SampleRegistry::All().size(), before);
    ASSERT_FALSE(SampleRegistry::Duplicates().empty());
    EXPECT_EQ(SampleRegistry::Duplicates().back(), name);
}

TEST(SamplesCommandLineTest, FlagsAreReadAndBadOnesRefused) {
    std::string error;
    const std::string first = SampleRegistry::All().front().name;
    auto cl =
        Parse({"--sample", first.c_str(), "--frames", "30", "--screenshot", "a.png", "--frame-time", "0.02"},
              error);
    ASSERT_TRUE(cl) << error;
    EXPECT_EQ(cl->sample, first);
    EXPECT_EQ(cl->frames, 30);
    EXPECT_EQ(cl->screenshot, "a.png");
    EXPECT_FLOAT_EQ(cl->frameTime, 0.02f);
    EXPECT_FALSE(cl->headless);

    cl = Parse({"--list"}, error);
    ASSERT_TRUE(cl);
    EXPECT_TRUE(cl->list);

    struct Bad {
        std::vector<const char*> args;
        const char* says;
    };
    // Each row pairs refused flags with a part of the message they must cause. The text is
    // searched for, so the message may say more around it.
    const std::vector<Bad> bad = {
        {{"--sample", "nope"}, "no sample is named 'nope'"},
        {{"--sample"}, "--sample needs a value"},
        {{"--frames", "-3"}, "--frames needs a whole number"},
        {{"--frames", "ten"}, "--frames needs a whole number"},
        {{"--frame-time", "0"}, "--frame-time needs seconds"},
        {{"--headless", "--screenshot", "x.png"}, "nothing is drawn with --headless"},
        {{"--fast"}, "unknown flag '--fast'"},
    };
    for (const Bad& b : bad) {
        // Cleared for each row, or a message left by the row before could satisfy the search.
        error.clear();
        EXPECT_FALSE(Parse(b.args, error)) << b.says;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
    error.clear();
    Parse({"--sample", "nope"}, error);
    EXPECT_NE(error.find(first), std::string::npos) << "the refusal names the samples there are";
}

class SamplesHeadless : public test::EngineFixture {
protected:
    // The base fixture clears the scene registry, so the sample scenes can only be registered
    // after it has run.
    void SetUp() override {
        EngineFixture::SetUp();
        engine::Platform::Install();
        RegisterSampleScenes();
    }
    // Undoes SetUp from the end: physics and platform go first, then the base fixture resets the
    // world and the registry.
    void TearDown() override {
        engine::PhysicsWorld::UninstallFromRuntime();
        engine::Platform::Uninstall();
        EngineFixture::TearDown();
    }
};

TEST_F(SamplesHeadless, TheListOpensEachSampleAndTheBackButtonReturns) {
    // Index 0 is the list. RegisterSampleScenes puts it where the base fixture had its empty
    // scene.
    engine::SceneManager::LoadSceneNow(0);
    EXPECT_TRUE(IsSampleListShown());
    for (const SampleEntry& sample : SampleRegistry::All()) {
        engine::GameObject* row = engine::SceneManager::Find("Sample_" + sample.name);
        ASSERT_NE(row, nullptr) << sample.name;
        ASSERT_TRUE(row->GetComponent<engine::Button>()->Click());
        // Opening a sample may take up to two frames after the click, as may the way back below.
        StepFrames(2);
        EXPECT_EQ(ShownSampleName(), sample.name);
        engine::GameObject* back = engine::SceneManager::Find("BackButton");
        ASSERT_NE(back, nullptr) << sample.name << " has the frame's back button";
        ASSERT_TRUE(back->GetComponent<engine::Button>()->Click());
        StepFrames(2);
        EXPECT_TRUE(IsSampleListShown()) << "back from " << sample.name;
    }
}

TEST_F(SamplesHeadless, EverySampleRunsWithoutAnErrorInTheLog) {
    for (const SampleEntry& sample : SampleRegistry::All()) {
        // A new capture for each sample, so that an error is charged to the sample that logged it.
        // While it is active the test program's own sink prints nothing, hence the message in the
        // expectation below.
        engine::ScopedLogCapture log;
        engine::SceneManager::LoadSceneNow(SampleSceneIndex(sample.name));
        // 300 frames at 60 a second are five seconds of game time.
        StepFrames(300);
        EXPECT_EQ(ShownSampleName(), sample.name);
        for (const auto& entry : log->Entries()) {
            EXPECT_NE(entry.level, engine::LogLevel::Error) << sample.name << ": " << entry.message;
        }
    }
    // An unknown name gives -1, not 0, because 0 would open the list.
    EXPECT_EQ(SampleSceneIndex("no-such-sample"), -1);
}

TEST_F(SamplesHeadless, TheSpritesSamplesFadeButtonFadesItsTreesOutAndBackIn) {
    engine::SceneManager::LoadSceneNow(SampleSceneIndex("sprites"));
    StepFrames(2);
    engine::GameObject* trees = engine::SceneManager::Find("Trees");
    engine::GameObject* fade = engine::SceneManager::Find("FadeButton");
    ASSERT_TRUE(trees != nullptr && fade != nullptr);
    // Refers to the live renderer, so the checks below see its colour change. The trees therefore
    // have to stay the same objects through both fades.
    const engine::SpriteRenderer& tree = *trees->GetComponent<BaseSprite>()->allSpriteRendererFront.front();
    ASSERT_FLOAT_EQ(tree.color.a, 1.f);
    ASSERT_TRUE(fade->GetComponent<engine::Button>()->Click());
    // One second of game time, within which the fade has to reach its end exactly.
    StepFrames(60);
    EXPECT_FLOAT_EQ(tree.color.a, 0.f) << "faded out";
    ASSERT_TRUE(fade->GetComponent<engine::Button>()->Click());
    StepFrames(60);
    EXPECT_FLOAT_EQ(tree.color.a, 1.f) << "back in";
}

} // namespace
