// racegame run from outside, as a designer or a bot's author runs it (issue 17): the game's content
// read from --content DIR, a copy of content/ with one change, refused with the file, the place and
// the valid range, never a crash; the flags, their refusals said once, and the usage line; a
// headless run's own data folder.
#include "RacegameExecutable.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using test::Racegame;

// Reads in binary, so the text is the file's bytes unchanged. A file that cannot be opened gives
// an empty string rather than an error: Replace then finds nothing to change, and Json::parse
// throws.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates first, so a replacement shorter than the old text leaves no tail behind. The stream
// closes on return, so the whole text is on disk before a run of the game reads it.
void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Counts matches that do not overlap, since the search resumes after the whole match: "aa" is
// found once in "aaa". `part` must not be empty, or the search would never move on.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

struct Result {
    int status = -1; // the exit status; 128 + N when killed by signal N
    std::string out; // standard output and error together
};

class RacegameOutside : public ::testing::Test {
protected:
    // The folder name holds the process id and the test's name, so tests run in parallel processes
    // do not share files. A parameterized test's name has a slash in it, as in
    // "IsRefused.../ZeroSpeed", so the root is then two folders deep and create_directories is
    // needed to make both.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(::testing::TempDir()) /
               ("racegame_outside_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // A fatal failure here in SetUp keeps the test body from running, so a missing program is
        // reported as such and not as a wrong exit status.
        ASSERT_TRUE(fs::exists(Racegame())) << Racegame() << " is missing: build the racegame target";
    }
    void TearDown() override { fs::remove_all(root); }

    // `env` ("NAME=value ...") is put before the command.
    Result Run(const std::string& args, const std::string& env = "") const {
        // Each run overwrites this file, so a test that runs the game twice must keep the first
        // Result if it still needs that output.
        const fs::path out = root / "out.txt";
        // The shell splits this line, and nothing in it is quoted here: a caller whose path holds
        // a space must put the quotes in `args` itself. `2>&1` stands after the redirection to the
        // file, so that standard error goes to the file too.
        const std::string command =
            env + " " + Racegame().string() + " " + args + " > " + out.string() + " 2>&1";
        const int raw = std::system(command.c_str());
        Result result;
        // An exit with status 2 gives 2, and a death by SIGABRT (signal 6) gives 128 + 6 = 134. A
        // shell that waits for the program reports a killed child by that same sum, so the number
        // is the same whether the signal ended the shell's process or its child.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        result.out = ReadAll(out);
        return result;
    }

    // A copy of the game's content folder, to change.
    fs::path CopyOfContent(const std::string& name) const {
        const fs::path copy = root / name;
        // The recursive option brings the levels folder along. There is no overwrite option, so
        // copying onto a copy that already exists throws: a test that copies repeatedly must
        // remove the old one first.
        fs::copy(fs::path(RACE_SOURCE_DIR) / "content", copy, fs::copy_options::recursive);
        return copy;
    }

    // Headless, offline, in a data folder of the test's own, reading `content`.
    Result Play(const fs::path& content, const std::string& flags = "--frames 120") const {
        // `content` is joined in as it is, so a path with a space must arrive already in quotes.
        // The default 120 frames end a run whose content was accepted by mistake; a caller that
        // passes its own `flags` replaces that limit and must bound the run in another way.
        return Run("--headless --offline --content " + content.string() + " --data-dir " +
                   (root / "data").string() + " " + flags);
    }

    // Copies, data folder, reports and output go under this folder, so TearDown clears them with
    // one removal.
    fs::path root;
};

// Replaces the first `from` of a content file with `to`; false when the file holds no `from`.
bool Replace(const fs::path& file, const std::string& from, const std::string& to) {
    // The match is on exact text, spaces included, and only the first one changes. `from`
    // therefore carries the field name as well as the value, or it could hit another field. When
    // nothing matches, the file is left untouched.
    std::string text = ReadAll(file);
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        return false;
    }
    text.replace(at, from.size(), to);
    WriteAll(file, text);
    return true;
}

