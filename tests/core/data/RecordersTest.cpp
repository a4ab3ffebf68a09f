// The event recorder on the game clock (TimePlayedSecs): full slots refuse and log, streaks count
// within their look-back, expiry frees old events and those a restarted clock left in the future.
// The past recorder: a trail bounded by its path length, points found along it, the straight trail
// after a teleport and the count of points near the newest.
#include "DataFixture.h"

#include "core/data/EventRecorder.h"
#include "core/data/PastRecorder.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Vector3;

// The clock is a statistic that the tests set by hand, so expiry and look-back can be checked at
// exact times without waiting.
class EventRecorderTest : public datatest::DataFixture {
protected:
    void SetUp() override {
        // The base comes first because it provides the scene; the statistics must be loaded before
        // SetClock can write to one.
        DataFixture::SetUp();
        LoadGamestatContent();
        recorder = &scene->CreateGameObject("Recorder").AddComponent<EventRecorder>();
    }
    void SetClock(float seconds) { StatOf(EnumGamestatTypeStd::TimePlayedSecs).SetValueCurrent(seconds); }
    void RecordAt(float seconds) {
        // The clock is set before recording because the event is stamped with the clock's value.
        // It stays there afterwards, so later calls see this time.
        SetClock(seconds);
        recorder->RecordEventNow(EnumEventToRecord::HitCombo);
    }
    // Counts the slots in use, wherever they lie: expiry can leave a gap in front of events still
    // kept.
    int Occupied() const {
        int n = 0;
        for (const EventToRecord& slot : recorder->Slots()) {
            n += slot.IsFree() ? 0 : 1;
        }
        return n;
    }
    EventRecorder* recorder = nullptr;
};

TEST_F(EventRecorderTest, TheClockIsTheTimePlayedThisGame) {
    SetClock(7.25f);
    EXPECT_FLOAT_EQ(EventRecorder::GameClock(), 7.25f);
}

TEST_F(EventRecorderTest, AFullRecorderLogsAndDropsUntilExpiryFreesASlot) {
    // Events are kept for 2 seconds in three slots, which the next three records fill.
    recorder->InitRecord(2.f, 3);
    RecordAt(1.f);
    RecordAt(2.f);
    RecordAt(3.f);
    engine::ScopedLogCapture log;
    // At 3.5 the event of 1 s is already past its 2 seconds, yet its slot is still taken:
    // recording does not expire events itself, so the new one is dropped.
    RecordAt(3.5f);
    EXPECT_EQ(log->Count(engine::LogLevel::Error,
                         "[EventRecorder] RecordEventNow HitCombo but _allEventsRecorded is FULL!"),
              1);
    EXPECT_EQ(Occupied(), 3);

    SetClock(3.5f);
    recorder->DoUpdate(); // the event of 1 s is older than 3.5 - 2
    // The limit is 1.5, so the events of 2 s and 3 s stay.
    EXPECT_EQ(Occupied(), 2);
    // Removes the error logged above, so the next count concerns only the record at 3.6.
    log->Clear();
    RecordAt(3.6f);
    EXPECT_EQ(log->Count("FULL"), 0);
    // Slot 0 had held the oldest event and now holds the newest, so the order of the slots says
    // nothing about the order of the events.
    EXPECT_EQ(recorder->Slots()[0].timeGameRecorded, 3.6f) << "the first free slot takes it";
    EXPECT_EQ(Occupied(), 3);
}

TEST_F(EventRecorderTest, AStreakCountsTheEventsWithinItsLookBack) {
    // Both events stay within the 10 seconds of keeping, so only the look-back decides what is
    // counted.
    recorder->InitRecord(10.f, 4);
    RecordAt(10.f);
    RecordAt(11.f);
    SetClock(12.f);
    struct Case {
        float lookBack;
        int count;
    };
    // The look-back includes its edge. At 12 s, 1 reaches back to exactly 11 and counts that
    // event, 1.5 reaches 10.5 and still counts one, and 2 reaches exactly 10 and counts both.
    for (const Case c : {Case{0.5f, 0}, Case{1.f, 1}, Case{1.5f, 1}, Case{2.f, 2}, Case{5.f, 2}}) {
        EXPECT_EQ(recorder->CheckEventStreakLastXSecs(EnumEventToRecord::HitCombo, c.lookBack), c.count)
            << "look-back " << c.lookBack;
    }
    // Two of the four slots are free here; asking for None must not match them.
    EXPECT_EQ(recorder->CheckEventStreakLastXSecs(EnumEventToRecord::None, 5.f), 0)
        << "free slots are no events";
}

