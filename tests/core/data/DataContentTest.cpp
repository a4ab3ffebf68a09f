// The authored catalogue files: the game's own content loads whole, and a malformed file is refused
// with one message naming the file, the place and the problem, leaving what it would have filled
// as it was.
#include "DataFixture.h"

#include "core/ContentPath.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using datatest::DataFixture;
using engine::LogLevel;
using engine::ScopedLogCapture;

namespace {

// Feeds broken and sound catalogue files to the readers and to LoadContent. Each broken case is a
// text with one fault, built from a valid document by the helpers below, written to the test's own
// directory and passed to Refusal, which picks the reader by Kind and returns its error for
// comparison. Two further tests run LoadContent as a whole: on the game's content, where nothing
// may be logged, and on a copy with one bad file, where the lists read earlier stay filled and the
// bad one stays empty.
enum class Kind { Stats, Texts, Sounds, Effects, Animations, Options };

// A valid record unless fields is given. That argument replaces the whole tail, so a case can
// spoil or drop Priority and ValueDefault: passing only "Priority": 1 yields a record whose
// ValueDefault is missing.
std::string StatRecord(std::string_view type,
                       const std::string& fields = "\"Priority\": 1, \"ValueDefault\": 0") {
    return "{\"Type\": \"" + std::string(type) + "\", \"FormatValue\": \"Int\", \"text\": \"None\", " +
           fields + "}";
}

// The thirteen statistics in order, with record `index` replaced when asked.
std::string Gamestats(int index = -1, const std::string& replacement = "", int count = 13) {
    std::string list;
    // The default index of -1 matches no record, so the list is valid. Gamestats(4,
    // StatRecord("Level")) puts Level where Death belongs, and a count of 12 leaves out the last
    // statistic. Taking the names from kNames keeps the rest in the order the reader demands.
    for (int i = 0; i < count; ++i) {
        list += (i == 0 ? "" : ", ") +
                (i == index ? replacement
                            : StatRecord(EnumNames<EnumGamestatTypeStd>::kNames[static_cast<size_t>(i)]));
    }
    return "{\"gamestats\": [" + list + "]}";
}

// Complete and valid, so a case that alters one field can be refused only for that field.
const std::string kOptions =
    R"({"isRelease": false, "SaveVersion": 1, "isUseSaveManager": true, "isUseQuests": true,
 "isUseFixedSeed": false, "seed": 30, "isShowGADebug": false, "isShowPoolsDebug": false, "isVideoTrailerON": false,
 "layerColTriggerInfos": -1, "isShowEditorDebug": false, "isForceLang": true, "languageForced": "French",
 "isPlayEffect": true, "CriticalFpsLimit": 20})";

// Replaces the first occurrence; an empty replacement removes the field. The fragment must match
// kOptions exactly, spaces and quotes included, or find returns npos and replace throws
// std::out_of_range.
std::string OptionsWith(const std::string& from, const std::string& to) {
    std::string text = kOptions;
    text.replace(text.find(from), from.size(), to);
    return text;
}

class ContentTest : public DataFixture {
protected:
    // Runs the reader of `kind` on the file and returns its error; checks that the refusal left the
    // output as it was.
    std::string Refusal(Kind kind, const std::string& path) {
        std::string error;
        // Starts as true so that a kind for which no reader runs fails the check at the end.
        bool ok = true;
        switch (kind) {
        case Kind::Stats: {
            // One default entry serves as the mark: a reader that cleared the list, or appended
            // records before meeting the fault, would change the size from 1. The other list kinds
            // do the same.
            std::vector<InfoGamestat> out(1);
            ok = ReadGamestatCatalogue(path, out, error);
            EXPECT_EQ(out.size(), 1u);
            break;
        }
        case Kind::Texts: {
            std::vector<InfoText> out(1);
            ok = ReadTextCatalogue(path, out, error);
            EXPECT_EQ(out.size(), 1u);
            break;
        }
        case Kind::Sounds: {
            std::vector<SoundInfos> out(1);
            ok = ReadSoundCatalogue(path, out, error);
            EXPECT_EQ(out.size(), 1u);
            break;
        }
        case Kind::Effects: {
            std::vector<SpecialEffectInfos> out(1);
            ok = ReadEffectCatalogue(path, out, error);
            EXPECT_EQ(out.size(), 1u);
            break;
        }
        case Kind::Animations: {
            std::vector<InfoAnimationHuman> out(1);
            ok = ReadAnimationCatalogue(path, out, error);
            EXPECT_EQ(out.size(), 1u);
            break;
        }
        case Kind::Options:
            // The options are a single object, not a list, so a value unlike the 30 in kOptions is
            // the mark. A reader that stored fields before refusing the file would overwrite it.
            options->seed = 12345;
            ok = ReadOptionsTemplate(path, *options, error);
            EXPECT_EQ(options->seed, 12345);
            break;
        }
        EXPECT_FALSE(ok);
        return error;
    }
};

} // namespace

