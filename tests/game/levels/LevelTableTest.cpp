// The level table: the parse rules (header, line feed after the last row, empty cells, carriage
// returns, signs and spaces), refusals naming the line and the problem, and the authored table.
#include "game/levels/LevelTable.h"
#include "core/ContentPath.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enum CharacterType;

// An accepted table: the test parses `text`, then compares the result with `rows` in file order
// and the log with `warnings`. An empty `warnings` is an expectation too, because a case that logs
// an unlisted warning fails.
struct GoodTable {
    const char* name;
    std::string text;
    std::vector<LevelRow> rows; // label, difficulty, start, forms
    // What the log warns about the table (after "levels.csv: "); empty: no warning.
    std::vector<std::string> warnings = {};
};

// Sets the four values a case spells out. The row's `line` and `text` stay at their defaults,
// since the test checks those against the row index and the line end, not against this row.
LevelRow Row(const char* label, AiDifficulty difficulty, CharacterType start,
             std::vector<CharacterType> forms) {
    LevelRow row;
    row.label = label;
    row.aiDifficulty = difficulty;
    row.defaultType = start;
    row.characterTypes = std::move(forms);
    return row;
}

// In the first case `1,0,2,2,4,0` splits into label 1, difficulty 0 (Easy), start 2 (sprint) and
// forms 2, 4, 0, kept in file order as sprint, swim, muscle. An empty cell among the forms is
// dropped, not read as 0: `2,,4` gives sprint and swim, where a 0 would have added muscle. A word
// there costs a warning and is left out, while a number that is no form refuses the whole table
// (see kBadTables).
const std::vector<GoodTable> kGoodTables = {
    {"TheDescribedExampleRow",
     "level,difficulty,startType,forms\n1,0,2,2,4,0\n",
     {Row("1", AiDifficulty::Easy, sprint, {sprint, swim, muscle})}},
    {"CarriageReturnsAndEmptyCells",
     "level,difficulty,startType,forms\r\n1,1,2,2,,4\r\n2,2,0,0,\r\n",
     {Row("1", AiDifficulty::Medium, sprint, {sprint, swim}),
      Row("2", AiDifficulty::Hard, muscle, {muscle})}},
    {"SignsAndWhiteSpace",
     "level,difficulty,startType,forms\n 1 , +2 , 0 , 1 ,\t3 \n",
     {Row("1", AiDifficulty::Hard, muscle, {fly, patin})}},
    {"NoOfferedForm",
     "level,difficulty,startType,forms\n1,0,4,,,\n",
     {Row("1", AiDifficulty::Easy, swim, {})}},
    {"AFormListedTwiceIsKeptTwice",
     "level,difficulty,startType,forms\n1,0,2,2,2,6\n",
     {Row("1", AiDifficulty::Easy, sprint, {sprint, sprint, luge})}},
    {"AWordAmongTheOfferedFormsIsSkipped",
     "level,difficulty,startType,forms\n1,0,2,sprint,4,,0\n",
     {Row("1", AiDifficulty::Easy, sprint, {swim, muscle})},
     {"line 2: column 4 (offered form) is 'sprint', not a whole number: skipped (the forms are 0 muscle, 1 "
      "fly, 2 sprint, 3 patin, 4 swim, 5 climb, 6 luge)"}},
    {"DifficultiesOutsideTheThreeAreKept",
     "level,difficulty,startType,forms\n1,3,2,2\n2,-1,2,2\n",
     {Row("1", static_cast<AiDifficulty>(3), sprint, {sprint}),
      Row("2", static_cast<AiDifficulty>(-1), sprint, {sprint})},
     {"line 2: column 2 (difficulty) is 3, not 0 (Easy), 1 (Medium) or 2 (Hard): the rival of this level "
      "reacts at once",
      "line 3: column 2 (difficulty) is -1, not 0 (Easy), 1 (Medium) or 2 (Hard): the rival of this level "
      "reacts at once"}},
};

// Carries the parameter and no state. The table, the error and the log capture are locals of the
// test body, so no case sees what another one left behind.
class GoodTableTest : public ::testing::TestWithParam<GoodTable> {};

TEST_P(GoodTableTest, Parses) {
    const GoodTable& c = GetParam();
    LevelTable table;
    std::string error;
    // Has to exist before the parse, because the warnings are logged during that call and read
    // back from this capture afterwards.
    engine::ScopedLogCapture log;
    ASSERT_TRUE(ParseLevelTable(c.text, "levels.csv", table, error)) << error;
    std::vector<std::string> warnings;
    for (const auto& entry : log->Entries()) {
        // Entries of other levels are passed over, so the parser may log information without
        // failing a case.
        if (entry.level == engine::LogLevel::Warning) {
            warnings.push_back(entry.message);
        }
    }
    // The prefix is the source name handed to ParseLevelTable, which is why the cases can leave it
    // out.
    std::vector<std::string> expected;
    for (const std::string& w : c.warnings) {
        expected.push_back("levels.csv: " + w);
    }
    EXPECT_EQ(warnings, expected);
    // Stops here on a wrong count, since the loop below indexes the parsed rows by the expected
    // count and would read past the end of a shorter table.
    ASSERT_EQ(table.levels.size(), c.rows.size());
    for (size_t k = 0; k < c.rows.size(); ++k) {
        const LevelRow& row = table.levels[k];
        EXPECT_EQ(row.label, c.rows[k].label) << k;
        EXPECT_EQ(row.aiDifficulty, c.rows[k].aiDifficulty) << k;
        EXPECT_EQ(row.defaultType, c.rows[k].defaultType) << k;
        EXPECT_EQ(row.characterTypes, c.rows[k].characterTypes) << k;
        EXPECT_EQ(row.line, static_cast<int>(k) + 2) << "row k is on line k + 2";
        EXPECT_EQ(row.text.find('\r'), std::string::npos) << "the row text is kept without its line end";
    }
}