// --- Every content reader refuses a number too large, with the file and the place ----------------

struct NumberPlace {
    const char* file;   // under the content folder
    const char* value;  // a value of that file, written as in it, replaced by the number
    std::string prefix; // what stands before the value
};

// The prefix and the value together are searched for, and the number takes the value's place
// whatever its type was: `"caption": "Loading"` becomes `"caption": 1e999`. For the fields that
// hold a text or a boolean, the expected refusal is still about the number's size, not about the
// wrong type. Reformatting a content file can break a row here, which then fails at the Replace.
const std::vector<NumberPlace> kNumberPlaces = {
    {"animations.json", "1", "\"AnimationSpeed\": "},
    {"curves.json", "0", "{\"time\": 0, \"value\": "},
    {"effects.json", "5", "\"nbPooled\": "},
    {"gamestats.json", "10", "\"Priority\": "},
    {"loading.json", "\"Loading\"", "\"caption\": "},
    {"options.json", "30", "\"seed\": "},
    {"publishing.json", "false", "\"isRelease\": "},
    {"racer.json", "0.3", "\"radius\": "},
    {"sounds.json", "1.0", "\"volume\": "},
    {"texts.json", "\"Le jeu vous a plu ?\"", "\"French\": "},
    {"timewarps.json", "1.5", "\"DurationTimewarp\": "},
    {"tuning.json", "10", "\"defaultSpeed\": "},
    {"tutorials.json", "0", "\"PriorityHelp\": "},
    {"levels/Level3.json", "210", "{\"x\": "},
};

TEST_F(RacegameOutside, ANumberTooLargeInAnyContentFileIsRefusedWithTheFileAndThePlace) {
    // A double ends near 1.8e308, so 1e309 lies just past it and 1e999 far past it. The last two
    // cover a negative number and one that is too large through its 400 digits alone, with no
    // exponent.
    const std::vector<std::string> numbers = {"1e999", "1e309", "-1e400", std::string(400, '9')};
    for (const NumberPlace& place : kNumberPlaces) {
        for (const std::string& number : numbers) {
            // Cut to 12 characters, so that the number of 400 digits does not fill the failure
            // message.
            SCOPED_TRACE(std::string(place.file) + " with " + number.substr(0, 12));
            // The copy of the previous round must go: CopyOfContent cannot write over it, and its
            // changed file would spoil this round.
            fs::remove_all(root / "content");
            const fs::path content = CopyOfContent("content");
            ASSERT_TRUE(Replace(content / place.file, place.prefix + place.value, place.prefix + number));
            const Result r = Play(content);
            // 134 is 128 + SIGABRT, the end of a program that lets an exception escape; "terminate
            // called" is what the C++ runtime prints in that case. Both are looked for apart from
            // the refusal, so that a crash shows up as a crash.
            EXPECT_NE(r.status, 134) << "aborted:\n" << r.out;
            EXPECT_EQ(r.out.find("terminate called"), std::string::npos) << r.out;
            // The number is matched as a run of non-blank characters with an optional length after
            // it, so the message may shorten a long number. Line and column are only required to
            // be there, since they differ from file to file.
            const std::regex refusal(
                (content / place.file).string() +
                R"(: line [0-9]+, column [0-9]+: the number \S+( \([0-9]+ characters\))? is too large)");
            EXPECT_TRUE(std::regex_search(r.out, refusal)) << r.out;
            // The loading screen keeps its default texts when its file is refused; everything
            // else stops the run.
            if (std::string(place.file) != "loading.json") {
                EXPECT_EQ(r.status, 1) << r.out;
                EXPECT_NE(r.out.find("the game's content could not be read whole"), std::string::npos)
                    << r.out;
            }
        }
    }
}

