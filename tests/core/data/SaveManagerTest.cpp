// The save manager and the options: the four statistic keys as they stand in the store file after
// a save, loading them back, the caches and the integer-as-boolean rule, the switch that keeps
// everything in memory, the save version, and what release mode forces.
#include "DataFixture.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using datatest::DataFixture;
using engine::KeyValueStore;
using Stat = EnumGamestatTypeStd;

namespace {

// Tests of what reaches the store and what stays in the manager. StartGame and Relaunch are built
// on each other: a relaunch ends in the same start-up, but on a store read back from its file.
class SaveTest : public DataFixture {
protected:
    // A fresh install after start-up: statistics loaded and reset.
    void StartGame() {
        // The content comes first: loading the save fills the statistics that the content has
        // created.
        LoadGamestatContent();
        data->LoadFromLocalSave();
    }
    // A new launch: the store reopened from its file and a new catalogue and save manager, as a
    // reload of the game scene would make them.
    void Relaunch() {
        // The store is closed before its file is opened again, so the values seen afterwards come
        // from the file and not from memory. Tests that relaunch straight after a save also rely
        // on Close letting the queued writes reach the file.
        KeyValueStore::Main().Close();
        ASSERT_TRUE(KeyValueStore::Main().Open(StorePath()));
        // A new manager is needed because the old one keeps the properties it has already read.
        SaveManager& fresh = scene->CreateGameObject("Save2").AddComponent<SaveManager>();
        fresh.Init(core);
        // Both the core and the fixture must point to the new manager, or the two would work on
        // different caches.
        core->SaveManager = save = &fresh;
        // Emptied so that StartGame builds the statistics from the content again, without the
        // values of the launch before.
        data->allInfosGamestat.clear();
        StartGame();
    }
};

// The expected values of one statistic, one for each of its four keys.
struct SavedStat {
    Stat type;
    float max, min, cumulated, persistent;
};

} // namespace

TEST_F(SaveTest, StatisticsReachTheFileOnlyAtTheSaveMomentUnderTheirFourKeys) {
    StartGame();
    InfoGamestat::AddToValueCurrent(Stat::Score, 50.f);
    InfoGamestat::AddToValueCurrent(Stat::Level, 1.f);
    InfoGamestat::AddToValueCurrent(Stat::TimePlayedSecs, 12.5f);
    EXPECT_FALSE(KeyValueStore::Main().HasPendingChanges()); // playing writes nothing

    data->SaveAllToLocalSave();
    EXPECT_FALSE(KeyValueStore::Main().HasPendingChanges()) << "handed to the store's writer at once";
    // The save is written in the background; the ticket lets the test wait for exactly this save
    // before it opens the file a second time.
    ASSERT_TRUE(KeyValueStore::Main().WaitUntilDurable(data->StatisticsSaveTicket()));

    // Read the file back through a store of its own: only flushed values are there.
    KeyValueStore file;
    ASSERT_TRUE(file.Open(StorePath()));
    // Level starts at 1 and gains 1, so its maximum is 2 and its minimum stays 1. Death is not
    // touched, yet its four keys must be there with 0.
    const SavedStat expected[] = {
        // Cumulated is the sum at the save's reset plus the current value after it (ValueDefault).
        {Stat::Score, 50.f, 0.f, 50.f, 50.f},
        {Stat::Level, 2.f, 1.f, 4.f, 2.f}, // loaded cumulated 1 (the default) + 2 at the reset + 1
        {Stat::TimePlayedSecs, 12.5f, 0.f, 12.5f, 12.5f},
        {Stat::Death, 0.f, 0.f, 0.f, 0.f},
    };
    // Differs from every expected value, so a missing key cannot pass for a saved 0.
    constexpr float kMissing = -999.f;
    for (const SavedStat& e : expected) {
        const InfoGamestat& stat = StatOf(e.type);
        SCOPED_TRACE(stat.Type.ToString());
        // The keys are spelled out here rather than asked of the statistic: a change of their form
        // would leave values already saved under the old names unread.
        EXPECT_EQ(file.GetFloat("iGamestat_" + stat.Type.ToString() + "_ValueMax", kMissing), e.max);
        EXPECT_EQ(file.GetFloat("iGamestat_" + stat.Type.ToString() + "_ValueMin", kMissing), e.min);
        EXPECT_EQ(file.GetFloat("iGamestat_" + stat.Type.ToString() + "_ValueCumulated", kMissing),
                  e.cumulated);
        EXPECT_EQ(file.GetFloat("iGamestat_" + stat.Type.ToString() + "_ValueCurrentPersistent", kMissing),
                  e.persistent);
    }
    // The none statistic has no values to keep, so it must not leave keys in the file.
    EXPECT_FALSE(file.HasKey("iGamestat_[TypeOfGamestat] IsNone_ValueMax"));
    // The reset that follows a save changes the statistics again, but only in memory.
    EXPECT_FALSE(KeyValueStore::Main().HasPendingChanges());
    EXPECT_EQ(StatOf(Stat::Score).ValueCurrent(), 0.f); // saving resets
}