// Runs the test once for each entry and names the run after its `name` field. Google Test needs
// these names to be unique and made of letters, digits and underscores, so a new case must follow
// that.
INSTANTIATE_TEST_SUITE_P(LevelTable, GoodTableTest, ::testing::ValuesIn(kGoodTables),
                         [](const auto& param) { return std::string(param.param.name); });

// A refused table. `error` is compared in full, so rewording a message in the parser means
// changing the cases that quote it.
struct BadTable {
    const char* name;
    std::string text;
    std::string error; // the whole message after "levels.csv: "
};

const std::vector<BadTable> kBadTables = {
    {"DifficultyNotANumber", "level,difficulty,startType,forms\n1,x,2\n",
     "line 2: column 2 (difficulty) is 'x', not a whole number"},
    {"DifficultyEmpty", "level,difficulty,startType,forms\n1,,2\n",
     "line 2: column 2 (difficulty) is '', not a whole number"},
    {"DifficultyWithTrailingLetters", "level,difficulty,startType,forms\r\n1,0,2\r\n2,1x,2\r\n",
     "line 3: column 2 (difficulty) is '1x', not a whole number"},
    {"DifficultyTooLarge", "level,difficulty,startType,forms\n1,99999999999,2\n",
     "line 2: column 2 (difficulty) is '99999999999', not a whole number"},
    {"StrayCarriageReturnIsShown", "level,difficulty,startType,forms\n1,\r,2\n",
     "line 2: column 2 (difficulty) is '\\r', not a whole number"},
    {"StartingFormNotAForm", "level,difficulty,startType,forms\n1,0,7\n",
     "line 2: column 3 (starting form) is 7, not a form (0 muscle, 1 fly, 2 sprint, 3 patin, 4 swim, 5 "
     "climb, 6 luge)"},
    {"StartingFormWithoutBehaviour", "level,difficulty,startType,forms\n1,0,5\n",
     "line 2: column 3 (starting form) is 5 (climb), which has no movement behaviour of its own; a level "
     "starts "
     "in 0 muscle, 1 fly, 2 sprint, 3 patin or 4 swim"},
    {"OfferedFormNotAForm", "level,difficulty,startType,forms\n1,0,2,2,9\n",
     "line 2: column 5 (offered form) is 9, not a form (0 muscle, 1 fly, 2 sprint, 3 patin, 4 swim, 5 climb, "
     "6 luge)"},
    {"TooFewColumns", "level,difficulty,startType,forms\n1,0\n",
     "line 2: has 2 column(s) but a level needs at least 3: level,difficulty,starting form"},
    {"EmptyLineBetweenRows", "level,difficulty,startType,forms\n1,0,2\n\n2,0,2\n",
     "line 3: is empty, but every line after the header is a level (level,difficulty,starting "
     "form,forms...); "
     "remove the empty line"},
    {"EmptyLineAtTheEnd", "level,difficulty,startType,forms\n1,0,2\n\r\n",
     "line 3: is empty, but every line after the header is a level (level,difficulty,starting "
     "form,forms...); "
     "remove the empty line"},
    {"NoLineFeedAfterTheLastRow", "level,difficulty,startType,forms\n1,0,2\n2,0,2",
     "line 3: the table must end with a line feed after its last line"},
    {"WhiteSpaceAfterTheLastLineFeed", "level,difficulty,startType,forms\n1,0,2\n  ",
     "line 3: white space after the last line feed"},
    // Issue 17: another header or level numbers out of order were read as if they were right.
    {"AnotherHeader", "label,difficulty,startType,forms\n1,0,2\n",
     "line 1: the header must be 'level,difficulty,startType,forms', but is "
     "'label,difficulty,startType,forms'"},
    {"ColumnsMoved", "difficulty,level,startType,forms\r\n1,0,2\r\n",
     "line 1: the header must be 'level,difficulty,startType,forms', but is "
     "'difficulty,level,startType,forms'"},
    {"LevelNumberOutOfOrder", "level,difficulty,startType,forms\n1,0,2\n3,0,2\n",
     "line 3: column 1 (level) is '3', but this line is level 2 (the levels are numbered 1, 2, 3, ... in "
     "order)"},
    {"LevelNumberFromZero", "level,difficulty,startType,forms\n0,0,2\n",
     "line 2: column 1 (level) is '0', but this line is level 1 (the levels are numbered 1, 2, 3, ... in "
     "order)"},
    {"LevelNumberAWord", "level,difficulty,startType,forms\nfirst,0,2\n",
     "line 2: column 1 (level) is 'first', but this line is level 1 (the levels are numbered 1, 2, 3, ... "
     "in order)"},
    {"HeaderOnly", "level,difficulty,startType,forms\n",
     "line 2: the table has no level; after the header line it needs one line per level"},
    {"HeaderWithoutLineFeed", "h",
     "line 1: the table must end with a line feed after its last line (and needs a header line followed by "
     "one "
     "line per level)"},
    {"Empty", "",
     "line 1: the table must end with a line feed after its last line (and needs a header line followed by "
     "one "
     "line per level)"},
};