TEST_F(RacegameOutside, ANumberTooLargeInTheLevelTableIsRefusedWithItsLine) {
    const fs::path content = CopyOfContent("content");
    ASSERT_TRUE(Replace(content / "levels.csv", "\n3,0,", "\n3," + std::string(400, '9') + ","));
    const Result r = Play(content);
    EXPECT_EQ(r.status, 1) << r.out;
    // The expected text stops after three nines and without the closing quote, so the test holds
    // however much of the 400 digits the message shows.
    EXPECT_NE(r.out.find((content / "levels.csv").string() + ": line 4: column 2 (difficulty) is '999"),
              std::string::npos)
        << r.out;
}

TEST_F(RacegameOutside, ThePublishingFileOfTheIssueIsRefusedWithItsPlace) {
    // sed 's/"isRelease": false/"isRelease": 1e999/' content/publishing.json > p.json
    const fs::path p = root / "p.json";
    // The changed copy lies outside any content folder and reaches the game through --publishing,
    // so the refusal must name the path given by that flag.
    WriteAll(p, ReadAll(fs::path(RACE_SOURCE_DIR) / "content" / "publishing.json"));
    ASSERT_TRUE(Replace(p, "\"isRelease\": false", "\"isRelease\": 1e999"));
    const Result r = Run("--headless --offline --frames 60 --data-dir " + (root / "data").string() +
                         " --publishing " + p.string());
    EXPECT_EQ(r.status, 1) << r.out;
    // The place is fixed here: moving `isRelease` to another line or column of
    // content/publishing.json means changing this text as well.
    EXPECT_NE(r.out.find(p.string() + ": line 2, column 18: the number 1e999 is too large"),
              std::string::npos)
        << r.out;
}

TEST_F(RacegameOutside, ContentNestedThousandsDeepIsRefused) {
    const fs::path content = CopyOfContent("content");
    // With the file's object as level 1 and the `skins` list as level 2, the 63rd bracket of this
    // text opens level 65, the first past the limit of 64. Counting back from the expected column
    // 75, the first bracket stands in column 13. The refusal thus comes long before the other
    // brackets are read.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    ASSERT_TRUE(Replace(content / "racer.json", "\"skin_coral\"", deep));
    const Result r = Play(content);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find((content / "racer.json").string() +
                         ": line 3, column 75: lists and objects nest deeper than 64 levels"),
              std::string::npos)
        << r.out;
}

