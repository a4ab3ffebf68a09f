/*
 * Runs the time and tutorial managers' LoadFromContent against the shipped files and against small
 * broken ones. The fixture points the shared content folder at a temporary folder and adds both
 * managers to a scene; tests then write a file under the name the manager looks for and load it. A
 * refused load has to return false, log the file and the place of the problem, and leave the
 * manager's earlier values as they were. To show this, the tests set recognisable values before
 * loading.
 */
#include "core/ContentPath.h"
#include "core/TimeManager.h"
#include "core/TutorialManager.h"

#include "engine/base/Log.h"
#include "engine/object/GameObject.h"

#include "EngineFixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Content files written into a folder of their own, read by the time and tutorial managers.
class ShellContent : public test::EngineFixture {
protected:
    void SetUp() override {
        test::EngineFixture::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::path(::testing::TempDir()) / ("shell_content_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        SetContentDir(folder.string() + "/");
        time = &scene->CreateGameObject("TimeManager").AddComponent<TimeManager>();
        tutorials = &scene->CreateGameObject("TutorialManager").AddComponent<TutorialManager>();
    }
    void TearDown() override {
        // The shared folder setting goes back first, so it does not name a folder that has just
        // been deleted.
        SetContentDir(saved);
        std::filesystem::remove_all(folder);
        test::EngineFixture::TearDown();
    }
    // Opening the stream truncates the file, so each case fully replaces the one before.
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

    std::filesystem::path folder;
    std::string saved = ContentDir();
    TimeManager* time = nullptr;
    TutorialManager* tutorials = nullptr;
};

TEST_F(ShellContent, TheShippedFilesAreRead) {
    // SetUp has redirected the folder to an empty one; this test needs the real content.
    SetContentDir(saved);
    ASSERT_TRUE(time->LoadFromContent());
    EXPECT_GT(time->_settingsBulletTime.DurationTimewarp, 0.f);
    // Half a second into the curve the time scale must be below 1, the normal speed.
    EXPECT_LT(time->_settingsBulletTime.TimeScaleSinceStartWarp.Evaluate(0.5f), 1.f)
        << "bullet time slows time";
    ASSERT_TRUE(tutorials->LoadFromContent());
    ASSERT_NE(tutorials->TutorialFor("FirstLevel"), nullptr);
}

TEST_F(ShellContent, ABadTimewarpFileIsRefusedWithItsPlaceAndChangesNothing) {
    struct Case {
        const char* text;
        const char* problem;
    };
    // Each text has one fault. Key times must rise, so 0.2 after 0.5 is reported at keys[1], the
    // later key. The cut-off text is 15 characters long, which puts the missing value at column
    // 16.
    const Case cases[] = {
        {R"({"bulletTime": {"DurationTimewarp": 1}})", "bulletTime.TimeScaleSinceStartWarp: is missing"},
        {R"({"bulletTime": {"DurationTimewarp": "long", "TimeScaleSinceStartWarp": {"keys": [{"time": 0, "value": 1}]}}})",
         "bulletTime.DurationTimewarp: must be a number"},
        {R"({"bulletTime": {"DurationTimewarp": 1, "TimeScaleSinceStartWarp": {"keys": []}}})",
         "bulletTime.TimeScaleSinceStartWarp.keys: needs at least one key"},
        {R"({"bulletTime": {"DurationTimewarp": 1, "TimeScaleSinceStartWarp": {"keys": [{"time": 0.5, "value": 1}, {"time": 0.2, "value": 0}]}}})",
         "bulletTime.TimeScaleSinceStartWarp.keys[1].time: times must increase"},
        {R"({"bulletTime": {"DurationTimewarp": 1, "Speed": 2, "TimeScaleSinceStartWarp": {"keys": [{"time": 0, "value": 1}]}}})",
         "bulletTime.Speed: unknown field"},
        {R"({"bulletTime": )", "timewarps.json: line 1, column 16: the file ends where a value was expected"},
    };
    // The readable durations in the cases are 1, so 3 shows whether anything was taken over. In
    // the empty-keys case the duration is valid and only the curve fails, and it still must not be
    // kept.
    time->_settingsBulletTime.DurationTimewarp = 3.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write("timewarps.json", c.text);
        // A fresh capture per case starts the counts at zero, so a message from an earlier case
        // cannot satisfy a later one.
        engine::ScopedLogCapture log;
        EXPECT_FALSE(time->LoadFromContent());
        EXPECT_EQ(
            log->Count(engine::LogLevel::Error, "[TimeManager] " + (folder / "timewarps.json").string()), 1);
        EXPECT_EQ(log->Count(engine::LogLevel::Error, c.problem), 1) << log->Messages().back();
        EXPECT_FLOAT_EQ(time->_settingsBulletTime.DurationTimewarp, 3.f);
    }
}