TEST_F(SaveTest, ANewLaunchLoadsTheSavedValuesAndSkipsSavesAskedDuringTheLoad) {
    StartGame();
    InfoGamestat::AddToValueCurrent(Stat::Score, 50.f);
    data->SaveAllToLocalSave();
    Relaunch();
    const InfoGamestat& score = StatOf(Stat::Score);
    EXPECT_EQ(score.ValueMax, 50.f);
    EXPECT_EQ(score.ValueCumulated(), 50.f);
    EXPECT_EQ(score.ValueCurrentPersistent(), 50.f);
    // The current value belongs to one game and starts at its default, while the other three carry
    // over.
    EXPECT_EQ(score.ValueCurrent(), 0.f);

    // Once more, with a subscriber that saves while the persistent value is being loaded.
    KeyValueStore::Main().Close();
    // The steps of a relaunch are done one by one here, because the subscriber has to be added
    // after the content creates the statistic and before the save is loaded.
    ASSERT_TRUE(KeyValueStore::Main().Open(StorePath()));
    data->allInfosGamestat.clear();
    LoadGamestatContent();
    std::vector<std::pair<float, float>> loaded;
    bool allowedDuringLoad = true;
    StatOf(Stat::Score).OnValueCurrentPersistentChanged.Subscribe([&](float oldValue, float newValue) {
        loaded.emplace_back(oldValue, newValue);
        // Copied during the callback, since the flag is back to true by the time LoadFromLocalSave
        // returns.
        allowedDuringLoad = save->IsSaveAllowed;
        save->Save("Probe", 7);
    });
    data->LoadFromLocalSave();
    // Exactly one notification: from -1, the value before loading, to the saved 50.
    EXPECT_EQ(loaded, (std::vector<std::pair<float, float>>{{-1.f, 50.f}}));
    EXPECT_FALSE(allowedDuringLoad);
    EXPECT_TRUE(save->IsSaveAllowed);
    // The save asked for during the load is dropped, not kept back and written later.
    EXPECT_FALSE(KeyValueStore::Main().HasKey("Probe"));
}

TEST_F(SaveTest, AFreshInstallReadsTheDefaults) {
    // The store holds nothing yet, so each getter has to supply its own default; the volume's is
    // the one that is not zero or false.
    EXPECT_FLOAT_EQ(save->VolumeSFX(), 0.5f);
    EXPECT_EQ(save->TotalBoughtValue(), 0.f);
    EXPECT_EQ(save->NbGames(), 0);
    EXPECT_EQ(save->TimePlayedLastTryShowRate(), 0.f);
    EXPECT_FALSE(save->HasDoneFirstInteraction());
    EXPECT_FALSE(save->HasBoughtSomething());
    EXPECT_FALSE(save->FinishedGame());
    EXPECT_FALSE(save->HasRatedApp());
    EXPECT_FALSE(SaveManager::HasDoneFirstLoading());
}

