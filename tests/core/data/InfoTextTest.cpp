// Localized texts: which language is shown (forced, device, English fallback, release mode), the
// "#X" replacement, none references, the English check, and the game's own text catalogue.
#include "DataFixture.h"

#include "core/data/InfoText.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using datatest::DataFixture;
using engine::LogLevel;
using engine::ScopedLogCapture;

namespace {

// Tests on the catalogue and options of the data fixture. A test sets the device language, fills
// one row with SetText and then looks the text up, so the outcome depends only on what the test
// has put in place.
class TextTest : public DataFixture {
protected:
    // A catalogue of empty texts in order, with `type` holding one entry per language (its text is
    // the language's name).
    void SetText(EnumTextType type, const std::vector<std::pair<DeviceLanguage, std::string>>& entries) {
        // One row per enumerator lets a text be found by using its type as the index. Rows that
        // already exist keep their texts; only their type is written again.
        data->allInfosText.resize(static_cast<size_t>(EnumCount<EnumTextType>()));
        for (size_t i = 0; i < data->allInfosText.size(); ++i) {
            data->allInfosText[i].TypeText.valStandard = static_cast<EnumTextType>(i);
        }
        InfoText& info = data->allInfosText[static_cast<size_t>(type)];
        // Clearing first lets a test call SetText repeatedly for one type without languages of the
        // call before remaining.
        info.allTextLocalised.clear();
        for (const auto& [language, text] : entries) {
            info.allTextLocalised.push_back({language, text});
        }
    }
};

// Shown in place of a text when no usable language is found, and also the end of the error logged
// then.
constexpr const char* kTitleForm = "[TypeOfText-Standard] MenuStats_Title";

} // namespace

