/*
 * Checks the text form of custom data, first through the helpers that write and pick out single
 * pairs, then through the classes built around named values. A CustomDataDescription lists the
 * names of each type, and a CustomDataHandler holds a value for each name. ToJson takes both, and
 * constructing a handler from a description and a text reads the values back. Most expected texts
 * are compared exactly, so spacing, order and the spelling of True and False are part of the
 * format.
 */
#include "music/JsonFormat.h"
#include "music/CustomData.h"

#include <gtest/gtest.h>

using namespace music;

namespace {

// True and False are capitalized, which strict JSON doesn't accept, so a standard parser would
// refuse a text holding a bool.
TEST(JsonFormat, WritesPairsWithoutSpaces) {
    EXPECT_EQ(JsonFormat::FormatInt("speed", -3), "\"speed\":-3");
    EXPECT_EQ(JsonFormat::FormatText("label", "a b"), "\"label\":\"a b\"");
    EXPECT_EQ(JsonFormat::FormatBool("on", true), "\"on\":True");
    EXPECT_EQ(JsonFormat::FormatBool("on", false), "\"on\":False");
}

// The text is the shortest that still gives the same float, so 0.1f is written as 0.1 and not with
// the further digits of its binary value. 0.0001 stays plain while 1e-05 switches to an exponent,
// with a capital E, a sign and two digits.
TEST(JsonFormat, WritesFloatsInTheirShortestExactForm) {
    const std::pair<float, const char*> cases[] = {{1.5f, "1.5"},
                                                   {0.f, "0"},
                                                   {1e-05f, "1E-05"},
                                                   {0.1f, "0.1"},
                                                   {-2.25f, "-2.25"},
                                                   {100.f, "100"},
                                                   {0.0001f, "0.0001"},
                                                   {123456.7f, "123456.7"},
                                                   {3.4028235e38f, "3.4028235E+38"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(JsonFormat::FloatText(value), text) << value;
        // Reading back is compared with EXPECT_EQ and no tolerance, since a single lost digit
        // would change the value after saving and loading.
        EXPECT_EQ(JsonFormat::ExtractFloat("v", "{" + JsonFormat::FormatFloat("v", value) + "}"), value)
            << text;
    }
}

// Extract cuts the text into pieces and returns the one after the name, without parsing the
// structure. In the fourth case the pieces are a, b and 2, because the empty text leaves none, so
// asking for a gives b.
TEST(JsonFormat, ExtractTakesThePieceAfterTheName) {
    EXPECT_EQ(JsonFormat::Extract("b", R"({"a":1,"b":2})"), "2");
    EXPECT_EQ(JsonFormat::Extract("c", R"({"a":1,"b":2})"), "");
    EXPECT_EQ(JsonFormat::Extract("b", R"({"a":1,"b")"), "");      // the last piece
    EXPECT_EQ(JsonFormat::Extract("a", R"({"a":"","b":2})"), "b"); // empty pieces are dropped
    EXPECT_EQ(JsonFormat::Extract("x", ""), "");
}

// Zero is also a valid value, so a caller can't tell a stored 0 from a missing name or a text such
// as "fast".
TEST(JsonFormat, ExtractedNumbersAreZeroWhenAbsentOrNotNumbers) {
    const char* json = R"({"n":42,"f":-0.5,"t":"fast","e":1E-05})";
    EXPECT_EQ(JsonFormat::ExtractInt("n", json), 42);
    EXPECT_EQ(JsonFormat::ExtractInt("t", json), 0);
    EXPECT_EQ(JsonFormat::ExtractInt("f", json), 0);
    EXPECT_EQ(JsonFormat::ExtractInt("missing", json), 0);
    EXPECT_FLOAT_EQ(JsonFormat::ExtractFloat("f", json), -0.5f);
    EXPECT_FLOAT_EQ(JsonFormat::ExtractFloat("e", json), 1e-05f);
    EXPECT_FLOAT_EQ(JsonFormat::ExtractFloat("t", json), 0.f);
    EXPECT_FLOAT_EQ(JsonFormat::ExtractFloat("missing", json), 0.f);
}

TEST(JsonFormat, ExtractBoolReadsTrueInAnyCaseOnly) {
    for (const char* text : {"True", "true", "TRUE"}) {
        EXPECT_TRUE(JsonFormat::ExtractBool("b", std::string("{\"b\":") + text + "}")) << text;
    }
    for (const char* text : {"False", "1", "yes"}) {
        EXPECT_FALSE(JsonFormat::ExtractBool("b", std::string("{\"b\":") + text + "}")) << text;
    }
}

TEST(CustomData, AnEmptyDescriptionFormatsAsAnEmptyObject) {
    const CustomDataDescription none;
    EXPECT_EQ(none.FormatToJson(), "{}");
    EXPECT_EQ(CustomDataHandler::ToJson(none, CustomDataHandler(none)), "{}");
}

// The lists are filled in the reverse of the output order to show that the type decides the order.
// Within a list the given order stays: scale comes before pitch, though the alphabet would swap
// them.
TEST(CustomData, DefaultsAreWrittenIntsFirstThenFloatsTextsAndBools) {
    CustomDataDescription d;
    d.Bool = {"on"};
    d.Text = {"label"};
    d.Float = {"scale", "pitch"};
    d.Int = {"speed"};
    EXPECT_EQ(d.FormatToJson(), R"({"speed":0,"scale":0,"pitch":0,"label":"","on":False})");
}

TEST(CustomData, ValuesWrittenByAHandlerReadBack) {
    CustomDataDescription d;
    d.Int = {"speed"};
    d.Float = {"scale"};
    d.Text = {"label"};
    d.Bool = {"on"};
    CustomDataHandler h(d);
    h.IntValues["speed"] = 3;
    // 0.25 has an exact binary form, and the float maps are compared below without a tolerance.
    h.FloatValues["scale"] = 0.25f;
    h.TextValues["label"] = "fast";
    h.BoolValues["on"] = true;
    const std::string json = CustomDataHandler::ToJson(d, h);
    EXPECT_EQ(json, R"({"speed":3,"scale":0.25,"label":"fast","on":True})");
    const CustomDataHandler back(d, json);
    EXPECT_EQ(back.IntValues, h.IntValues);
    EXPECT_EQ(back.FloatValues, h.FloatValues);
    EXPECT_EQ(back.TextValues, h.TextValues);
    EXPECT_EQ(back.BoolValues, h.BoolValues);
}

// The description offers the names, but a name missing from the handler is skipped along with its
// comma, so erasing speed leaves {"lane":2}.
TEST(CustomData, OnlyTheNamesTheHandlerHoldsAreWritten) {
    CustomDataDescription d;
    d.Int = {"speed", "lane"};
    CustomDataHandler h(d);
    h.IntValues.erase("speed");
    h.IntValues["lane"] = 2;
    EXPECT_EQ(CustomDataHandler::ToJson(d, h), R"({"lane":2})");
    h.IntValues.clear();
    EXPECT_EQ(CustomDataHandler::ToJson(d, h), "{}");
}

TEST(CustomData, ReadingTakesDefaultsForWhatTheTextLacks) {
    CustomDataDescription d;
    d.Int = {"speed"};
    d.Text = {"label"};
    const CustomDataHandler h(d, R"({"other":5})");
    // The at calls throw for a missing key, so this also checks that the handler holds an entry
    // for each name the text lacks.
    EXPECT_EQ(h.IntValues.at("speed"), 0);
    EXPECT_EQ(h.TextValues.at("label"), "");
}

TEST(CustomData, ANameListedTwiceInOneListIsRefused) {
    CustomDataDescription d;
    d.Float = {"scale", "scale"};
    // The braces matter: CustomDataHandler(d) as a statement of its own would declare a new
    // variable called d and not build a handler from the description.
    EXPECT_THROW(CustomDataHandler{d}, std::invalid_argument);
    d.Float = {"scale"};
    // Ints and floats live in separate maps, so equal names in the two lists don't collide there.
    d.Int = {"scale"}; // the same name in two lists is allowed
    EXPECT_NO_THROW(CustomDataHandler{d});
}

} // namespace