TEST_F(EventRecorderTest, ANewGameFreesEveryEventOfThePreviousOne) {
    recorder->InitRecord(100.f, 3);
    RecordAt(40.f);
    RecordAt(41.f);
    data->Reset(); // a new game: the clock goes back to its default
    // The test proves something only if the clock now stands before both stamps.
    ASSERT_LT(EventRecorder::GameClock(), 40.f);
    // With 100 seconds of keeping, neither event is old enough to expire; they go because their
    // stamps lie ahead of the clock.
    recorder->DoUpdate();
    EXPECT_EQ(Occupied(), 0);
}

TEST_F(EventRecorderTest, AStreakAfterTheClockWentBackFreesTheFutureEventsAndCountsNone) {
    recorder->InitRecord(100.f, 3);
    RecordAt(40.f);
    SetClock(2.f);
    RecordAt(2.f);
    // The look-back starts at 2 - 100 = -98, so a check of that lower limit alone would also count
    // the stamp of 40 and give 2.
    EXPECT_EQ(recorder->CheckEventStreakLastXSecs(EnumEventToRecord::HitCombo, 100.f), 1);
    EXPECT_EQ(Occupied(), 1) << "the stamp of 40 s was freed by the count";
}

TEST_F(EventRecorderTest, ResetFreesEverySlotAndInitMakesFreeOnes) {
    recorder->InitRecord(5.f, 2);
    RecordAt(1.f);
    RecordAt(1.f);
    recorder->Reset();
    EXPECT_EQ(Occupied(), 0);
    // A second InitRecord replaces the two slots by five, all free.
    recorder->InitRecord(5.f, 5);
    EXPECT_EQ(recorder->Slots().size(), 5u);
    EXPECT_EQ(Occupied(), 0);
}

// The trail depends only on the positions given to it, so the plain engine fixture is enough: no
// statistics and no clock.
class PastRecorderTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        trail = &scene->CreateGameObject("Trail").AddComponent<PastRecorder>();
    }
    PastRecorder* trail = nullptr;
};

// Points found along the trail are computed in floats, so each coordinate is compared with a small
// tolerance.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(PastRecorderTest, AFullTrailLosesItsOldestPoints) {
    trail->StartRecordPositions(1.5f);
    trail->UpdateNewPosition({0.f, 0.f, 0.f});
    trail->UpdateNewPosition({1.f, 0.f, 0.f});
    trail->UpdateNewPosition({2.f, 0.f, 0.f});
    // Three points would be 2 long, over the limit of 1.5. The oldest is removed whole, not moved
    // up to the limit, which leaves a length of 1.
    ASSERT_EQ(trail->NbRecords(), 2);
    ExpectNear(trail->allPos[0], {1.f, 0.f, 0.f});
    ExpectNear(trail->allPos[1], {2.f, 0.f, 0.f});
    EXPECT_FLOAT_EQ(trail->DistPast(), 1.f);

    // One long step drops several points at once and keeps the newest alone.
    trail->UpdateNewPosition({10.f, 0.f, 0.f});
    // The step from 2 to 10 is 8 long. Dropping (1,0,0) still leaves 8, over 1.5, so (2,0,0) goes
    // too; a single point has length 0.
    ASSERT_EQ(trail->NbRecords(), 1);
    ExpectNear(trail->allPos[0], {10.f, 0.f, 0.f});
    EXPECT_FLOAT_EQ(trail->DistPast(), 0.f);
}

TEST_F(PastRecorderTest, ARepeatOfTheNewestPositionIsIgnored) {
    trail->StartRecordPositions(10.f);
    trail->UpdateNewPosition({1.f, 2.f, 3.f});
    trail->UpdateNewPosition({1.f, 2.f, 3.f});
    EXPECT_EQ(trail->NbRecords(), 1);
    // A move along one axis alone is enough to make a new point.
    trail->UpdateNewPosition({1.f, 2.f, 3.5f});
    EXPECT_EQ(trail->NbRecords(), 2);
}