TEST_F(ContentTest, MalformedFilesAreRefusedWithTheFileThePlaceAndTheProblem) {
    // The places in the messages count from different bases. Columns count from 1: the first text
    // is 15 characters long, so its end is reported at column 16. Records count from 0:
    // gamestats[4] is the fifth. Nested faults give the full path to the field, as in
    // sounds[0].allAudio[0].clip.
    const struct {
        const char* name;
        Kind kind;
        std::string text;
        std::string message; // after "<file>: "
    } cases[] = {
        {"not JSON", Kind::Stats, "{\"gamestats\": [",
         "line 1, column 16: the file ends where a value was expected"},
        {"not an object", Kind::Stats, "[]", "must be an object {...}"},
        {"no list", Kind::Stats, "{}", "gamestats: is missing"},
        {"list of another type", Kind::Stats, "{\"gamestats\": 3}", "gamestats: must be a list [...]"},
        {"unknown top field", Kind::Stats, "{\"gamestats\": [], \"stats\": []}",
         "stats: unknown field (allowed here: gamestats)"},
        {"a record missing", Kind::Stats, Gamestats(-1, "", 12),
         "gamestats: holds 12 records but there must be one per EnumGamestatTypeStd value (13), in order"},
        {"records out of order", Kind::Stats, Gamestats(4, StatRecord("Level")),
         "gamestats[4].Type: is 'Level' but record 4 must be 'Death'"},
        {"record not an object", Kind::Stats, Gamestats(1, "5"), "gamestats[1]: must be an object {...}"},
        {"unknown enumeration name", Kind::Stats,
         Gamestats(1,
                   "{\"Type\": \"Score\", \"FormatValue\": \"Integer\", \"text\": \"None\", \"Priority\": 1, "
                   "\"ValueDefault\": 0}"),
         "gamestats[1].FormatValue: unknown name 'Integer', expected one of: None, Int, DurationSecs, "
         "Distance, "
         "Float_F2"},
        {"fraction for a whole number", Kind::Stats,
         Gamestats(1, StatRecord("Score", "\"Priority\": 1.5, \"ValueDefault\": 0")),
         "gamestats[1].Priority: must be a whole number"},
        {"whole number too large", Kind::Stats,
         Gamestats(1, StatRecord("Score", "\"Priority\": 99999999999, \"ValueDefault\": 0")),
         "gamestats[1].Priority: is out of range for a whole number"},
        {"text for a number", Kind::Stats,
         Gamestats(2, StatRecord("TimePlayedSecs", "\"Priority\": 1, \"ValueDefault\": \"0\"")),
         "gamestats[2].ValueDefault: must be a number"},
        {"field missing", Kind::Stats, Gamestats(3, StatRecord("Distance", "\"Priority\": 1")),
         "gamestats[3].ValueDefault: is missing"},
        {"field misspelt", Kind::Stats,
         Gamestats(3, StatRecord("Distance", "\"Prioriti\": 1, \"ValueDefault\": 0")),
         "gamestats[3].Prioriti: unknown field (allowed here: Type, Priority, FormatValue, text, "
         "ValueDefault, "
         "isShowStatMenu_BestSection, isShowStatMenu_TotalSection)"},
        {"unknown language", Kind::Texts,
         R"({"texts": [{"TypeText": "None", "allTextLocalised": {"Klingon": "Qapla'"}}]})",
         "texts[0].allTextLocalised.Klingon: unknown name 'Klingon', expected one of: Unknown, English"},
        {"not a language", Kind::Texts,
         R"({"texts": [{"TypeText": "None", "allTextLocalised": {"Unknown": "?"}}]})",
         "texts[0].allTextLocalised.Unknown: is not a language"},
        {"number for a text", Kind::Texts,
         R"({"texts": [{"TypeText": "None", "allTextLocalised": {"English": 3}}]})",
         "texts[0].allTextLocalised.English: must be a text"},
        {"audio without clip", Kind::Sounds,
         R"({"sounds": [{"TypeSound": "None", "allAudio": [{"volume": 1}]}]})",
         "sounds[0].allAudio[0].clip: is missing"},
        {"negative pool size", Kind::Effects, R"({"effects": [{"TypeVFX": "None", "nbPooled": -1}]})",
         "effects[0].nbPooled: must be from 0 to 64, but is -1"},
        {"unknown parameter type", Kind::Animations,
         R"({"animations": [{"AnimationType": "Idle", "ParameterType": "Float", "ParameterName": "idle"}]})",
         "animations[0].ParameterType: unknown name 'Float', expected one of: None, Bool, Trigger"},
        {"option missing", Kind::Options, OptionsWith("\"seed\": 30, ", ""), "seed: is missing"},
        {"option of another type", Kind::Options,
         OptionsWith("\"isRelease\": false", "\"isRelease\": \"no\""), "isRelease: must be true or false"},
        {"forced language unknown", Kind::Options, OptionsWith("\"French\"", "\"Unknown\""),
         "languageForced: is not a language"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file, which is why the trace above carries the case's
        // name.
        const std::string path = WriteFile("bad.json", c.text);
        const std::string error = Refusal(c.kind, path);
        // Only the start has to match, so a case may give just the beginning of a long list of
        // allowed names. The path comes first, so the file must be named before the problem.
        EXPECT_EQ(error.rfind(path + ": " + c.message, 0), 0u) << error;
    }
    // Never written, so the reader cannot open it. This error is compared whole.
    EXPECT_EQ(Refusal(Kind::Texts, PathOf("absent.json")), PathOf("absent.json") + ": cannot be opened");
}

TEST_F(ContentTest, TheGameContentLoadsWhole) {
    ScopedLogCapture log;
    ASSERT_TRUE(data->LoadContent());
    EXPECT_TRUE(log->Entries().empty());
    // The counts matter because the text reader, for one, accepts a short list without complaint;
    // a quiet log alone would not prove the content complete.
    EXPECT_EQ(static_cast<int>(data->allInfosGamestat.size()), EnumCount<EnumGamestatTypeStd>());
    EXPECT_EQ(static_cast<int>(data->allInfosText.size()), EnumCount<EnumTextType>());
    EXPECT_EQ(static_cast<int>(data->allSoundInfos.size()), EnumCount<SoundRef>());
    EXPECT_EQ(static_cast<int>(data->allSFXInfos.size()), EnumCount<EffectType>());
    EXPECT_EQ(static_cast<int>(data->allAnimationHumanInfos.size()), EnumCount<EnumAnimationHumanType>());
    ASSERT_NE(data->templateOptions, nullptr);
    EXPECT_FALSE(data->templateOptions->GetGameObject().ActiveSelf()); // a template takes no engine calls
    EXPECT_FALSE(data->templateOptions->isRelease);
    EXPECT_FALSE(data->templateOptions->isForceLang); // the desktop's language decides
    // The forced language is kept even though isForceLang is off.
    EXPECT_EQ(data->templateOptions->languageForced, DeviceLanguage::French);
    // Indexing by the enumeration value works because the statistics reader refuses records that
    // are out of order.
    const InfoGamestat& level = data->allInfosGamestat[static_cast<size_t>(EnumGamestatTypeStd::Level)];
    EXPECT_EQ(level.ValueDefault, 1.f); // levels count from 1
    EXPECT_EQ(level.text.valStandard, EnumTextType::GameStatName_Level);
}

TEST_F(ContentTest, AMalformedFileStopsTheLoadWithOneError) {
    const std::filesystem::path dir = PathOf("content");
    std::filesystem::create_directories(dir);
    // Copies the full set, so that the one file replaced below is the only possible cause of a
    // failure. ContentPath still points at the game's content here, since the directory is
    // switched later.
    for (const char* file :
         {"gamestats.json", "texts.json", "sounds.json", "effects.json", "animations.json", "options.json"}) {
        std::filesystem::copy_file(ContentPath(file), dir / file);
    }
    // Replaces the copied file. The directory has to exist by now, since WriteFile does not create
    // it.
    WriteFile("content/texts.json", R"({"texts": [{"TypeText": "Nothing", "allTextLocalised": {}}]})");
    // The content directory is shared by the whole process. It is put back straight after the load
    // and before the assertions, because a failed ASSERT leaves the test at once and later tests
    // would then read the broken copy.
    const std::string previous = ContentDir();
    SetContentDir(dir.string());
    ScopedLogCapture log;
    const bool ok = data->LoadContent();
    SetContentDir(previous);

    EXPECT_FALSE(ok);
    // A single entry shows that the load ended at the bad file and that the refusal was reported
    // once.
    ASSERT_EQ(log->Entries().size(), 1u);
    EXPECT_EQ(log->Entries()[0].level, LogLevel::Error);
    EXPECT_EQ(log->Entries()[0].message.rfind("[AllData] " + (dir / "texts.json").string() +
                                                  ": texts[0].TypeText: unknown name 'Nothing'",
                                              0),
              0u)
        << log->Entries()[0].message;
    // The load is not undone on failure: all 13 statistics stay in the catalogue although
    // LoadContent returned false, so a caller must go by the result and not by the lists.
    EXPECT_EQ(data->allInfosGamestat.size(), 13u); // read before the refused file
    EXPECT_TRUE(data->allInfosText.empty());       // left as it was
}
