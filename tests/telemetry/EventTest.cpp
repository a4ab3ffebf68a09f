/*
 * Pins down the JSON text of events and the rules of the builder behind it. Many tests run a table
 * of small functions, so that one loop can compare each result, or the message of each exception
 * caught by ExpectThrows, with the expected text. Encoding is checked twice over: against exact
 * bytes, and by reading the output back with an independent parser. The last two tests cover the
 * null check and the result type that stand beside events.
 */
#include "telemetry/Event.h"
#include "telemetry/Json.h"
#include "telemetry/Precondition.h"
#include "telemetry/Result.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <memory>

using telemetry::Event;
using telemetry::Fields;

namespace {

// The value a catalogue event carries: itself compact JSON, quoted inside the outer event.
std::string StartLevelValue() {
    // The entries come out in the order they are set here, and the wire example further down
    // relies on that order. The floats are exact in binary, so they print as 845.25 and 402.5.
    telemetry::ValueMap value;
    value.SetText("app_key", "demo_prototype_app")
        .SetInt("levelId", 3)
        .SetInt("total_played_game", 12)
        .SetFloat("total_app_time", 845.25f)
        .SetFloat("total_played_time", 402.5f);
    return value.ToJson();
}

// The fields are put in a mixed order on purpose: the integer and the boolean come before two of
// the texts. The encoded event has to group them, giving installation_id, vendor_id,
// apps_flyer_id, online, local_ts_millis.
Event Enriched(const char* type, const std::string& value, int64_t millis) {
    return Event::Builder(type, value)
        .Put("installation_id", "6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35")
        .Put("local_ts_millis", millis)
        .Put("online", true)
        .Put("vendor_id", "android-vendor-id")
        .Put("apps_flyer_id", "1690000000000-1234567")
        .Build();
}

// Turns a refusal into its message so that tables can compare texts. Only std::invalid_argument is
// caught; another type of exception passes through and fails the test.
std::string ExpectThrows(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    // A text in place of a message, so that a call which throws nothing shows up in the
    // comparison, and so that a test can also expect exactly that.
    return "(nothing thrown)";
}

} // namespace

TEST(EventJson, WireExamplesByteForByte) {
    // The two ends of the range have to be written digit for digit. The lowest value has no
    // positive counterpart in 64 bits, so an encoder that negates first and then prints would get
    // it wrong.
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    const int64_t highest = std::numeric_limits<int64_t>::max();
    const std::pair<std::function<std::string()>, std::string> cases[] = {
        {[] { return Event::ToJson(Event::Builder("X", "Y").Build()); }, R"({"event_type":"X","value":"Y"})"},
        // Strings first, then booleans, then integers, whatever the order of the Put calls.
        {[] {
             return Event::ToJson(Event::Builder("X", "Y")
                                      .Put("online", true)
                                      .Put("local_ts_millis", 42)
                                      .Put("vendor_id", "v")
                                      .Build());
         },
         R"({"event_type":"X","value":"Y","vendor_id":"v","online":true,"local_ts_millis":42})"},
        {[] { return Event::ToJson(Event::Builder("X", "say \"hi\"").Build()); },
         R"({"event_type":"X","value":"say \"hi\""})"},
        {[&] {
             // The boolean is put last and still comes out ahead of the three integers, which keep
             // their own order a, b, c.
             return Event::ToJson(Event::Builder("X", "")
                                      .Put("a", -7)
                                      .Put("b", lowest)
                                      .Put("c", highest)
                                      .Put("d", false)
                                      .Build());
         },
         R"({"event_type":"X","value":"","d":false,"a":-7,"b":-9223372036854775808,"c":9223372036854775807})"},
        {[] { return Event::ToJson(std::vector<Event>{}); }, R"({"events":[]})"},
        {[] {
             // A list is wrapped in an object under the key events. The case before it shows that
             // an empty list still gives that object, with an empty array inside.
             return Event::ToJson(
                 std::vector<Event>{Event::Builder("A", "1").Build(), Event::Builder("B", "2").Build()});
         },
         R"({"events":[{"event_type":"A","value":"1"},{"event_type":"B","value":"2"}]})"},
        // A whole batch as the backend receives it.
        {[] {
             // The value is itself JSON and is escaped once as text, so each of its quotes becomes
             // a backslash and a quote. The backend therefore decodes twice: first the batch, then
             // the value.
             return Event::ToJson(
                 std::vector<Event>{Enriched("start_level", StartLevelValue(), 1690000123456),
                                    Enriched("simulate_ad_display", "", 1690000124001)});
         },
         R"({"events":[{"event_type":"start_level","value":"{\"app_key\":\"demo_prototype_app\",\"levelId\":3,)"
         R"(\"total_played_game\":12,\"total_app_time\":845.25,\"total_played_time\":402.5}",)"
         R"("installation_id":"6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35","vendor_id":"android-vendor-id",)"
         R"("apps_flyer_id":"1690000000000-1234567","online":true,"local_ts_millis":1690000123456},)"
         R"({"event_type":"simulate_ad_display","value":"","installation_id":"6f1c2a9e-3b7d-4e8a-9c0f-2d4b6a8e1f35",)"
         R"("vendor_id":"android-vendor-id","apps_flyer_id":"1690000000000-1234567","online":true,)"
         R"("local_ts_millis":1690000124001}]})"},
    };
    for (const auto& [encode, expected] : cases) {
        EXPECT_EQ(encode(), expected);
    }
}