TEST_F(SaveTest, BooleansAreIntegersAndOnlyOneIsTrue) {
    // Each row pairs a key with its getter and setter. First loading goes through static
    // functions, so its row ignores the manager it is given.
    const struct {
        const char* key;
        std::function<bool(SaveManager&)> get;
        std::function<void(SaveManager&, bool)> set;
    } cases[] = {
        {"General_HasDoneFirstInteraction", [](SaveManager& s) { return s.HasDoneFirstInteraction(); },
         [](SaveManager& s, bool v) { s.SetHasDoneFirstInteraction(v); }},
        {"General_HasBoughtSomething", [](SaveManager& s) { return s.HasBoughtSomething(); },
         [](SaveManager& s, bool v) { s.SetHasBoughtSomething(v); }},
        {"General_HasFinishedTheGame", [](SaveManager& s) { return s.FinishedGame(); },
         [](SaveManager& s, bool v) { s.SetFinishedGame(v); }},
        {"General_HasRatedApp", [](SaveManager& s) { return s.HasRatedApp(); },
         [](SaveManager& s, bool v) { s.SetHasRatedApp(v); }},
        {"General_HasDoneFirstLoading", [](SaveManager&) { return SaveManager::HasDoneFirstLoading(); },
         [](SaveManager&, bool v) { SaveManager::SetHasDoneFirstLoading(v); }},
    };
    KeyValueStore& store = KeyValueStore::Main();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        for (const int stored : {2, -1, 1}) {
            // A new manager for each stored number, because a getter keeps its first reading: with
            // one manager, 2, -1 and 1 would all give the answer for 2.
            SaveManager fresh;
            store.SetInt(c.key, stored);
            // Only 1 reads as true; 2 and -1 are false although they are not zero.
            EXPECT_EQ(c.get(fresh), stored == 1) << stored;
        }
        SaveManager manager;
        c.set(manager, true);
        // The default of -5 is neither 0 nor 1, so a setter that wrote nothing would be noticed.
        EXPECT_EQ(store.GetInt(c.key, -5), 1);
        c.set(manager, false);
        EXPECT_EQ(store.GetInt(c.key, -5), 0);
        EXPECT_FALSE(c.get(manager));
    }
}

TEST_F(SaveTest, TypedPropertiesReadTheStoreOnceWhileGenericLoadsReadItEveryTime) {
    KeyValueStore& store = KeyValueStore::Main();
    // Must be written before the first read of the volume, or the default would be cached in its
    // place.
    store.SetFloat("Volume_SFX", 0.8f);
    EXPECT_FLOAT_EQ(save->VolumeSFX(), 0.8f);
    store.SetFloat("Volume_SFX", 0.1f); // behind the cache's back
    EXPECT_FLOAT_EQ(save->VolumeSFX(), 0.8f);
    // The setter has to update both the cache and the store; the next two lines check one each.
    save->SetVolumeSFX(0.3f);
    EXPECT_FLOAT_EQ(save->VolumeSFX(), 0.3f);
    EXPECT_FLOAT_EQ(store.GetFloat("Volume_SFX"), 0.3f);

    // NbGames has not been read yet in this test, so its first read still finds the 4.
    store.SetInt("General_NbGames", 4);
    EXPECT_EQ(save->NbGames(), 4);
    save->SetNbGames(5);
    EXPECT_EQ(store.GetInt("General_NbGames"), 5);

    EXPECT_EQ(save->Load("Any", 5), 5);
    store.SetInt("Any", 9);
    // The load before returned the default 5 without caching it, so the stored 9 is seen now.
    EXPECT_EQ(save->Load("Any", 5), 9);
    store.SetInt("Any", 2);
    // The default applies only when the key is missing. The stored 2 is present and is not 1, so
    // the result is false although the default is true.
    EXPECT_FALSE(save->Load("Any", true));
    EXPECT_FLOAT_EQ(save->Load("AnyFloat", 0.25f), 0.25f);

    save->Save("Saved", 3);
    save->Save("SavedFloat", 1.5f);
    save->Save("SavedBool", true);
    EXPECT_EQ(store.GetInt("Saved"), 3);
    EXPECT_FLOAT_EQ(store.GetFloat("SavedFloat"), 1.5f);
    EXPECT_EQ(store.GetInt("SavedBool"), 1);
    // Blocks the generic Save without an error; the caller is not told that nothing was written.
    save->IsSaveAllowed = false;
    save->Save("Blocked", 3);
    EXPECT_FALSE(store.HasKey("Blocked"));
}

