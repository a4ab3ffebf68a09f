#include "telemetry/Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using telemetry::ValueMap;

TEST(JsonFloat, SevenOrNineDigitsInTheBackendsFormat) {
    const std::pair<float, const char*> cases[] = {
        {42.f, "42.0"},
        {12.5f, "12.5"},
        {0.f, "0.0"},
        {100.f, "100.0"},
        {-2.5f, "-2.5"},
        {0.1f, "0.1"},
        {845.25f, "845.25"},
        {1234567.f, "1234567.0"},
        {1.f / 3.f, "0.333333343"},   // 7 digits do not read back as the same float
        {12345680.f, "1.234568E+07"}, // exponent 7 reaches the digit count
        {1e7f, "1E+07"},
        {16777216.f, "16777216.0"}, // needs 9 digits, and 7 < 9 keeps it fixed
        {123456789.f, "123456792.0"},
        {0.00001f, "0.00001"}, // exponent -5 is not below -5
        {0.0000015f, "1.5E-06"},
        {std::numeric_limits<float>::max(), "3.40282347E+38"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {std::numeric_limits<float>::infinity(), "null"},
    };
    for (const auto& [value, text] : cases) {
        std::string out;
        telemetry::AppendJsonFloat(out, value);
        EXPECT_EQ(out, text) << value;
        if (std::isfinite(value)) {
            EXPECT_EQ(nlohmann::json::parse(out).get<float>(), value) << out;
        }
    }
}

TEST(JsonValueMap, CompactObjectInInsertionOrder) {
    ValueMap value;
    value.SetText("app_key", "demo_prototype_app")
        .SetInt("levelId", 4)
        .SetBool("win", true)
        .SetInt("total_played_game", 17)
        .SetFloat("total_app_time", 1520.75f)
        .SetFloat("total_played_time", 730.5f)
        .SetFloat("level_time", 42.f);
    EXPECT_EQ(value.ToJson(),
              R"({"app_key":"demo_prototype_app","levelId":4,"win":true,"total_played_game":17,)"
              R"("total_app_time":1520.75,"total_played_time":730.5,"level_time":42.0})");

    auto nested = std::make_shared<ValueMap>();
    nested->SetText("say", "a \"quoted\"\nline").SetNull("nothing");
    ValueMap generic;
    generic.SetInt("levelId", 1).SetMap("value", nested).SetMap("absent", nullptr).SetInt("levelId", 2);
    EXPECT_EQ(generic.ToJson(),
              R"({"levelId":2,"value":{"say":"a \"quoted\"\nline","nothing":null},"absent":null})")
        << "setting a key again replaces its value in place";
}

// Texts plain and not, with the byte that needs escaping in the first eight bytes, in a later
// group of eight, in the bytes after the last whole group, or not at all; written after what the
// output held already.
TEST(JsonString, StandardEscapesWhereverTheByteFalls) {
    const std::string texts[] = {
        "",
        "a",
        "demo_prototype_app",
        "exactly8",
        "\"quoted at the start of a long text",
        "a long text whose quote comes late \" here",
        "a long text that ends in a backslash\\",
        "tab\tin the first group",
        "sixteen bytes!!!\n",
        std::string("nul in the tail of a long text \0", 32),
        "caf\xc3\xa9 long enough to fill groups \xe6\x97\xa5\xe6\x9c\xac",
    };
    for (const std::string& text : texts) {
        std::string out = "prefix:";
        telemetry::AppendJsonString(out, text);
        EXPECT_EQ(out, "prefix:" + nlohmann::json(text).dump()) << text;

        std::string escaped = "prefix:";
        telemetry::AppendJsonEscaped(escaped, text);
        const std::string quoted = nlohmann::json(text).dump();
        EXPECT_EQ(escaped, "prefix:" + quoted.substr(1, quoted.size() - 2)) << text;
    }
}