// A fixture of its own, because TestWithParam ties a fixture to one parameter type.
class BadTableTest : public ::testing::TestWithParam<BadTable> {};

TEST_P(BadTableTest, IsRefusedWithTheLineAndTheProblem) {
    const BadTable& c = GetParam();
    LevelTable table;
    // Begins with a filled table. With an empty one, a parser that cleared its output before
    // failing would go unnoticed.
    table.levels.resize(1);
    table.levels[0].label = "kept";
    std::string error;
    EXPECT_FALSE(ParseLevelTable(c.text, "levels.csv", table, error));
    EXPECT_EQ(error, "levels.csv: " + c.error);
    // Checked before the label is read, as element 0 must exist for that.
    ASSERT_EQ(table.levels.size(), 1u) << "a refused table leaves the previous one";
    EXPECT_EQ(table.levels[0].label, "kept");
}

INSTANTIATE_TEST_SUITE_P(LevelTable, BadTableTest, ::testing::ValuesIn(kBadTables),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LevelTable, AMissingFileIsRefusedByName) {
    LevelTable table;
    std::string error;
    // Nothing was read, so the message has the path in front and no line number.
    EXPECT_FALSE(ReadLevelTable("/nonexistent/levels.csv", table, error));
    EXPECT_EQ(error, "/nonexistent/levels.csv: cannot be opened");
}

// The name takes the row index, which starts at 0, while the labels in the file start at 1: the
// row labelled 1 is Level0.
TEST(LevelTable, LevelNamesFollowTheRowIndex) {
    EXPECT_EQ(LevelTable::LevelName(0), "Level0");
    EXPECT_EQ(LevelTable::LevelName(12), "Level12");
}

// The authored table: ten levels that grow from two forms to all five, from Easy to Hard.
TEST(AuthoredLevelTable, GrowsFromTwoFormsToFiveAndFromEasyToHard) {
    LevelTable table;
    std::string error;
    ASSERT_TRUE(ReadLevelTable(ContentPath("levels.csv"), table, error)) << error;
    // Also protects the front() and back() calls below, which are undefined on an empty vector.
    ASSERT_EQ(table.levels.size(), 10u) << "the race reports 10 levels to the framework";
    EXPECT_EQ(table.levels.front().aiDifficulty, AiDifficulty::Easy);
    EXPECT_EQ(table.levels.back().aiDifficulty, AiDifficulty::Hard);
    EXPECT_EQ(table.levels.front().characterTypes.size(), 2u) << "the tutorial teaches one switch";
    // Zero lets the first row pass the comparison with its predecessor.
    size_t previousForms = 0;
    for (size_t k = 0; k < table.levels.size(); ++k) {
        const LevelRow& row = table.levels[k];
        SCOPED_TRACE(LevelTable::LevelName(static_cast<int>(k)));
        if (k > 0) {
            // Compares the enum values, which rise from 0 (Easy) to 2 (Hard). Equal neighbours
            // pass, so several levels in a row may share a difficulty.
            EXPECT_GE(row.aiDifficulty, table.levels[k - 1].aiDifficulty) << "the rival never gets easier";
        }
        EXPECT_GE(row.characterTypes.size(), previousForms) << "levels never offer fewer forms than before";
        previousForms = row.characterTypes.size();
        // The parser accepts a row whose starting form is not offered, as the NoOfferedForm case
        // shows, so the authored rows are held to this here.
        EXPECT_TRUE(row.Offers(row.defaultType)) << "the starting form has its button";
        // One flag per form number, made anew for each row: a form may return in a later level but
        // not twice in the same one. The parser keeps duplicates, so this is where they are
        // caught.
        std::vector<bool> seen(kCharacterTypeCount, false);
        for (CharacterType type : row.characterTypes) {
            EXPECT_TRUE(HasOwnBehaviour(type)) << CharacterTypeName(type) << " has no movement of its own";
            EXPECT_FALSE(seen[static_cast<size_t>(type)]) << CharacterTypeName(type) << " offered twice";
            seen[static_cast<size_t>(type)] = true;
        }
    }
    // Since the loop has ruled out duplicates and forms without movement, matching the count means
    // that the last level offers the complete set.
    EXPECT_EQ(table.levels.back().characterTypes.size(), static_cast<size_t>(kBehaviourFormCount));
}

} // namespace