TEST(EventJson, EveryTextRoundTripsThroughAJsonParser) {
    // The text with a nul is built with an explicit length: sizeof counts the closing nul, hence
    // the minus one. Built from a plain pointer it would stop at the first inner nul and hold just
    // four characters.
    const std::string texts[] = {
        "plain",
        "say \"hi\"",
        "say \\\"hi\\\"", // already holds backslash-quote: escaped again, so it decodes to itself
        "ends in a backslash\\",
        "line one\nline two\ttabbed\r",
        std::string("nul \0 and \x01 and \x1f", sizeof "nul \0 and \x01 and \x1f" - 1),
        "\"\"",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8f\x81",
        "{\"app_key\":\"demo_prototype_app\",\"levelId\":3}",
    };
    for (const std::string& text : texts) {
        // The same text is used as a value and inside a field name, so both paths through the
        // encoder are covered. The suffix keeps the name apart from event_type and value, which
        // the builder has already taken.
        const std::string json = Event::ToJson(Event::Builder("t", text).Put(text + "#name", text).Build());
        const nlohmann::json parsed = nlohmann::json::parse(json); // throws on invalid JSON
        EXPECT_EQ(parsed.at("value").get<std::string>(), text) << json;
        EXPECT_EQ(parsed.at(text + "#name").get<std::string>(), text) << "names are escaped too: " << json;
    }
}

TEST(EventJson, TextsWithoutBackslashOrControlCharacterOnlyGetTheirQuotesEscaped) {
    const std::pair<const char*, const char*> cases[] = {
        {"say \"hi\"", "say \\\"hi\\\""},
        {"\"\"", "\\\"\\\""},
        {"no quotes at all", "no quotes at all"},
        {"caf\xc3\xa9 \x7f", "caf\xc3\xa9 \x7f"},
    };
    // Multi-byte UTF-8 and the byte 0x7f pass through unchanged: JSON only demands escapes for
    // quotes, backslashes and characters below 0x20.
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(Event::EscapeQuote(text), escaped) << text;
    }
    // Newline, backspace and form feed have short escapes in JSON, while 0x02 has none and takes
    // the four-digit form.
    EXPECT_EQ(Event::EscapeQuote("a\\b\n\b\f\x02"), "a\\\\b\\n\\b\\f\\u0002");
}

