// The data catalogue: the integrity check of its text, sound and effect arrays, lookups, start-up
// (instance, effect pools), and the pools driven as a group (largest first, per-frame update,
// new-game reset).
#include "DataFixture.h"

#include "core/data/BaseData.h"
#include "core/things/BaseThing.h"
#include "core/things/Pool.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using datatest::DataFixture;
using engine::LogLevel;
using engine::ScopedLogCapture;

namespace {

// Drives the data catalogue as the game's start-up, frame loop and new game would, and reads the
// outcome from its return values, its pools and the captured log. SetUp fills the sound, effect
// and text lists from the game's content; a test then shortens or alters them, or adds pools,
// before the call it checks. Statistics and animations stay unloaded unless a test loads them. No
// publishing configuration is wired, so outside release mode CheckIntegrity returns false even for
// complete lists. The last test needs none of this and uses DataFixture directly.
class CatalogueTest : public DataFixture {
protected:
    // The game's sound and effect catalogues, complete and in order.
    void SetUp() override {
        DataFixture::SetUp();
        std::string error;
        ASSERT_TRUE(ReadSoundCatalogue(ContentPath("sounds.json"), data->allSoundInfos, error)) << error;
        ASSERT_TRUE(ReadEffectCatalogue(ContentPath("effects.json"), data->allSFXInfos, error)) << error;
        ASSERT_TRUE(ReadTextCatalogue(ContentPath("texts.json"), data->allInfosText, error)) << error;
    }

    // Only describes the pool: the settings must be in place before the test calls InitAllPools,
    // which finds the pool through data->allPools. Each templated object carries a BaseThing, the
    // type that NextInactiveElement hands out.
    Pool& MakePool(const std::string& name, int size, bool autoReset = true) {
        Pool& pool = scene->CreateGameObject(name).AddComponent<Pool>(); // registers itself
        pool.Name = name;
        pool.NbElementsMax = size;
        pool.isAutoResetAll = autoReset;
        pool.allTemplates.push_back([](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
            engine::GameObject& object = s.CreateGameObject("thing", parent);
            object.AddComponent<BaseThing>();
            return object;
        });
        return pool;
    }
};

} // namespace

TEST_F(CatalogueTest, TheGameCataloguesAreCompleteAndInOrder) {
    ScopedLogCapture log;
    EXPECT_FALSE(data->CheckIntegrity());
    // The publishing configuration is the scene builder's to wire; nothing else is missing.
    EXPECT_EQ(log->Messages(),
              std::vector<std::string>{"[AllData] CheckIntegrity Config File is not present"});
}

TEST_F(CatalogueTest, AShortTextCatalogueReportsItsLengthAndEachMisplacedEntry) {
    std::string error;
    // The reader accepts a text list of the wrong length or order, so finding both is left to
    // CheckIntegrity. Here RateUs_Rate, which belongs at 3, sits at 2, and the entry after it is
    // out of place as well.
    ASSERT_TRUE(ReadTextCatalogue(RACE_SOURCE_DIR "/tests/core/data/fixtures/texts_short.json",
                                  data->allInfosText, error))
        << error;
    ScopedLogCapture log;
    EXPECT_FALSE(data->CheckIntegrity());
    EXPECT_EQ(log->Messages(),
              (std::vector<std::string>{
                  "[AllData] CheckIntegrity Config File is not present",
                  "[AllData] CheckIntegrity Length allInfosText FAILED",
                  "[AllData] CheckIntegrity Text i: 2 Type must be: RateUs_WriteMessage but it is: "
                  "[TypeOfText-Standard] RateUs_Rate",
                  "[AllData] CheckIntegrity Text i: 3 Type must be: RateUs_Rate but it is: "
                  "[TypeOfText-Standard] MenuSettings_Volume",
              }));
}

