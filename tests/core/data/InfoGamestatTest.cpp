// Game statistics: the current-value, persistent and reset rules, what subscribers see, the first
// reset after loading, the value formats, the text forms and save keys, and lookups by type.
#include "DataFixture.h"

#include "core/data/InfoGamestat.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

using datatest::DataFixture;
using engine::LogLevel;
using engine::ScopedLogCapture;
using Stat = EnumGamestatTypeStd;

namespace {

// Every (old, new) an event was raised with.
struct Recorder {
    // Pairs are kept in the order they were raised, so comparing with an expected list checks the
    // number and sequence of events as well as their values.
    std::vector<std::pair<float, float>> calls;
    void Listen(OnInfoGamestatChanged& event) {
        // The subscription holds this recorder by address, so the recorder has to outlive any
        // raise of the event it listens to.
        event.Subscribe([this](float oldValue, float newValue) { calls.emplace_back(oldValue, newValue); });
    }
};

class GamestatRules : public DataFixture {
protected:
    // The game's statistics as start-up leaves them on a fresh install: loaded, then reset.
    void SetUp() override {
        // The base set-up has to come first: it opens the store and creates `data`, which the next
        // two calls use.
        DataFixture::SetUp();
        LoadGamestatContent();
        // The entries must exist before this call, because it loads into them and then resets
        // them. Score leaves it at 0 instead of its construction value of -1.
        data->LoadFromLocalSave();
    }
};

} // namespace

