// The shared reading of content JSON (issue 17): every problem of the text is refused in our own
// words with its line and column, never as an exception of the parser; numbers beyond a double and
// nesting past kMaxJsonDepth are refused; what JSON allows is read as the library reads it.
#include "core/ContentJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using content::Check;
using content::Json;
using content::ParseText;

// The whole error, or "" when the text was read.
std::string Problem(const std::string& text) {
    Check check("f.json");
    Json out;
    const bool read = ParseText(check, text, out);
    // The return value and the Check must agree: a text is either read with no error recorded, or
    // refused with one.
    EXPECT_EQ(read, !check.Failed());
    return check.Error();
}

// Lists inside one another with nothing in the innermost: Nested(3) gives [[[]]].
std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

TEST(ContentJson, WhatJsonAllowsIsReadAsTheLibraryReadsIt) {
    // The text opens with a UTF-8 byte order mark, which must be skipped. 18446744073709551615 is
    // the largest unsigned 64-bit integer. The 300 nines overflow any integer type but, at about
    // 1e300, still fit a double, unlike the 400 sevens refused further down. The accented e comes
    // once as an escape and once as raw UTF-8 bytes.
    const std::string text = "\xEF\xBB\xBF{\"a\": [1, -0.5e2, 1e308, 1e-400, 18446744073709551615, " +
                             std::string(300, '9') +
                             "], \"b\": \"\\u00e9\\ud83d\\ude00 caf\xC3\xA9\", \"c\": null}";
    Check check("f.json");
    Json out;
    ASSERT_TRUE(ParseText(check, text, out)) << check.Error();
    EXPECT_EQ(out, Json::parse(text));
    EXPECT_EQ(out["a"][3].get<double>(), 0.0) << "a number too small for a double is 0";
    // Exactly kMaxJsonDepth levels are still accepted; the refusal starts one level deeper.
    EXPECT_TRUE(ParseText(check, Nested(content::kMaxJsonDepth), out));
}

TEST(ContentJson, ProblemsAreSaidInOurWordsWithTheirLineAndColumn) {
    // Lines and columns count from 1, and the column starts again after a line break. A malformed
    // number is reported where the digit is missing, so "[1.]" gives column 4, but a number that
    // is too large is reported where it begins, so "[-1e400]" gives column 2. An unclosed text
    // points at its opening quote. Both nesting cases give column 65, the first bracket past 64
    // levels, however many follow.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "f.json: line 1, column 1: the file holds no JSON value"},
        {"{\"a\": 1,\n \"b\" 2}",
         "f.json: line 2, column 6: unexpected '2' where ':' after the field name was expected"},
        {"{\"a\": 1,}",
         "f.json: line 1, column 9: unexpected '}' where a field name in double quotes was expected"},
        {"[1 2]", "f.json: line 1, column 4: unexpected '2' where ',' or ']' was expected"},
        {"{\"a\": tru}",
         "f.json: line 1, column 7: unknown word; a value is a number, a text in double quotes, "
         "true, false, null, a list [...] or an object {...}"},
        {"{\"a\": \"x", "f.json: line 1, column 7: a text in double quotes is not closed"},
        {"[\"a\tb\"]",
         "f.json: line 1, column 4: a control character (byte 0x09) inside a text must be written "
         "as an escape such as \\n"},
        {"[\"\\q\"]",
         "f.json: line 1, column 3: unknown escape \\q (known: \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX)"},
        {"[\"\\ud83d\"]",
         "f.json: line 1, column 3: \\ud83d must be followed by the second half of its surrogate pair"},
        {"[\"caf\xE9\"]", "f.json: line 1, column 6: the text is not UTF-8 (byte 0xE9)"},
        {"[01]", "f.json: line 1, column 2: a number must not begin with 0 (write 7, not 07)"},
        {"[1.]", "f.json: line 1, column 4: a digit was expected after the decimal point"},
        {"[1e+]", "f.json: line 1, column 5: a digit was expected in the number's exponent"},
        {"[1] 2", "f.json: line 1, column 5: unexpected '2' after the end of the JSON value"},
        {"// note\n{}", "f.json: line 1, column 1: unexpected '/' where a value was expected"},
        // Issue 17: the parser threw for these and the game aborted.
        {"{\"isRelease\": 1e999}",
         "f.json: line 1, column 15: the number 1e999 is too large (the largest is about "
         "1.8e308)"},
        {"[\n  1e309]",
         "f.json: line 2, column 3: the number 1e309 is too large (the largest is about 1.8e308)"},
        {"[-1e400]",
         "f.json: line 1, column 2: the number -1e400 is too large (the largest is about 1.8e308)"},
        {"[" + std::string(400, '7') + "]",
         "f.json: line 1, column 2: the number 777777777777... (400 characters) is too large (the largest is "
         "about 1.8e308)"},
        {Nested(content::kMaxJsonDepth + 1),
         "f.json: line 1, column 65: lists and objects nest deeper than 64 levels"},
        {Nested(5000), "f.json: line 1, column 65: lists and objects nest deeper than 64 levels"},
    };
    for (const auto& c : cases) {
        // The trace is cut to 40 characters because the deepest case alone is 10000 brackets long.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(Problem(c.text), c.error);
        EXPECT_EQ(c.error.find("json.exception"), std::string::npos);
    }
}

TEST(ContentJson, AProblemNeverQuotesATextOfTheFile) {
    // Settings files hold keys: a refusal shows where, not what.
    const std::string error = Problem("{\"key\": \"Zq7TbWm3NcRx5Lp");
    // Column 9 is the opening quote of the value. Comparing the whole message, not just a part of
    // it, shows that nothing of the value is appended.
    EXPECT_EQ(error, "f.json: line 1, column 9: a text in double quotes is not closed");
}

TEST(ContentJson, ARangeIsStatedWithTheRefusal) {
    Check check("f.json");
    EXPECT_TRUE(content::CheckRange(check, "a", 0.5, {0.0, 1.0}));
    // The final true makes the lower limit exclusive, so the message says "above 0". Without it
    // the limits are inclusive, and the message below reads "from 0 to 1".
    EXPECT_FALSE(content::CheckRange(check, "speed", 1e9, {0.0, 50.0, "units/s", true}));
    EXPECT_EQ(check.Error(), "f.json: speed: must be above 0 and at most 50 units/s, but is 1e+09");
    // A fresh Check is needed because the first one already holds the speed error.
    Check other("f.json");
    EXPECT_FALSE(content::CheckRange(other, "volume", -1, {0.0, 1.0}));
    EXPECT_EQ(other.Error(), "f.json: volume: must be from 0 to 1, but is -1");
}

} // namespace