TEST_F(CatalogueTest, ShortSoundAndEffectCataloguesAndBadSoundRowsAreReported) {
    // Removing row 20 moves Core_WindFeedback from 21 to 20. It was the last row, so the gap gives
    // one misplaced entry besides the length error.
    data->allSoundInfos.erase(data->allSoundInfos.begin() + 20); // Core_WarningLowLife
    // Dropping the last row moves no other, so only the length of the effect list is wrong.
    data->allSFXInfos.pop_back();                                // FlyingText3D
    // The old size is the index the clipless audio gets below, so the expected message holds
    // however many clips Core_Buy has.
    const size_t emptyTemplate = data->allSoundInfos[3].allAudio.size();
    data->allSoundInfos[3].allAudio.push_back({"", 1.f});
    ScopedLogCapture log;
    EXPECT_FALSE(data->CheckIntegrity());
    EXPECT_EQ(log->Count(LogLevel::Error, "[AllData] CheckIntegrity Length allSoundInfos FAILED"), 1);
    EXPECT_EQ(log->Count(LogLevel::Error,
                         "[AllData] CheckIntegrity Sound i: 20 Type must be: Core_WarningLowLife but "
                         "it is: [TypeOfSound-Standard] Core_WindFeedback"),
              1);
    EXPECT_EQ(
        log->Count(LogLevel::Error, "[AllData] CheckIntegrity Sound [TypeOfSound-Standard] Core_Buy audio " +
                                        std::to_string(emptyTemplate) + " has no clip"),
        1);
    EXPECT_EQ(log->Count(LogLevel::Error, "[AllData] CheckIntegrity Length allSFXInfos FAILED"), 1);
    EXPECT_EQ(log->Count(LogLevel::Error, "CheckIntegrity VFX"), 0); // the rows left are in place
    // Sound length, misplaced sound, audio without clip and effect length make four; the
    // configuration is the fifth.
    EXPECT_EQ(log->Entries().size(), 5u); // with the missing publishing configuration
}