TEST_F(RacegameOutside, ASyntaxErrorIsSaidInOurWordsWithItsLineAndColumn) {
    const fs::path content = CopyOfContent("content");
    // Only the colon is removed. The name then fills columns 3 to 9 and a space column 10, so the
    // bracket met in place of the colon is in column 11, as expected below.
    ASSERT_TRUE(Replace(content / "racer.json", "\"skins\": [", "\"skins\" ["));
    const Result r = Play(content);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find((content / "racer.json").string() +
                         ": line 3, column 11: unexpected '[' where ':' after the field name was expected"),
              std::string::npos)
        << r.out;
    // The JSON library marks its own messages with "json.exception"; finding that here would mean
    // its wording had reached the player.
    EXPECT_EQ(r.out.find("json.exception"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not valid JSON"), std::string::npos) << r.out;
}

// --- Values that break the game are refused with the file, the place and the valid range ---------

struct BadValue {
    const char* name;
    const char* file;
    // A function rather than a pair of texts, because some changes, such as growing a list to 300
    // entries, cannot be written as one replacement.
    std::function<bool(const fs::path&)> edit; // false when the edit found nothing to change
    std::string refusal;                       // what follows "<content>/<file>: "
};

// The texts are captured by value, because the returned function sits in a table and is called
// long after these parameters are gone.
std::function<bool(const fs::path&)> Swap(std::string from, std::string to) {
    return [from, to](const fs::path& file) { return Replace(file, from, to); };
}

// Changes a level file through its JSON.
std::function<bool(const fs::path&)> EditLevel(std::function<void(Json&)> change) {
    // The file is written anew by the JSON library, which changes its layout and the order of its
    // fields. Use this only where the refusal names a field, not a line and column. It returns
    // true whatever `change` did, so unlike Swap it does not tell when there was nothing to
    // change.
    return [change](const fs::path& file) {
        Json level = Json::parse(ReadAll(file));
        change(level);
        WriteAll(file, level.dump(2));
        return true;
    };
}

// Each refusal repeats the bad value as the game prints it, so 1e9 is expected as 1e+09 and
// 1000000 as 1e+06. The two coin rows reach different checks: 1e9 fails the plain range of -100 to
// 100, while 60 passes it and fails the one measured from the ground. That range reads -5 to 20
// because the ground at x=210 is at height 0.
const std::vector<BadValue> kBadValues = {
    {"AbsurdSprintSpeed", "tuning.json", Swap("\"defaultSpeed\": 10", "\"defaultSpeed\": 1e9"),
     "forms.sprint.defaultSpeed: must be above 0 and at most 50 units/s, but is 1e+09"},
    {"NegativeSpeed", "tuning.json", Swap("\"iceSpeed\": 12", "\"iceSpeed\": -12"),
     "forms.patin.iceSpeed: must be above 0 and at most 50 units/s, but is -12"},
    {"ZeroSpeed", "tuning.json", Swap("\"waterSpeed\": 9", "\"waterSpeed\": 0"),
     "forms.swim.waterSpeed: must be above 0 and at most 50 units/s, but is 0"},
    {"ZeroAnimationSpeed", "animations.json", Swap("\"AnimationSpeed\": 1", "\"AnimationSpeed\": 0"),
     "animations[0].AnimationSpeed: must be above 0 and at most 10 times, but is 0"},
    {"NegativeAnimationSpeed", "animations.json", Swap("\"AnimationSpeed\": 1", "\"AnimationSpeed\": -3"),
     "animations[0].AnimationSpeed: must be above 0 and at most 10 times, but is -3"},
    {"AbsurdAnimationSpeed", "animations.json", Swap("\"AnimationSpeed\": 1", "\"AnimationSpeed\": 1e6"),
     "animations[0].AnimationSpeed: must be above 0 and at most 10 times, but is 1e+06"},
    {"LoudVolume", "sounds.json", Swap("\"volume\": 1.0", "\"volume\": 50"),
     "sounds[1].allAudio[0].volume: must be from 0 to 1, but is 50"},
    {"NegativeVolume", "sounds.json", Swap("\"volume\": 1.0", "\"volume\": -1"),
     "sounds[1].allAudio[0].volume: must be from 0 to 1, but is -1"},
    {"LoudPopUpSound", "tutorials.json", Swap("\"volumeMult\": 1.0", "\"volumeMult\": 9"),
     "soundOnShow.volumeMult: must be from 0 to 1, but is 9"},
    {"PopUpPitchZero", "tutorials.json", Swap("\"pitchMin\": 1.0", "\"pitchMin\": 0"),
     "soundOnShow.pitchMin: must be from 0.1 to 4, but is 0"},
    {"CurveKeyAbsurd", "curves.json", Swap("{\"time\": 0, \"value\": 0}", "{\"time\": 0, \"value\": 1e30}"),
     "curveEaseInBasic.keys[0].value: must be from -10 to 10, but is 1e+30"},
    {"CurveKeyLateTime", "curves.json", Swap("{\"time\": 1, \"value\": 1}", "{\"time\": 5000, \"value\": 1}"),
     "curveEaseInBasic.keys[1].time: must be from 0 to 10, but is 5000"},
    {"CurveTangentAbsurd", "curves.json", Swap("\"outTangent\": 2}", "\"outTangent\": 1e20}"),
     "curveEaseOutBasic.keys[0].outTangent: must be from -10000 to 10000, but is 1e+20"},
    {"WarpOfAnHour", "timewarps.json", Swap("\"DurationTimewarp\": 1.5", "\"DurationTimewarp\": 3600"),
     "bulletTime.DurationTimewarp: must be from 0 to 10 s, but is 3600"},
    {"WarpTimeScaleAbsurd", "timewarps.json",
     Swap("{\"time\": 0.15, \"value\": 0.2}", "{\"time\": 0.15, \"value\": 1e9}"),
     "bulletTime.TimeScaleSinceStartWarp.keys[1].value: must be from -1 to 4, but is 1e+09"},
    {"CoinFarAbove", "levels/Level3.json", Swap("{\"x\": 210, \"y\": 3.5}", "{\"x\": 210, \"y\": 1e9}"),
     "coins[7].y: must be from -100 to 100 units, but is 1e+09"},
    {"CoinOutOfReach", "levels/Level3.json", Swap("{\"x\": 210, \"y\": 3.5}", "{\"x\": 210, \"y\": 60}"),
     "coins[7].y: must be from -5 to 20 (from 5 below to 20 above the ground at x=210), but is 60"},
    {"MoreTrackPiecesThanALevelHolds", "levels/Level3.json", EditLevel([](Json& level) {
         // The last piece is repeated, so each added entry is as well formed as the one it copies
         // and the count is what gets refused. The 300 appears again in the expected text; change
         // both together.
         while (level["track"].size() < 300) {
             level["track"].push_back(level["track"].back());
         }
     }),
     "track: holds 300 entries; a level holds at most 256"},
    {"MoreCoinsThanALevelHolds", "levels/Level3.json", EditLevel([](Json& level) {
         // Far over the limit of 256, to see that a huge list gets the same plain refusal as one
         // slightly too long.
         while (level["coins"].size() < 100000) {
             level["coins"].push_back(level["coins"].back());
         }
     }),
     "coins: holds 100000 entries; a level holds at most 256"},
    {"LevelTableHeaderWrong", "levels.csv",
     Swap("level,difficulty,startType,forms", "label,startType,difficulty,forms"),
     "line 1: the header must be 'level,difficulty,startType,forms', but is "
     "'label,startType,difficulty,forms'"},
    {"LevelNumberWrong", "levels.csv", Swap("\n2,0,2,2,1\n", "\n7,0,2,2,1\n"),
     "line 3: column 1 (level) is '7', but this line is level 2 (the levels are numbered 1, 2, 3, ... in "
     "order)"},
    {"UnknownSkin", "racer.json", Swap("\"skin_gold\"", "\"skin_golden\""),
     "skins[2]: unknown skin 'skin_golden', expected one of: racer_skin_default, skin_coral, skin_teal, "
     "skin_gold, skin_violet"},
    {"HugeBody", "racer.json", Swap("\"radius\": 0.3", "\"radius\": 1e6"),
     "body.radius: must be a number from 0.05 to 1"},
    {"PoolOfAMillion", "effects.json", Swap("\"nbPooled\": 5", "\"nbPooled\": 1000000"),
     "effects[1].nbPooled: must be from 0 to 64, but is 1e+06"},
    {"EndpointPortOutOfRange", "publishing.json",
     Swap("http://127.0.0.1:8787/ev", "http://127.0.0.1:99999/ev"),
     "properties[15].value: must be an http or https address (host name or IP address, optional port 1 to "
     "65535) whose path is /ev"},
    {"EndpointWithoutHost", "publishing.json", Swap("http://127.0.0.1:8787/ping", "http://:8787/ping"),
     "sessionPing.endPointDev: must be an http or https address (host name or IP address, optional port 1 "
     "to 65535) whose path is /ping"},
};

// RacegameOutside is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class BadValueTest : public RacegameOutside, public ::testing::WithParamInterface<BadValue> {};

TEST_P(BadValueTest, IsRefusedWithTheFileThePlaceAndTheValidRange) {
    const BadValue& c = GetParam();
    const fs::path content = CopyOfContent("content");
    // Stops here when the content no longer holds the text to swap. Without this the game would
    // run on unchanged content and the failure would point at the wrong cause.
    ASSERT_TRUE(c.edit(content / c.file)) << "nothing to change in " << c.file;
    const Result r = Play(content);
    EXPECT_EQ(r.status, 1) << r.out;
    // The file's path is part of the expected text, so a correct range reported against another
    // file fails. What follows the refusal is left open.
    EXPECT_NE(r.out.find((content / c.file).string() + ": " + c.refusal), std::string::npos) << r.out;
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Content, BadValueTest, ::testing::ValuesIn(kBadValues),
                         [](const auto& param) { return std::string(param.param.name); });

// --- --content DIR -------------------------------------------------------------------------------

TEST_F(RacegameOutside, TheContentFolderIsReadFromTheFlag) {
    // The space in the name is deliberate: it shows that the flag's value is taken whole. It is
    // also why the path is put in quotes for the shell below.
    const fs::path content = CopyOfContent("designer copy");
    // The first level without its coins: a race there collects none.
    ASSERT_TRUE(
        EditLevel([](Json& level) { level["coins"] = Json::array(); })(content / "levels/Level0.json"));
    const fs::path report = root / "report.jsonl";
    // These flags replace the default frame limit, so the run ends by finishing its single race.
    const Result r =
        Play("\"" + content.string() + "\"", "--level 1 --races 1 --seed 3 --report " + report.string());
    ASSERT_EQ(r.status, 0) << r.out;
    // One race leaves one line, so the whole report parses as one JSON value. With more races this
    // call would throw on the second line.
    const Json race = Json::parse(ReadAll(report));
    EXPECT_EQ(race["winner"], "player") << race.dump();
    EXPECT_EQ(race["coins"], 0) << race.dump();

    // A file missing from the folder is named inside it.
    fs::remove(content / "texts.json");
    const Result missing = Play("\"" + content.string() + "\"");
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_NE(missing.out.find((content / "texts.json").string() + ": cannot be opened"), std::string::npos)
        << missing.out;
}

TEST_F(RacegameOutside, AContentFolderThatIsNotThereIsRefusedAtOnce) {
    const Result r = Run("--headless --offline --content " + (root / "nowhere").string());
    EXPECT_EQ(r.status, 2) << r.out;
    // The whole output is compared, so anything printed besides the refusal, such as a notice
    // about a data folder, fails the test. Status 2 marks a refused command line; content that is
    // found but refused gives 1.
    EXPECT_EQ(r.out, "racegame: --content " + (root / "nowhere").string() + ": no such folder\n");
}

// --- Flags -----------------------------------------------------------------------------------------

TEST_F(RacegameOutside, TheUsageLineListsEveryFlag) {
    const Result r = Run("--help");
    ASSERT_EQ(r.status, 0) << r.out;
    // The usage line runs until the first line of explanations.
    const size_t end = r.out.find("\n  (");
    ASSERT_NE(end, std::string::npos) << r.out;
    const std::string usage = r.out.substr(0, end);
    // Keeps the newline at the cut, because the explanation pattern below needs one before each
    // flag.
    const std::string details = r.out.substr(end);
    const std::regex flag(R"(--[a-z][a-z-]*)");
    std::set<std::string> inUsage;
    std::set<std::string> explained;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), flag); it != std::sregex_iterator();
         ++it) {
        inUsage.insert(it->str());
    }
    // Only a flag that opens a line after exactly two spaces counts as explained; one merely
    // mentioned inside another flag's explanation does not.
    const std::regex explanation(R"(\n  (--[a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(details.begin(), details.end(), explanation);
         it != std::sregex_iterator(); ++it) {
        explained.insert((*it)[1].str());
    }
    // The usage line must name --help, but no explanation of it is required, so it is added by
    // hand before the sets are compared.
    explained.insert("--help");
    EXPECT_EQ(inUsage, explained) << r.out;
    // Equal sets would not reveal a flag missing from both the usage line and the explanations, so
    // these are asked for by name.
    for (const char* f :
         {"--content", "--screenshot", "--frame-time", "--notch", "--data-dir", "--publishing"}) {
        EXPECT_TRUE(inUsage.contains(f)) << f;
    }
}