TEST_F(TextTest, TheLanguageShownFollowsTheOptionsThenTheDeviceThenEnglish) {
    using L = DeviceLanguage;
    // A forced language has no fallback: in "forced language missing" both the device and the only
    // entry are English, yet French is forced, so the lookup fails. Without forcing, a missing or
    // unknown device language leads to the English entry, wherever it stands in the list.
    const struct {
        const char* name;
        bool forceLang;
        const char* device;
        std::vector<std::pair<L, std::string>> entries;
        std::string shown;
        bool error;
    } cases[] = {
        {"device language missing", false, "de", {{L::French, "fr"}, {L::English, "en"}}, "en", false},
        {"device language found", false, "fr", {{L::English, "en"}, {L::French, "fr"}}, "fr", false},
        {"unknown device language", false, "xx", {{L::French, "fr"}, {L::English, "en"}}, "en", false},
        {"first entry wins", false, "en", {{L::English, "first"}, {L::English, "second"}}, "first", false},
        {"forced language", true, "de", {{L::English, "en"}, {L::French, "fr"}}, "fr", false},
        {"forced language missing", true, "en", {{L::English, "en"}}, kTitleForm, true},
        {"neither device language nor English", false, "de", {{L::French, "fr"}}, kTitleForm, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        options->isForceLang = c.forceLang;
        // Set for every case, so the cases that force nothing also prove that this value is
        // ignored while isForceLang is false.
        options->languageForced = L::French;
        engine::Application::SetSystemLanguage(c.device);
        SetText(EnumTextType::MenuStats_Title, c.entries);
        // A capture per case keeps the error count below from including the cases before.
        ScopedLogCapture log;
        EXPECT_EQ(InfoText::GetTextLocalizedFrom(EnumTextType::MenuStats_Title), c.shown);
        EXPECT_EQ(TypeOfText(EnumTextType::MenuStats_Title).TextLocalized(), c.shown);
        // The static lookup and the one through TypeOfText each log the failure, hence two errors.
        EXPECT_EQ(log->Count(LogLevel::Error, std::string("[iText] DID NOT FOUND TEXT: ") + kTitleForm),
                  c.error ? 2 : 0);
        // The same row serves all cases, so a failed lookup has to drop the entry chosen by an
        // earlier one: "forced language missing" follows a case that succeeded and must give null.
        const TextByLang* chosen = data->getInfoText(EnumTextType::MenuStats_Title)->LastChosen();
        EXPECT_EQ(chosen != nullptr, !c.error);
    }
}

TEST_F(TextTest, ReleaseOptionsShowTheDeviceLanguageEvenWhenTheTemplateForcesOne) {
    // The template asks for release and a forced language together; the options made from it are
    // the ones handed to the core.
    Options& templ = scene->CreateGameObject("Template").AddComponent<Options>();
    templ.isRelease = true;
    templ.isForceLang = true;
    templ.languageForced = DeviceLanguage::French;
    core->SetGameOptions(BaseThing::CreateAndInit<Options>(Options::MakeTemplate(templ), *scene));
    // The device language differs from the forced one, so the text shown tells which of the two
    // decided.
    engine::Application::SetSystemLanguage("en");
    SetText(EnumTextType::MenuStats_Title,
            {{DeviceLanguage::English, "Statistics"}, {DeviceLanguage::French, "Stats"}});
    EXPECT_EQ(InfoText::GetTextLocalizedFrom(EnumTextType::MenuStats_Title), "Statistics");
}

TEST_F(TextTest, EveryHashXIsReplacedOnce) {
    engine::Application::SetSystemLanguage("en");
    SetText(EnumTextType::Quest_ChallengeN, {{DeviceLanguage::English, "Level #X of #X"}});
    EXPECT_EQ(InfoText::GetTextLocalizedFrom(EnumTextType::Quest_ChallengeN, "3"), "Level 3 of 3");
    // Replacing the marker by itself must end and give the text back unchanged, so inserted text
    // is not searched again.
    EXPECT_EQ(InfoText::GetTextLocalizedFrom(EnumTextType::Quest_ChallengeN, "#X"), "Level #X of #X");
    SetText(EnumTextType::Quest_ChallengeN, {{DeviceLanguage::English, "No marker"}});
    // A parameter without a marker to take it is dropped, not appended.
    EXPECT_EQ(InfoText::GetTextLocalizedFrom(EnumTextType::Quest_ChallengeN, "3"), "No marker");
}

TEST_F(TextTest, NoneReferencesAndValuesOutsideTheEnumeration) {
    ScopedLogCapture log;
    // A default reference names no text, so there is no type whose name could be shown; the fixed
    // word "ERROR" stands in.
    EXPECT_EQ(TypeOfText().TextLocalized(), "ERROR");
    EXPECT_EQ(log->Count(LogLevel::Error, "[SettingsText] TextLocalized but both enum are None!"), 1);
    // A value outside the enumeration throws, unlike a none reference or a missing row, which log
    // and return "ERROR".
    EXPECT_THROW(InfoText::GetTextLocalizedFrom(static_cast<EnumTextType>(29)), std::out_of_range);

    data->allInfosText.clear(); // a catalogue without texts: shown as an error, not a crash
    EXPECT_EQ(InfoText::GetTextLocalizedFrom(EnumTextType::RateUs_Rate), "ERROR");
    EXPECT_EQ(log->Count(LogLevel::Error, "[AllData] getInfoText no entry for RateUs_Rate"), 1);
}

TEST_F(TextTest, ATextWithoutEnglishIsReported) {
    // This text stands alone, outside the catalogue: the check needs only the text's own type and
    // entries.
    InfoText text;
    text.TypeText.valStandard = EnumTextType::RateUs_Rate;
    text.allTextLocalised.push_back({DeviceLanguage::French, "Noter"});
    ScopedLogCapture log;
    EXPECT_FALSE(text.CheckIntegrity());
    EXPECT_EQ(log->Count(LogLevel::Error,
                         "[iText] CheckIntegrity no English found me: [TypeOfText-Standard] RateUs_Rate"),
              1);
    // English is added behind French, so the check accepts it at a position other than the first.
    text.allTextLocalised.push_back({DeviceLanguage::English, "Rate"});
    EXPECT_TRUE(text.CheckIntegrity());
    EXPECT_TRUE(InfoText().CheckIntegrity()); // a none text needs nothing
}

// The game's catalogue: every text in order, in English and French; the authored options force no
// language, so the desktop's language chooses.
TEST_F(TextTest, TheGameTextsAreCompleteInEnglishAndFrench) {
    std::string error;
    // The reads are asserted because the loop below means nothing on a catalogue that failed to
    // load.
    ASSERT_TRUE(ReadTextCatalogue(ContentPath("texts.json"), data->allInfosText, error)) << error;
    ASSERT_TRUE(ReadOptionsTemplate(ContentPath("options.json"), *options, error)) << error;
    ASSERT_EQ(static_cast<int>(data->allInfosText.size()), EnumCount<EnumTextType>());
    ScopedLogCapture log;
    // The first pair is spelled out so that the element type is deduced from it; the second is a
    // bare brace list, which has no type of its own.
    for (const auto& [code, language] : {std::pair{"en", DeviceLanguage::English}, {"fr", DeviceLanguage::French}}) {
        engine::Application::SetSystemLanguage(code);
        for (size_t i = 1; i < data->allInfosText.size(); ++i) {
            InfoText& text = data->allInfosText[i];
            SCOPED_TRACE(text.TypeText.ToString() + " " + code);
            // Lookups index by type, so a text out of order in the file would be shown in place of
            // another.
            EXPECT_EQ(static_cast<size_t>(text.TypeText.valStandard), i);
            EXPECT_TRUE(text.CheckIntegrity());
            ASSERT_NE(text.TextLocalized(), "");
            // LastChosen reports the lookup made just before. In the French pass this catches a
            // text without French, which would otherwise fall back to English unnoticed.
            EXPECT_EQ(text.LastChosen()->Language, language);
        }
    }
    engine::Application::SetSystemLanguage("en");
    // The capture spans both passes, so one message from any lookup or check fails the test.
    EXPECT_TRUE(log->Entries().empty());
}