TEST_F(CatalogueTest, ReleaseModeChecksNothing) {
    data->allInfosText.clear();
    // The emptied text list would fail the check otherwise. Release mode also silences the
    // configuration message, so the log stays empty.
    options->isRelease = true;
    ScopedLogCapture log;
    EXPECT_TRUE(data->CheckIntegrity());
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(CatalogueTest, LookupsNameTheArgumentOutsideTheEnumerationAndLogMissingEntries) {
    const auto expectOutOfRange = [](const std::function<void()>& lookup, const std::string& argument) {
        try {
            lookup();
            ADD_FAILURE() << "no exception for " << argument;
        } catch (const std::out_of_range& e) {
            // rfind from position 0 is a starts-with test: the message must open with the
            // argument's name and a colon, and may go on freely.
            EXPECT_EQ(std::string(e.what()).rfind(argument + ":", 0), 0u) << e.what();
        }
    };
    expectOutOfRange([&] { data->getInfoText(static_cast<EnumTextType>(-1)); }, "type");
    // The thirteen statistics have the values 0 to 12, so 13 is the first one outside.
    expectOutOfRange([&] { data->getInfoGamestat(static_cast<EnumGamestatTypeStd>(13)); }, "type");
    expectOutOfRange([&] { data->GetSoundInfos(static_cast<SoundRef>(22)); }, "sndType");
    expectOutOfRange([&] { data->GetSFXInfos(static_cast<EffectType>(14)); }, "effectType");
    expectOutOfRange([&] { data->GetInfoAnimationHuman(static_cast<EnumAnimationHumanType>(9)); }, "type");
    expectOutOfRange(
        [] { InfoAnimationHuman::GetInfoAnimationHuman(static_cast<EnumAnimationHumanType>(9)); },
        "AnimType");

    EXPECT_EQ(data->GetSoundInfos(SoundRef::Core_Buy)->TypeSound.valStandard, SoundRef::Core_Buy);
    EXPECT_EQ(data->GetSFXInfos(EffectType::GetCoin)->Name(), "Core_GetCoin");
    EXPECT_EQ(data->GetSFXInfos(EffectType::GetCoin)->ToString(), "[iVFX] Core_GetCoin(x5)");
    ScopedLogCapture log;
    // A value inside the enumeration that has no entry gives null and a logged error, where a
    // value outside it throws. Callers must be ready for both.
    EXPECT_EQ(data->GetInfoAnimationHuman(EnumAnimationHumanType::Idle), nullptr); // none authored here
    EXPECT_EQ(log->Count(LogLevel::Error, "[AllData] GetInfoAnimationHuman no entry for Idle"), 1);
}

TEST_F(CatalogueTest, InitRegistersTheCatalogueAndMakesAPoolPerPooledEffect) {
    const engine::Template thing = [](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& object = s.CreateGameObject("effect", parent);
        object.AddComponent<BaseThing>();
        return object;
    };
    // Three cases decide whether Init makes a pool: GetCoin has a template and a size of 2 and
    // gets one, Blink has a template but a size of 0, and Death has no template. The entries must
    // be set before Init, which reads them once here.
    SpecialEffectInfos& coin = *data->GetSFXInfos(EffectType::GetCoin);
    coin.effect = thing;
    coin.nbPooled = 2;
    SpecialEffectInfos& blink = *data->GetSFXInfos(EffectType::Blink);
    blink.effect = thing;
    blink.nbPooled = 0;
    ScopedLogCapture log; // the missing publishing configuration is reported
    data->Init(core);

    EXPECT_EQ(CoreData::Instance(), data);
    ASSERT_NE(coin.pool, nullptr);
    EXPECT_EQ(coin.pool->GetGameObject().Name(), "Pool_Core_GetCoin");
    EXPECT_EQ(coin.pool->NbElemsInPool(), 2);
    EXPECT_TRUE(coin.pool->isUpdateAllActive);
    EXPECT_EQ(blink.pool, nullptr);                                 // nothing pooled
    EXPECT_EQ(data->GetSFXInfos(EffectType::Death)->pool, nullptr); // no template
    EXPECT_EQ(SpecialEffectInfos::GetAllSpecialEffects().size(), data->allSFXInfos.size());
    EXPECT_EQ(log->Count(LogLevel::Error, "[AllData] CheckIntegrity Config File is not present"), 1);
}

TEST_F(CatalogueTest, PoolsAreInitialisedLargestFirst) {
    // Made in the order 10, 50, 20, so neither the order of creation nor its reverse could pass
    // for largest first.
    MakePool("small", 10);
    MakePool("large", 50);
    MakePool("middle", 20);
    options->isShowPoolsDebug = true;
    ScopedLogCapture log;
    data->InitAllPools();

    std::vector<int> sizes;
    // The loop walks allPools itself, so the list must be left in descending order of size, not
    // merely initialised in that order.
    for (const Pool* pool : data->allPools) {
        sizes.push_back(pool->NbElementsMax);
        EXPECT_TRUE(pool->IsInit());
    }
    EXPECT_EQ(sizes, (std::vector<int>{50, 20, 10}));
    EXPECT_TRUE(CoreData::IsPoolsInit());
    ASSERT_EQ(log->Count(LogLevel::Info, "[CoreData] InitAllPools allPools: "), 1);
    for (const char* name : {"[Pool] large", "[Pool] middle", "[Pool] small"}) {
        EXPECT_EQ(log->Count(LogLevel::Info, name), 1) << name; // all in the one summary line
    }
}

TEST_F(CatalogueTest, PoolsAreUpdatedEachFrameAndResetAtANewGameWhenMarked) {
    Pool& reset = MakePool("reset", 2, true);
    Pool& kept = MakePool("kept", 2, false);
    data->InitAllPools();
    // The statistics have to be there before the save is loaded and before the score is changed
    // further down.
    LoadGamestatContent();
    data->LoadFromLocalSave();

    BaseThing* released = reset.NextInactiveElement();
    ASSERT_NE(released, nullptr);
    // Deactivating the element does not return it at once: NbActive still counts it, and DoUpdate
    // on the catalogue is what brings the count from 1 to 0.
    released->SetActive(false, false);
    EXPECT_EQ(reset.NbActive(), 1); // until the pool's next update
    data->DoUpdate();
    EXPECT_EQ(reset.NbActive(), 0);

    // Takes one element from each pool, so both stand at 1 active before the reset and only the
    // autoReset flag tells them apart.
    ASSERT_NE(reset.NextInactiveElement(), nullptr);
    ASSERT_NE(kept.NextInactiveElement(), nullptr);
    InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::Score, 4.f);
    // Reset empties the pool marked for it and leaves the other at 1. The current score goes from
    // 4 back to 0, while the cumulated score, which began at 0 in the fresh store, reads 4.
    data->Reset();
    EXPECT_EQ(reset.NbActive(), 0);
    EXPECT_EQ(kept.NbActive(), 1);
    EXPECT_EQ(InfoGamestat::GetValueCurrent(EnumGamestatTypeStd::Score), 0.f);
    EXPECT_EQ(InfoGamestat::GetValueCumulated(EnumGamestatTypeStd::Score), 4.f);
}

TEST_F(DataFixture, AGameDataComponentLoadsThenChecksAtInit) {
    // Records the order of the virtual calls made by Init, and exposes the protected _game so that
    // the test can see which manager was stored.
    struct GameData : BaseData {
        std::vector<std::string> calls;
        void LoadFromLocalSave() override { calls.push_back("load"); }
        bool CheckIntegrity() override {
            calls.push_back("check");
            return BaseData::CheckIntegrity();
        }
        CoreGameManager* Game() const { return _game; }
    };
    GameData& gameData = scene->CreateGameObject("GameData").AddComponent<GameData>();
    gameData.Init(core);
    EXPECT_EQ(gameData.Game(), core);
    EXPECT_EQ(gameData.calls, (std::vector<std::string>{"load", "check"}));
    // The qualified call bypasses the override above, so it tests the base result alone and adds
    // nothing to calls.
    EXPECT_TRUE(gameData.BaseData::CheckIntegrity());
    options->isRelease = true;
    // The base check turns false in release mode, unlike CoreData's, which returns true there
    // without checking.
    EXPECT_FALSE(gameData.BaseData::CheckIntegrity());
}