TEST_F(RacegameOutside, ARefusedFlagIsSaidOnce) {
    // `''` reaches the program as an empty argument, which has its own refusal, unlike a flag with
    // nothing after it.
    const struct {
        std::string flags;
        std::string line;
    } cases[] = {
        {"--races x", "racegame: --races needs a whole number >= 1, got 'x'"},
        {"--frames", "racegame: --frames needs a value"},
        {"--bogus", "racegame: unknown flag '--bogus'"},
        {"--content", "racegame: --content needs a value"},
        {"--content ''", "racegame: --content needs a folder name"},
        {"--data-dir ''", "racegame: --data-dir needs a folder name"},
        {"--headless --screenshot shot.png",
         "racegame: --screenshot needs a window: a --headless run draws no pixels"},
        {"--screenshot shot.png --headless",
         "racegame: --screenshot needs a window: a --headless run draws no pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Headless and short, so that a flag taken by mistake ends the run soon all the same.
        const Result r =
            Run("--data-dir " + (root / "data").string() + " --headless --offline --frames 5 " + c.flags);
        EXPECT_EQ(r.status, 2) << r.out;
        // Searching backwards from position 0 can only match at the start, so the refusal must be
        // the very first line.
        EXPECT_EQ(r.out.rfind(c.line + "\n", 0), 0u) << r.out;
        EXPECT_EQ(Occurrences(r.out, c.line), 1u) << r.out;
        EXPECT_EQ(r.out.find("race 1"), std::string::npos) << "refused before any race:\n" << r.out;
    }
    EXPECT_FALSE(fs::exists(root / "shot.png"));
}

TEST_F(RacegameOutside, AScreenshotThatCannotBeWrittenIsSaidOnce) {
    // This run needs a real window, since --screenshot is refused together with --headless.
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display for a window";
    }
    // The parent folder is never created, so writing the picture must fail.
    const fs::path shot = root / "no such folder" / "shot.png";
    // The window's libraries keep a few allocations to the end: no leak report for this run.
    const Result r = Run("--bot terrain --frames 3 --offline --data-dir " + (root / "data").string() +
                             " --screenshot \"" + shot.string() + "\"",
                         "ASAN_OPTIONS=detect_leaks=0");
    EXPECT_EQ(r.status, 1) << r.out;
    // Counts the path rather than a wording, so the message may change as long as it names the
    // file exactly once.
    EXPECT_EQ(Occurrences(r.out, shot.string()), 1u) << r.out;
}