TEST(EventJson, EscapesLandRightAtEveryPositionOfALongText) {
    // Besides characters that need an escape, the list has two valid UTF-8 sequences that must
    // stay whole and one invalid byte, 0xff, that is replaced by the three bytes of U+FFFD.
    const std::pair<std::string, std::string> specials[] = {
        {"\"", "\\\""},           {"\\", "\\\\"},           {"\n", "\\n"},
        {"\x01", "\\u0001"},      {"\xc3\xa9", "\xc3\xa9"}, {"\xf0\x9f\x8f\x81", "\xf0\x9f\x8f\x81"},
        {"\xff", "\xef\xbf\xbd"},
    };
    for (const auto& [raw, escaped] : specials) {
        // Offsets 0 to 17 put the special character at every position of an 8-byte and of a
        // 16-byte block and just past it, so an encoder that scans in such blocks is tested across
        // its borders. With offset 2 and a quote, the result is aa, backslash, quote, then eleven
        // b.
        for (std::size_t offset = 0; offset < 18; ++offset) {
            const std::string text = std::string(offset, 'a') + raw + std::string(11, 'b');
            EXPECT_EQ(Event::EscapeQuote(text), std::string(offset, 'a') + escaped + std::string(11, 'b'))
                << "offset " << offset;
        }
    }
}

TEST(EventJson, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // Each text breaks UTF-8 in its own way: a byte that never occurs, a sequence cut off by the
    // end, an overlong form, a surrogate, a code point above U+10FFFF and a stray continuation
    // byte.
    const std::string broken[] = {"\xff", "ab\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "x\x80y"};
    for (const std::string& text : broken) {
        const std::string json = Event::ToJson(Event::Builder("t", text).Build());
        const nlohmann::json parsed = nlohmann::json::parse(json);
        // Only the presence of a replacement is required. How many replacement characters one
        // broken sequence yields is left open.
        EXPECT_NE(parsed.at("value").get<std::string>().find("\xef\xbf\xbd"), std::string::npos) << json;
    }
}

// A refused Put has to leave the builder usable and unchanged. The event built before the refusals
// is therefore compared with one built after them, and the key list is checked too.
TEST(EventBuilder, RefusesAbsentTextsAndRepeatedNamesAndStaysAsItWas) {
    const std::optional<std::string> absent;
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { Event::Builder(nullptr, "v"); }, "Should not be null"},
        {[&] { Event::Builder("t", absent); }, "Should not be null"},
    };
    for (const auto& [call, message] : cases) {
        EXPECT_EQ(ExpectThrows(call), message);
    }

    Event::Builder builder("t", "v");
    builder.Put("n", "x");
    const Event before = builder.Build();
    // event_type and value count as put from the moment the builder exists, so they are refused
    // like the repeated n. That n held a text and is refused as an integer as well: names are
    // unique across types.
    const std::pair<std::function<void()>, std::string> puts[] = {
        {[&] { builder.Put(nullptr, "x"); }, "Should not be null"},
        {[&] { builder.Put("m", static_cast<const char*>(nullptr)); }, "Should not be null"},
        {[&] { builder.Put(absent, true); }, "Should not be null"},
        {[&] { builder.Put("value", "x"); }, "Key already put: value"},
        {[&] { builder.Put("event_type", true); }, "Key already put: event_type"},
        {[&] { builder.Put("n", 5); }, "Key already put: n"},
    };
    for (const auto& [call, message] : puts) {
        EXPECT_EQ(ExpectThrows(call), message);
    }
    EXPECT_EQ(builder.Build(), before);
    EXPECT_EQ(builder.Keys(), (std::vector<std::string>{"event_type", "value", "n"}));
}

