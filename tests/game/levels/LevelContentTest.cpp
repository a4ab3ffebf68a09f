// Reading the table, the level files and the tuning together: the checks across files, and the
// refusal logged and reported with the file and the place.
#include "game/levels/LevelContent.h"
#include "core/ContentPath.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using engine::ScopedLogCapture;

// A course of ground and water, with one zone whose form and tutorial flag the test chooses.
std::string Level(const char* wanted, bool tuto) {
    // The wanted form is pasted between the quotes without escaping, so pass a bare form name. The
    // zone ends at 18, 2 units before the water at 20, and the last ground runs to 60, well past
    // the finish line at 40, because the finish area after the line needs ground too.
    return std::string(R"({"start": {"x": 0}, "finish": {"x": 40},
      "track": [{"kind": "ground", "from": -2, "to": 20, "y": 0},
                {"kind": "water", "from": 20, "to": 30, "y": -0.5},
                {"kind": "ramp", "from": 30, "to": 34, "y": -0.5, "toY": 0},
                {"kind": "ground", "from": 34, "to": 60, "y": 0}],
      "perfectZones": [{"from": 14, "to": 18, "wantedType": ")") +
           wanted + R"(", "showTuto": )" + (tuto ? "true" : "false") + "}]}";
}

// A content folder of its own, with the authored tuning file and a table of two levels.
class LevelContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so tests of this suite running side by side
        // do not overwrite each other's files.
        dir = fs::temp_directory_path() /
              ("race_levels_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that died before TearDown leaves its folder behind, and copy_file refuses a
        // destination that exists, so the old folder goes first.
        fs::remove_all(dir);
        fs::create_directories(dir / "levels");
        fs::copy_file(ContentPath("tuning.json"), dir / "tuning.json");
        Write("levels.csv", "level,difficulty,startType,forms\n1,0,2,2,4\n2,1,2,2,4,1\n");
        Write("levels/Level0.json", Level("swim", true));
        Write("levels/Level1.json", Level("swim", false));
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the loader reads it. An existing file of that name is replaced.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string Dir() const { return dir.string() + "/"; }

    // Loads, expects a refusal with `problem` (after the content folder), logged once as an error.
    void ExpectRefused(const std::string& problem) {
        // The capture must exist before the load, or the logged error would not be counted.
        ScopedLogCapture log;
        LevelContent content;
        // No table in these tests has 5 rows, so a size of 5 afterwards cannot come from a load
        // that was half carried out.
        content.levels.resize(5);
        std::string error;
        EXPECT_FALSE(LoadLevelContent(Dir(), content, error));
        EXPECT_EQ(error, Dir() + problem);
        EXPECT_EQ(log->Count(LogLevel::Error, "[Levels] " + error), 1) << "logged as an error";
        EXPECT_EQ(content.levels.size(), 5u) << "a refusal leaves the content as it was";
    }

    fs::path dir;
};

TEST_F(LevelContentTest, ReadsEveryLevelOfTheTableWithItsTuning) {
    LevelContent content;
    std::string error;
    ASSERT_TRUE(LoadLevelContent(dir.string(), content, error)) << error; // without the final '/'
    ASSERT_EQ(content.levels.size(), 2u);
    // The folder was given without its slash, yet the path matches Dir(), which has one: the
    // loader adds it.
    EXPECT_EQ(content.levels[1].file, Dir() + "levels/Level1.json");
    EXPECT_TRUE(content.levels[0].perfectZones[0].showTuto);
    EXPECT_GT(content.tuning.Form(CharacterType::swim).waterSpeed, 0.f);
}

TEST_F(LevelContentTest, ARowWithoutItsLevelFileIsRefused) {
    Write("levels.csv", "level,difficulty,startType,forms\n1,0,2,2,4\n2,1,2,2,4\n3,1,2,2,4\n");
    ExpectRefused("levels/Level2.json: cannot be opened (the level of " + Dir() + "levels.csv line 4)");
}

TEST_F(LevelContentTest, AMalformedLevelFileNamesTheTableLine) {
    Write("levels/Level1.json", "{\"start\": {\"x\": 0}}");
    ExpectRefused("levels/Level1.json: finish: is missing (the level of " + Dir() + "levels.csv line 3)");
}

TEST_F(LevelContentTest, AZoneMustWantAFormTheLevelOffers) {
    // The second row offers forms 2, 4 and 1, and the message lists them in the order of the row.
    Write("levels/Level1.json", Level("patin", false));
    ExpectRefused("levels/Level1.json: perfectZones[0].wantedType: 'patin' is not offered by this level (" +
                  Dir() + "levels.csv line 3 offers sprint, swim, fly)");
}

TEST_F(LevelContentTest, OnlyTheFirstLevelRunsTheTutorial) {
    Write("levels/Level1.json", Level("swim", true));
    ExpectRefused(
        "levels/Level1.json: perfectZones[0].showTuto: only the first level (Level0) runs the tutorial; "
        "it shows that level's buttons");
}

TEST_F(LevelContentTest, TheTutorialCannotWantTheStartingForm) {
    // Sprint is offered by the first row, so only its being the starting form is left to refuse.
    Write("levels/Level0.json", Level("sprint", true));
    ExpectRefused(
        "levels/Level0.json: perfectZones[0].wantedType: a tutorial zone cannot want the starting form "
        "'sprint': the tutorial shows its button greyed");
}

TEST_F(LevelContentTest, AMalformedTableOrTuningIsRefused) {
    Write("levels.csv", "level,difficulty,startType,forms\n1,0,2,2,4\n2,hard,2,2,4\n");
    ExpectRefused("levels.csv: line 3: column 2 (difficulty) is 'hard', not a whole number");
    // The table is made valid again so that the tuning is the only thing wrong. One row is enough,
    // as Level0.json is still there.
    Write("levels.csv", "level,difficulty,startType,forms\n1,0,2,2,4\n");
    Write("tuning.json", "{\"forms\": {}}");
    ExpectRefused("tuning.json: forms.muscle: is missing");
}

} // namespace