TEST_F(SaveTest, WithoutTheSaveManagerNothingReachesTheStore) {
    options->isUseSaveManager = false;
    KeyValueStore& store = KeyValueStore::Main();
    // Placed in the store directly, so the reads below can show that they pass it by: they give 0
    // and 1, their own defaults, and not 6.
    store.SetInt("General_NbGames", 6);

    save->SetVolumeSFX(0.2f);
    EXPECT_FLOAT_EQ(save->VolumeSFX(), 0.2f); // within the launch
    EXPECT_FALSE(store.HasKey("Volume_SFX"));
    EXPECT_EQ(save->NbGames(), 0); // reads give defaults
    EXPECT_EQ(save->Load("General_NbGames", 1), 1);
    save->Save("Saved", 3);
    EXPECT_FALSE(store.HasKey("Saved"));

    options->SaveVersion = 4;
    // The version is not written either while the switch is off.
    save->CheckSaveVersion();
    EXPECT_FALSE(store.HasKey("General_SaveVersion"));

    // Start-up and the save moment must also run through with the switch off, leaving no statistic
    // behind in the store.
    StartGame();
    InfoGamestat::AddToValueCurrent(Stat::Score, 50.f);
    data->SaveAllToLocalSave();
    EXPECT_FALSE(store.HasKey(StatOf(Stat::Score).KeySaveValueMax()));

    // Direct keys ignore the switch.
    SaveManager::SetHasDoneFirstLoading(true);
    EXPECT_EQ(store.GetInt("General_HasDoneFirstLoading"), 1);

    // The volume of 0.2 lived only in the cache of the other manager, so a new one is back at the
    // default.
    SaveManager restarted;
    EXPECT_FLOAT_EQ(restarted.VolumeSFX(), 0.5f); // after a restart
}

TEST_F(SaveTest, StartUpWritesTheSaveVersionOfTheOptions) {
    KeyValueStore::Main().SetInt("General_SaveVersion", 1);
    options->SaveVersion = 3;
    // The version already stored, 1, is replaced by the 3 of the options.
    save->CheckSaveVersion();
    EXPECT_EQ(KeyValueStore::Main().GetInt("General_SaveVersion"), 3);
}

TEST_F(DataFixture, ReleaseOptionsForceEveryDevelopmentSwitch) {
    for (const bool release : {true, false}) {
        SCOPED_TRACE(release ? "release" : "development");
        // Each pass makes its own options object, so nothing forced in the release pass can reach
        // the development one.
        Options& made = scene->CreateGameObject(release ? "Release" : "Dev").AddComponent<Options>();
        made.isRelease = release;
        // Each switch is given the opposite of what release forces, so the two passes must end
        // differently: isUseSaveManager is set to false and becomes true in release, but stays
        // false in development.
        made.isUseFixedSeed = true;
        made.isUseSaveManager = false;
        made.isShowGADebug = true;
        made.isShowPoolsDebug = true;
        made.isVideoTrailerON = true;
        made.layerColTriggerInfos = 8;
        made.isShowEditorDebug = true;
        made.isForceLang = true;
        made.isPlayEffect = false;
        made.seed = 77;
        // The forcing happens here, so values assigned after Init would not be corrected.
        made.Init();
        // Init also makes this object the current options, so the second pass replaces the first.
        EXPECT_EQ(Options::Instance(), &made);
        EXPECT_EQ(made.isUseFixedSeed, !release);
        EXPECT_EQ(made.isUseSaveManager, release);
        EXPECT_EQ(made.isShowGADebug, !release);
        EXPECT_EQ(made.isShowPoolsDebug, !release);
        EXPECT_EQ(made.isVideoTrailerON, !release);
        // Release replaces the layer by -1; development keeps the 8 set above.
        EXPECT_EQ(made.layerColTriggerInfos, release ? -1 : 8);
        EXPECT_EQ(made.isShowEditorDebug, !release);
        EXPECT_EQ(made.isForceLang, !release);
        EXPECT_EQ(made.isPlayEffect, release);
        EXPECT_EQ(made.seed, 77); // not a development switch
    }
}

TEST_F(SaveTest, AReleaseTemplateThatSwitchesTheSaveManagerOffStillSaves) {
    Options& templ = scene->CreateGameObject("Template").AddComponent<Options>();
    templ.isRelease = true;
    templ.isUseSaveManager = false;
    // The release rules act on the options made from the template, whose switch is turned back on.
    Options* live = BaseThing::CreateAndInit<Options>(Options::MakeTemplate(templ), *scene);
    ASSERT_NE(live, nullptr);
    // Puts the new options in place of the fixture's own before anything is saved.
    core->SetGameOptions(live);

    save->SetVolumeSFX(0.2f);
    // Read from the store and not through the manager, whose cache would return 0.2 even with
    // saving off.
    EXPECT_FLOAT_EQ(KeyValueStore::Main().GetFloat("Volume_SFX"), 0.2f);
    EXPECT_FALSE(templ.isUseSaveManager); // the template itself is left as authored
}