TEST_F(ShellContent, ABadTutorialFileIsRefusedWithItsPlaceAndChangesNothing) {
    // `sound` and `link` are valid fragments shared by the cases, so that the part written out in
    // a case holds its only fault.
    const std::string sound = R"("soundOnShow": {"TypeSound": "Core_SoftClick"})";
    const std::string link =
        R"("assetPopup": {"nameObject": "p", "typeAsset": "Sprite", "pathResources": "t/p"})";
    struct Case {
        std::string text;
        const char* problem;
    };
    // A key has to be present and unique: the second "a" is reported at tutorials[1], not at the
    // first entry. A resource path that climbs out with ".." is refused while the file is read.
    const Case cases[] = {
        {R"({"soundOnShow": {"TypeSound": "Core_Whistle"}, "tutorials": []})",
         "soundOnShow.TypeSound: unknown name 'Core_Whistle'"},
        {R"({"soundOnShow": {"TypeSound": "Core_SoftClick", "pitchMin": 1.2, "pitchMax": 0.8}, "tutorials": []})",
         "soundOnShow: pitchMin is above pitchMax"},
        {"{" + sound +
             R"(, "tutorials": [{"key": "a", "assetPopup": {"nameObject": "p", "typeAsset": "Sprite", "pathResources": "../../secret"}}]})",
         "tutorials[0].assetPopup.pathResources: must be a path inside the resources folder"},
        {"{" + sound +
             R"(, "tutorials": [{"key": "a", "assetPopup": {"nameObject": "p", "typeAsset": "Prefab", "pathResources": "t/p"}}]})",
         "tutorials[0].assetPopup.typeAsset: unknown asset kind 'Prefab'"},
        {"{" + sound + R"(, "tutorials": [{"key": "a", )" + link + R"(}, {"key": "a", )" + link + "}]}",
         "tutorials[1].key: 'a' is used by an earlier entry"},
        {"{" + sound + R"(, "tutorials": [{)" + link + "}]}", "tutorials[0].key: is missing"},
    };
    // The valid sound in the files is Core_SoftClick, so Core_Spin survives only if a refused file
    // leaves the sound alone, even when the fault comes later in the tutorials.
    tutorials->soundOnShow.TypeSound.valStandard = SoundRef::Core_Spin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write("tutorials.json", c.text);
        engine::ScopedLogCapture log;
        EXPECT_FALSE(tutorials->LoadFromContent());
        EXPECT_EQ(
            log->Count(engine::LogLevel::Error, "[TutorialManager] " + (folder / "tutorials.json").string()),
            1);
        EXPECT_EQ(log->Count(engine::LogLevel::Error, c.problem), 1) << log->Messages().back();
        EXPECT_EQ(tutorials->soundOnShow.TypeSound.valStandard, SoundRef::Core_Spin);
        // In the duplicate-key case the first entry is complete and valid, yet it must not stay
        // behind either.
        EXPECT_TRUE(tutorials->allTutoAuthored.empty());
    }
}

} // namespace