TEST_F(GamestatRules, AnOperationThatChangesNothingRaisesNothing) {
    InfoGamestat& score = StatOf(Stat::Score);
    // From 0, adding 3 while playing brings the current, persistent and maximum values all to 3,
    // so 3 is the no-change value for each row of the table.
    InfoGamestat::AddToValueCurrent(Stat::Score, 3.f);
    const struct {
        const char* name;
        std::function<void()> operation;
    } cases[] = {
        {"add 0", [] { InfoGamestat::AddToValueCurrent(Stat::Score, 0.f); }},
        {"set to the present value", [] { InfoGamestat::SetNewValueCurrent(Stat::Score, 3.f); }},
        {"setter with the present value", [&] { score.SetValueCurrent(3.f); }},
        {"persistent set to its value", [] { InfoGamestat::SetNewValuePersistent(Stat::Score, 3); }},
        {"persistent add 0", [] { InfoGamestat::AddToValuePersistent(Stat::Score, 0.f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder current;
        Recorder persistent;
        // The listeners are attached after the step to 3 above, so whatever they record comes from
        // the row's own operation.
        current.Listen(score.OnValueCurrentChanged);
        persistent.Listen(score.OnValueCurrentPersistentChanged);
        c.operation();
        EXPECT_TRUE(current.calls.empty());
        EXPECT_TRUE(persistent.calls.empty());
        EXPECT_EQ(score.ValueCurrent(), 3.f);
        EXPECT_EQ(score.ValueCurrentPersistent(), 3.f);
        EXPECT_EQ(score.ValueMax, 3.f);
        // `score` outlives the recorders, which end with this pass. Without clearing both events,
        // a raise in a later row would call into destroyed recorders.
        score.OnValueCurrentChanged.Clear();
        score.OnValueCurrentPersistentChanged.Clear();
    }
}

TEST_F(GamestatRules, SubscribersSeeTheOldValueWhileTheEventRuns) {
    InfoGamestat& score = StatOf(Stat::Score);
    std::vector<float> seenCurrent;
    std::vector<float> seenPersistent;
    // The callbacks ignore their arguments and read the statistic itself, to show what state other
    // code finds if it looks the value up during an event.
    score.OnValueCurrentChanged.Subscribe([&](float, float) {
        seenCurrent.push_back(score.ValueCurrent());
        seenPersistent.push_back(score.ValueCurrentPersistent());
    });
    score.OnValueCurrentPersistentChanged.Subscribe([&](float, float) {
        seenCurrent.push_back(score.ValueCurrent());
        seenPersistent.push_back(score.ValueCurrentPersistent());
    });
    Recorder current;
    Recorder persistent;
    current.Listen(score.OnValueCurrentChanged);
    persistent.Listen(score.OnValueCurrentPersistentChanged);

    InfoGamestat::AddToValueCurrent(Stat::Score, 5.f);

    // The current value changes first, then the persistent one; each event sees its old value.
    EXPECT_EQ(seenCurrent, (std::vector<float>{0.f, 5.f}));
    // At the first event both values still read 0. At the second the current value is already 5
    // while the persistent one is still 0, which gives {0, 5} and {0, 0}.
    EXPECT_EQ(seenPersistent, (std::vector<float>{0.f, 0.f}));
    // The arguments do carry the new value, so a subscriber that needs it must take the second
    // argument and not read the statistic back.
    EXPECT_EQ(current.calls, (std::vector<std::pair<float, float>>{{0.f, 5.f}}));
    EXPECT_EQ(persistent.calls, (std::vector<std::pair<float, float>>{{0.f, 5.f}}));
}

TEST_F(GamestatRules, ExtremesAndCumulationFollowOnlyWhileThePlayerPlays) {
    const struct {
        bool playing;
        float max, min, maxSinceReset, cumulatedAfterReset;
        // The expected state of both record flags after the three values have been set.
        bool records;
    } cases[] = {
        {true, 40.f, -5.f, 40.f, 7.f, true},
        {false, 0.f, 0.f, 0.f, 0.f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playing ? "playing" : "not playing");
        InfoGamestat& score = StatOf(Stat::Score);
        // Both rows share one statistic and the all-time extremes survive a reset, so without this
        // the 40 and -5 of the first row would still stand in the second.
        score.ValueMax = score.ValueMin = score.ValueMaxSinceReset = 0.f;
        score.SetValueCumulated(0.f);
        // This is what IsPlayerPlaying answers, and it is the one condition that differs between
        // the rows.
        specific->playing = c.playing;
        // The last value, 7, is neither the highest nor the lowest, so the extremes must have been
        // taken along the way: 40 at the first step and -5 at the second.
        for (float v : {40.f, -5.f, 7.f}) {
            InfoGamestat::SetNewValueCurrent(Stat::Score, v);
        }
        // The current value follows in both rows; playing decides about the extremes, the record
        // flags and the cumulated sum.
        EXPECT_EQ(score.ValueCurrent(), 7.f);
        EXPECT_EQ(score.ValueMax, c.max);
        EXPECT_EQ(score.ValueMin, c.min);
        EXPECT_EQ(score.ValueMaxSinceReset, c.maxSinceReset);
        // The flags stay raised although 7, set after the records, is no record itself. It takes
        // the reset below to lower them.
        EXPECT_EQ(score.IsNewMaxRecord, c.records);
        EXPECT_EQ(score.IsNewMinRecord, c.records);

        // While playing, the reset adds the 7 to the cumulated sum as the current value returns to
        // its default. When not playing it adds nothing and the sum stays 0.
        score.Reset();
        EXPECT_EQ(score.ValueCumulated(), c.cumulatedAfterReset); // current is back at 0
        EXPECT_EQ(score.ValueCurrent(), score.ValueDefault);
        EXPECT_FALSE(score.IsNewMaxRecord);
        EXPECT_FALSE(score.IsNewMinRecord);
        EXPECT_EQ(score.ValueMaxSinceReset, score.ValueDefault);
        EXPECT_EQ(score.ValueMax, c.max); // all-time extremes survive the reset
    }
}

TEST_F(GamestatRules, ThePersistentValueMovesWithEveryAmountAddedToTheCurrentValue) {
    InfoGamestat& progress = StatOf(Stat::LevelProgress);
    progress.SetValueCurrentPersistent(2.f);
    // Setting a value counts as adding the difference: going from 0 to 0.6 adds 0.6, so the
    // persistent value goes from 2 to 2.6.
    InfoGamestat::SetNewValueCurrent(Stat::LevelProgress, 0.6f);
    EXPECT_FLOAT_EQ(progress.ValueCurrentPersistent(), 2.6f);
    InfoGamestat::SetNewValueCurrent(Stat::LevelProgress, 0.f); // the negative difference too
    EXPECT_FLOAT_EQ(progress.ValueCurrentPersistent(), 2.f);
    progress.Reset();
    EXPECT_FLOAT_EQ(progress.ValueCurrentPersistent(), 2.f); // never reset

    InfoGamestat& level = StatOf(Stat::Level);
    level.SetValueCurrentPersistent(4.f);
    InfoGamestat::SetNewValueCurrent(Stat::Level, 0.f);
    // Setting the current level to 0 moved the persistent level by the same difference, so it is
    // put back to 4 before the step under test.
    level.SetValueCurrentPersistent(4.f);
    InfoGamestat::AddToValueCurrent(Stat::Level, 1.f);
    EXPECT_EQ(level.ValueCurrent(), 1.f);
    EXPECT_EQ(level.ValueCurrentPersistent(), 5.f);
    // RealLevel agrees with the persistent level, 4 + 1 = 5, and not with the current level of 1.
    EXPECT_EQ(core->RealLevel(), 5);
}

TEST_F(GamestatRules, PersistentOperationsLeaveTheCurrentValueAlone) {
    InfoGamestat& level = StatOf(Stat::Level);
    // Set before the recorders listen, so that this change is not among the recorded events.
    level.SetValueCurrentPersistent(7.f);
    const float current = level.ValueCurrent();
    Recorder persistent;
    Recorder currentEvents;
    persistent.Listen(level.OnValueCurrentPersistentChanged);
    currentEvents.Listen(level.OnValueCurrentChanged);

    InfoGamestat::SetNewValuePersistent(Stat::Level, 3);
    InfoGamestat::AddToValuePersistent(Stat::Level, 2.f);

    // The second operation starts from the result of the first: 7 is replaced by 3, then 3 + 2
    // makes 5.
    EXPECT_EQ(persistent.calls, (std::vector<std::pair<float, float>>{{7.f, 3.f}, {3.f, 5.f}}));
    EXPECT_TRUE(currentEvents.calls.empty());
    EXPECT_EQ(level.ValueCurrent(), current);
}

// The construction value -1 was never played: the reset that follows loading must not add it.
TEST_F(DataFixture, TheFirstResetAfterLoadingAddsNothingToTheCumulatedValue) {
    // The load and its reset are what is tested here, so the plain fixture is used; GamestatRules
    // would already have run them in SetUp.
    LoadGamestatContent();
    const InfoGamestat& played = StatOf(Stat::TimePlayedSecs);
    // Written before the load, this plays the part of a total left by an earlier launch.
    engine::KeyValueStore::Main().SetFloat(played.KeySaveValueCumulated(), 10.f);
    // Reading the catalogue alone leaves the construction value in place. The test would prove
    // nothing if it were already 0 here.
    ASSERT_EQ(StatOf(Stat::Score).ValueCurrent(), -1.f);

    data->LoadFromLocalSave();
    // The stored 10 with a current value of 0. Adding the construction value would have given 9.
    EXPECT_EQ(played.ValueCumulated(), 10.f);
    EXPECT_EQ(core->TimePlayedTotalSecs(), 10.f);
    EXPECT_EQ(StatOf(Stat::Score).ValueCumulated(), 0.f); // fresh install: not -1

    // From then on every reset while playing adds the game's value.
    InfoGamestat::AddToValueCurrent(Stat::TimePlayedSecs, 5.f);
    // The reset adds the 5 seconds to the loaded 10, giving 15, and the current value goes back to
    // 0.
    data->Reset();
    EXPECT_EQ(played.ValueCumulated(), 15.f);
    EXPECT_EQ(played.ValueCurrent(), 0.f);
}

TEST_F(DataFixture, LookupsByTypeRefuseValuesOutsideTheEnumerationAndSurviveAShortCatalogue) {
    LoadGamestatContent();
    data->LoadFromLocalSave();
    try {
        // The catalogue has 13 entries at indices 0 to 12, so 13 is the first index past its end.
        InfoGamestat::GetValueCurrent(static_cast<Stat>(13));
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("type"), std::string::npos) << e.what();
    }
    EXPECT_THROW(InfoGamestat::AddToValueCurrent(static_cast<Stat>(-1), 1.f), std::out_of_range);
    // A default-made type means none. It is a legal argument that reads as 0, unlike a number
    // outside the enumeration, which throws.
    EXPECT_EQ(InfoGamestat::GetValueCurrent(TypeOfGamestat()), 0.f);

    data->allInfosGamestat.pop_back(); // HardCurrency missing
    ScopedLogCapture log;
    EXPECT_EQ(InfoGamestat::GetValueCurrent(Stat::HardCurrency), 0.f);
    InfoGamestat::AddToValueCurrent(Stat::HardCurrency, 1.f);
    // HardCurrency is still a valid type, so its missing entry is logged and not thrown: once for
    // the read and once for the add, which has no effect.
    EXPECT_EQ(log->Count(LogLevel::Error, "[AllData] getInfoGamestat no entry for HardCurrency"), 2);
    EXPECT_EQ(InfoGamestat::GetAllGamestats().size(), 12u);
}

TEST(GamestatFormat, ValuesAreShownInTheirFormat) {
    // Int rounds down, so -0.5 gives -1, and 3e9 must print in full though it exceeds a signed
    // 32-bit integer. Durations drop the fraction and add larger units once reached: 3725 = 1 *
    // 3600 + 2 * 60 + 5 is 01:02:05, and hours may pass two digits. The decimal formats round:
    // 1.006 becomes 1.01.
    const struct {
        EnumFloatFormat format;
        float value;
        const char* text;
    } cases[] = {
        {EnumFloatFormat::Int, 9.99f, "9"},
        {EnumFloatFormat::Int, -0.5f, "-1"},
        {EnumFloatFormat::Int, 0.f, "0"},
        {EnumFloatFormat::Int, 3e9f, "3000000000"},
        {EnumFloatFormat::DurationSecs, 7.9f, "07s"},
        {EnumFloatFormat::DurationSecs, 0.f, "00s"},
        {EnumFloatFormat::DurationSecs, 75.f, "01:15"},
        {EnumFloatFormat::DurationSecs, 3600.f, "01:00:00"},
        {EnumFloatFormat::DurationSecs, 3725.f, "01:02:05"},
        {EnumFloatFormat::DurationSecs, 360000.f, "100:00:00"},
        {EnumFloatFormat::Distance, 12.34f, "12.3m"},
        {EnumFloatFormat::Distance, 0.f, "0.0m"},
        {EnumFloatFormat::Float_F2, 0.5f, "0.50"},
        {EnumFloatFormat::Float_F2, 1.006f, "1.01"},
    };
    InfoGamestat stat;
    ScopedLogCapture log;
    for (const auto& c : cases) {
        // FormatMyValue takes the number as an argument, so one statistic serves every row and
        // just its format changes.
        stat.FormatValue = c.format;
        EXPECT_EQ(stat.FormatMyValue(c.value), c.text) << EnumName(c.format) << " " << c.value;
    }
    EXPECT_TRUE(log->Entries().empty());
}

TEST(GamestatFormat, AnUnsupportedFormatIsLoggedAndMarked) {
    // None has a name to put in the message; 9 matches no name, so the number itself is logged.
    const struct {
        EnumFloatFormat format;
        const char* logged;
    } cases[] = {
        {EnumFloatFormat::None, "[Tools] Format but FormatValue: None not yet supported"},
        {static_cast<EnumFloatFormat>(9), "[Tools] Format but FormatValue: 9 not yet supported"},
    };
    for (const auto& c : cases) {
        InfoGamestat stat;
        stat.FormatValue = c.format;
        ScopedLogCapture log;
        // The value is kept behind the marker, so an unsupported format still shows the number.
        EXPECT_EQ(stat.FormatMyValue(1.5f), "NO_FORMAT_1.5");
        EXPECT_EQ(log->Count(LogLevel::Error, c.logged), 1) << c.logged;
    }
}

TEST(GamestatText, TextFormsAndSaveKeys) {
    InfoGamestat level;
    level.Type.valStandard = Stat::Level;
    level.Priority = 9;
    EXPECT_EQ(level.Type.ToString(), "[Gamestat-Std] Level");
    EXPECT_EQ(TypeOfGamestat().ToString(), "[TypeOfGamestat] IsNone");
    // The type's text form is part of the key. Renaming a type or changing ToString would
    // therefore leave values saved earlier under keys that are no longer read.
    EXPECT_EQ(level.KeySaveValueMax(), "iGamestat_[Gamestat-Std] Level_ValueMax");
    EXPECT_EQ(level.KeySaveValueMin(), "iGamestat_[Gamestat-Std] Level_ValueMin");
    EXPECT_EQ(level.KeySaveValueCumulated(), "iGamestat_[Gamestat-Std] Level_ValueCumulated");
    EXPECT_EQ(level.KeySaveValueCurrentPersistent(), "iGamestat_[Gamestat-Std] Level_ValueCurrentPersistent");
    // These are the construction values, with nothing loaded or played. The 9 in brackets is the
    // Priority.
    EXPECT_EQ(level.ToString(), "[iGameStat] [Gamestat-Std] Level (9) Current: -1 Max: 0 MaxSinceReset: 0 "
                                "Cumulated: -1 Persistent: -1");

    const TypeOfGamestat a(Stat::Level);
    const TypeOfGamestat b(Stat::Level);
    const TypeOfGamestat c(Stat::Score);
    // Two separate objects are equal when they hold the same type; a null pointer is simply
    // unequal.
    EXPECT_TRUE(a.CheckEquals(&b));
    EXPECT_FALSE(a.CheckEquals(&c));
    EXPECT_FALSE(a.CheckEquals(nullptr));
}

TEST(GamestatText, ShowPriorityRewardsNewRecordsAndWearsOffWhenShown) {
    InfoGamestat stat;
    stat.Priority = 5;
    stat.IsNewMaxRecord = true;
    stat.OnUIShown();
    stat.OnUIShown();
    // From a priority of 5, the bonus for the new record less the wear of two showings comes to
    // 28, a net gain of 23.
    EXPECT_EQ(stat.PriorityShowStat(), 28);

    InfoGamestat other;
    other.Priority = 7;
    EXPECT_LT(InfoGamestat::Comparer_PriorityShowStat(stat, other), 0); // stat (28) comes first
    // The plain Priority is untouched by the bonus, so 5 against 7 reverses the order. Both
    // comparers put the larger number first, with a negative result meaning the first argument
    // leads.
    EXPECT_GT(InfoGamestat::Comparer_Priority(stat, other), 0);         // other (7) comes first
}