TEST_F(PastRecorderTest, APointAlongTheTrailIsFoundBackFromTheNewest) {
    trail->StartRecordPositions(10.f);
    trail->UpdateNewPosition({0.f, 0.f, 0.f});
    trail->UpdateNewPosition({1.f, 0.f, 0.f});
    // Lies off the trail, so it cannot be mistaken for a point found on it.
    const Vector3 fallback(-7.f, -7.f, -7.f);
    // Distances run back from the newest point: 0.25 before (1,0,0) is x = 0.75, and 0 is the
    // newest point itself.
    ExpectNear(trail->GetPosAtDist(0.25f, fallback), {0.75f, 0.f, 0.f});
    ExpectNear(trail->GetPosAtDist(0.f, fallback), {1.f, 0.f, 0.f});
    ExpectNear(trail->GetPosAtDist(2.f, fallback), fallback);
    // Exactly the whole length is not reached.
    ExpectNear(trail->GetPosAtDist(1.f, fallback), fallback);

    // Across a corner: 1.5 back from (1,0,2) along (1,0,0)-(1,0,2) then (0,0,0)-(1,0,0).
    trail->UpdateNewPosition({1.f, 0.f, 2.f});
    ExpectNear(trail->GetPosAtDist(1.5f, fallback), {1.f, 0.f, 0.5f});
    // The last segment uses up 2 of the 2.5; the remaining 0.5 goes back from (1,0,0) to x = 0.5.
    ExpectNear(trail->GetPosAtDist(2.5f, fallback), {0.5f, 0.f, 0.f});
}

TEST_F(PastRecorderTest, ATeleportLeavesAStraightTrailEndingWhereItLanded) {
    trail->StartRecordPositions(10.f);
    // A point from before the teleport; it must not appear in the new trail.
    trail->UpdateNewPosition({3.f, 3.f, 3.f});
    trail->StartRecordPositions(0.35f);
    trail->GeneratePositionsAfterTeleport({5.f, 0.f, 0.f});
    // The points lie 0.1 apart along x with the landing point last, as the newest. Two segments
    // make 0.2, within the limit of 0.35.
    ASSERT_EQ(trail->NbRecords(), 3);
    ExpectNear(trail->allPos[0], {5.2f, 0.f, 0.f});
    ExpectNear(trail->allPos[1], {5.1f, 0.f, 0.f});
    ExpectNear(trail->allPos[2], {5.f, 0.f, 0.f});
    EXPECT_NEAR(trail->DistPast(), 0.2f, 1e-5f);
}

TEST_F(PastRecorderTest, PointsNearTheNewestAreCountedUpToTheFirstFarOne) {
    // The whole path is 5 + 4.5 + 0.3 + 0.1 = 9.9 long, so a limit of 100 keeps all five points.
    trail->StartRecordPositions(100.f);
    for (const Vector3& p : {Vector3(0.f, 0.f, 0.f), Vector3(5.f, 0.f, 0.f), Vector3(0.5f, 0.f, 0.f),
                             Vector3(0.2f, 0.f, 0.f), Vector3(0.1f, 0.f, 0.f)}) {
        trail->UpdateNewPosition(p);
    }
    // The newest point, x = 0.1, is the origin and is not counted itself. Going back, 0.2 and 0.5
    // lie 0.1 and 0.4 away, then 5 lies 4.9 away and ends the count.
    EXPECT_EQ(trail->NbRecordsNearOrigin(1.f), 2) << "stops at (5,0,0) though (0,0,0) is near again";
    EXPECT_EQ(trail->NbRecordsNearOrigin(0.15f), 1);
    // With a radius of 10 nothing ends the count, and the result is the four points besides the
    // newest.
    EXPECT_EQ(trail->NbRecordsNearOrigin(10.f), 4);
}

TEST_F(PastRecorderTest, TheLengthStaysTheSumOfItsSegmentsOverALongRun) {
    trail->StartRecordPositions(3.f);
    for (int i = 0; i < 5000; ++i) {
        const float a = static_cast<float>(i) * 0.05f;
        // A step is at most 0.1 in x and 0.13 in z, so about 0.164 long: small against the limit
        // of 3, and points are added and dropped throughout the run.
        trail->UpdateNewPosition({std::cos(a) * 2.f, 0.f, std::sin(a * 1.3f) * 2.f});
    }
    // Summed afresh from the points, so rounding errors gathered in the recorder's own length over
    // 5000 steps would show.
    float sum = 0.f;
    for (size_t i = 1; i < trail->allPos.size(); ++i) {
        sum += glm::distance(trail->allPos[i - 1], trail->allPos[i]);
    }
    EXPECT_NEAR(trail->DistPast(), sum, 1e-4f);
    EXPECT_LE(trail->DistPast(), 3.f);
    // Only as many old points go as the limit demands. With steps of at most 0.164 a full trail
    // stays above 3 - 0.164 = 2.836, so a length under 2.5 would mean too many were dropped.
    EXPECT_GT(trail->DistPast(), 2.5f);
}

} // namespace