// --- A headless run keeps out of the player's saved progress --------------------------------------

TEST_F(RacegameOutside, AHeadlessRunWithoutADataFolderPlaysInAFreshTemporaryFolderAndSaysSo) {
    // Only the temporary folder is made beforehand. The xdg and home folders stay missing, so if
    // the game saved there, its racegame folder would be newly made and the checks below would see
    // it.
    fs::create_directories(root / "tmp");
    const std::string env = "TMPDIR=" + (root / "tmp").string() +
                            " XDG_DATA_HOME=" + (root / "xdg").string() + " HOME=" + (root / "home").string();
    const Result r = Run("--headless --offline --level 3 --races 1 --seed 3", env);
    ASSERT_EQ(r.status, 0) << r.out;
    // The group captures the folder's full path, which the store check then uses to look inside
    // it.
    const std::regex said(
        "racegame: headless without --data-dir: the store and log go to the fresh folder (" +
        (root / "tmp").string() + "/racegame-[A-Za-z0-9]{6}), not to your saved progress\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(r.out, match, said)) << r.out;
    EXPECT_TRUE(fs::exists(fs::path(match[1].str()) / "store.db")) << match[1];
    // Both places are checked: the one XDG_DATA_HOME points to and the usual one under HOME.
    EXPECT_FALSE(fs::exists(root / "xdg" / "racegame")) << "the player's own folder is left alone";
    EXPECT_FALSE(fs::exists(root / "home" / ".local" / "share" / "racegame"));

    // A second run gets a folder of its own: it starts at the saved level 1 again, not 4.
    const fs::path report = root / "report.jsonl";
    // No --level this time: the level played must come from the saved progress, which is what the
    // test is after.
    const Result again = Run("--headless --offline --races 1 --seed 3 --report " + report.string(), env);
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(Json::parse(ReadAll(report))["level"], 1);
}

} // namespace