TEST(EventBuilder, KeysInPutOrderAcrossTypesAndRepeatsRefusedWhateverTheType) {
    Event::Builder builder("t", "v");
    // Keys reports the order of the Put calls with the types mixed, whereas the JSON text groups
    // fields by type. The two orders must not be confused when one of them is changed.
    builder.Put("flag", true).Put("count", 3).Put("name", "x").Put("stamp", int64_t{7}).Put("off", false);
    EXPECT_EQ(builder.Keys(),
              (std::vector<std::string>{"event_type", "value", "flag", "count", "name", "stamp", "off"}));
    const Event before = builder.Build();
    // Each name is tried again with a different type from its first use, so looking only in the
    // list of the new type would miss the repeat. PutText obeys the same rule as Put.
    const std::pair<std::function<void()>, std::string> puts[] = {
        {[&] { builder.Put("flag", "text"); }, "Key already put: flag"},
        {[&] { builder.Put("count", true); }, "Key already put: count"},
        {[&] { builder.Put("off", 1); }, "Key already put: off"},
        {[&] { builder.PutText("stamp", "text"); }, "Key already put: stamp"},
    };
    for (const auto& [call, message] : puts) {
        EXPECT_EQ(ExpectThrows(call), message);
    }
    EXPECT_EQ(builder.Build(), before);
    EXPECT_EQ(builder.Keys(),
              (std::vector<std::string>{"event_type", "value", "flag", "count", "name", "stamp", "off"}))
        << "a refused Put leaves no trace in the order";
}

// Build takes a snapshot and leaves the builder open for more fields. The first event is encoded
// only after the later Put, so sharing storage with the builder would show up as an extra field.
TEST(EventBuilder, EventsBuiltEarlierKeepTheirFields) {
    Event::Builder builder("t", "v");
    const Event first = builder.Build();
    builder.Put("extra", 1);
    const Event second = builder.Build();
    EXPECT_EQ(Event::ToJson(first), R"({"event_type":"t","value":"v"})");
    EXPECT_EQ(Event::ToJson(second), R"({"event_type":"t","value":"v","extra":1})");
}

TEST(EventConstruction, RefusesANameUsedTwice) {
    // The constructor takes the texts, booleans and integers as three lists. The cases repeat a
    // name across each pair of lists and then within one list; a different message from the
    // builder's tells which of the two refused it.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] {
             Event({{"n", "s"}}, {{"n", true}}, {});
         },
         "Two times the same key: n"},
        {[] {
             Event({}, {{"n", true}}, {{"n", 1}});
         },
         "Two times the same key: n"},
        {[] {
             Event({{"n", "s"}}, {}, {{"n", 1}});
         },
         "Two times the same key: n"},
        {[] {
             Event({{"a", "s"}, {"a", "t"}}, {}, {});
         },
         "Two times the same key: a"},
    };
    for (const auto& [call, message] : cases) {
        EXPECT_EQ(ExpectThrows(call), message);
    }
    // The counterpart to the refusals: distinct names in the three lists are accepted and can be
    // read back.
    EXPECT_EQ(Event({{"a", "s"}}, {{"b", true}}, {{"c", 1}}).GetLong("c"), 1);
}

// The check takes raw pointers and smart pointers alike, and an empty shared_ptr counts as null.
// The last line shows that a valid pointer passes without an exception.
TEST(Precondition, FailsWithTheGivenOrTheDefaultMessage) {
    const int* none = nullptr;
    const int one = 1;
    EXPECT_EQ(ExpectThrows([&] { telemetry::Precondition::CheckNotNull(none); }), "Object is null");
    EXPECT_EQ(ExpectThrows([&] { telemetry::Precondition::CheckNotNull(none, "no launcher"); }),
              "no launcher");
    EXPECT_EQ(ExpectThrows([&] { telemetry::Precondition::CheckNotNull(std::shared_ptr<int>()); }),
              "Object is null");
    EXPECT_EQ(ExpectThrows([&] { telemetry::Precondition::CheckNotNull(&one); }), "(nothing thrown)");
}

// The one text given to the constructor is filed under the response or the error, depending on the
// flag. The other accessor then reports nothing, so a caller can test for presence.
TEST(Result, KeepsOnlyTheTextOfItsOutcome) {
    const telemetry::Result ok(true, "body");
    EXPECT_TRUE(ok.IsSuccess());
    EXPECT_EQ(ok.ResponseString(), "body");
    EXPECT_FALSE(ok.ErrorString());
    const telemetry::Result failed(false, "HTTP 500");
    EXPECT_FALSE(failed.IsSuccess());
    EXPECT_EQ(failed.ErrorString(), "HTTP 500");
    EXPECT_FALSE(failed.ResponseString());
}
