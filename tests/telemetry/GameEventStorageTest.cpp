/*
 * Exercises an event store that keeps a capped list in memory and writes it to a file, checking
 * order, damage handling, failed writes and kills in mid-write. Events carry a millisecond stamp
 * that serves as their identity, so most checks compare lists of stamps. The usual path is to
 * change the store, call Flush, then read the same path with a second store object and compare it
 * with the first. Flush has to come before that second read, because the new object sees just what
 * is on disk. Damaged files are built byte by byte, with a checksum computed here rather than by
 * the store.
 */
#include "telemetry/GameEventStorage.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

using telemetry::Event;
using telemetry::GameEventStorage;
namespace fs = std::filesystem;

namespace {

Event Made(int64_t millis, const std::string& value = "v") {
    return Event::Builder("e", value).Put("local_ts_millis", millis).Put("online", false).Build();
}

// Stamps run upwards without gaps, so Series(5, 2) gives 5 and 6, and a lost or swapped event
// shows up in a comparison of stamps.
std::vector<Event> Series(int64_t first, int count, const std::string& value = "v") {
    std::vector<Event> events;
    for (int i = 0; i < count; ++i) {
        events.push_back(Made(first + i, value));
    }
    return events;
}

std::vector<int64_t> Stamps(const std::vector<Event>& events) {
    std::vector<int64_t> stamps;
    for (const Event& e : events) {
        // An event without a stamp becomes -1 instead of being skipped, so the result keeps one
        // entry per event and the mismatch is visible.
        stamps.push_back(e.GetLong("local_ts_millis").value_or(-1));
    }
    return stamps;
}

std::string ReadBytes(const std::string& path) {
    // Binary mode keeps the bytes untranslated. A file that cannot be opened yields an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a store opens the path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Bitwise CRC-32 in its reflected form (polynomial 0xEDB88320), one byte at a time without a
// table. It has to agree with the store's checksum, otherwise the files from WellSealed would be
// refused before their payload is looked at.
uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : data) {
        // Without the cast, a negative char would be sign-extended and disturb the upper 24 bits
        // of the running value.
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

// Lowest byte first on any machine: U32(1) is 01 00 00 00.
std::string U32(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
    return out;
}

// A file whose header and checksum are right but whose payload says `payload`.
std::string WellSealed(uint32_t count, const std::string& payload) {
    // The header is 24 bytes: the four-letter mark, the version at offset 4, the event count at 8,
    // the checksum at 12, the payload length at 16 and a zero word at 20. The checksum covers the
    // payload alone, so a wrong count in the header does not upset it.
    return "RGEV" + U32(1) + U32(count) + U32(Crc32(payload)) + U32(static_cast<uint32_t>(payload.size())) +
           U32(0) + payload;
}

class GameEventStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so tests of this fixture do not meet each
        // other's files.
        _dir =
            fs::path(::testing::TempDir()) /
            ("event_store_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An earlier run that died before TearDown may have left files here, and a store would
        // load them.
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        _path = (_dir / GameEventStorage::kFileName).string();
    }
    void TearDown() override { fs::remove_all(_dir); }

    // Stands in for the next start of the program: a new object on the same path knows nothing but
    // the file. Events held there as unsent come back in this list too.
    std::vector<Event> Reload() {
        GameEventStorage again(_path);
        return again.GetSavedEvents();
    }

    fs::path _dir;
    std::string _path;
};

} // namespace

TEST_F(GameEventStorageTest, FileLivesInThePersistentDataFolder) {
    engine::Application::SetPersistentDataPath(_dir.string());
    EXPECT_EQ(GameEventStorage::EventStorageFilePath(), _dir.string() + "/event-storage-path-3.dat");
}

TEST_F(GameEventStorageTest, EventsRoundTripThroughTheFile) {
    // Picks values a careless format would lose: both ends of the 64-bit range, an empty property,
    // bytes beyond ASCII, and an event with no name, value or properties. The string with a zero
    // byte inside needs its length given, since construction from the bare literal would stop at
    // that byte; the 1 taken from sizeof is the literal's own terminator.
    const std::vector<Event> events = {
        Event::Builder("start_level", "{\"app_key\":\"demo\",\"levelId\":3}")
            .Put("installation_id", "6f1c2a9e")
            .Put("local_ts_millis", 1690000123456)
            .Put("online", false)
            .Put("apps_flyer_id", "")
            .Build(),
        Event::Builder("t", std::string("nul\0and caf\xc3\xa9\n", sizeof "nul\0and caf\xc3\xa9\n" - 1))
            .Put("low", std::numeric_limits<int64_t>::min())
            .Put("high", std::numeric_limits<int64_t>::max())
            .Put("yes", true)
            .Build(),
        Event::Builder("", "").Build(),
    };
    {
        GameEventStorage storage(_path);
        EXPECT_TRUE(storage.GetSavedEvents().empty()) << "no file yet: an empty store";
        for (const Event& e : events) {
            storage.Persist(e);
        }
        EXPECT_TRUE(storage.Flush());
        EXPECT_EQ(storage.Events(), events);
    }
    EXPECT_EQ(Reload(), events);
}

TEST_F(GameEventStorageTest, PastTheCapTheNewestFiveHundredStay) {
    engine::ScopedLogCapture log;
    GameEventStorage storage(_path);
    storage.GetSavedEvents();
    // Stamps 0 to 501 are two more than the cap of 500, so 0 and 1 are pushed out and 2 becomes
    // the oldest.
    for (const Event& e : Series(0, 502)) {
        storage.Persist(e);
    }
    ASSERT_TRUE(storage.Flush());
    ASSERT_EQ(storage.Events().size(), 500u);
    EXPECT_EQ(Stamps(storage.Events()).front(), 2);
    EXPECT_EQ(Stamps(storage.Events()).back(), 501);
    EXPECT_EQ(Reload(), storage.Events());
    // Two events were replaced, yet the warning appears once.
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "each new one now replaces the oldest"), 1);
}

// A full store keeps its newest events in a ring: whatever slot the oldest sits in when the list
// is read, taken, merged or written, the order is the order the events were made.
TEST_F(GameEventStorageTest, AFullStoreGoingRoundKeepsItsOrderInMemoryAndInTheFile) {
    GameEventStorage storage(_path);
    storage.GetSavedEvents();
    int64_t next = 0;
    // A failed ASSERT inside this lambda leaves the lambda and not the test; the checks after each
    // call still run.
    const auto persist = [&](int count, bool flushEach) {
        for (int i = 0; i < count; ++i) {
            storage.Persist(Made(next++));
            if (flushEach) {
                ASSERT_TRUE(storage.Flush());
            }
        }
    };
    // Works out the expected stamps from the running counter: after 503 events, newest(500) is 3
    // to 502.
    const auto newest = [&](int64_t count) {
        std::vector<int64_t> stamps;
        for (int64_t s = next - count; s < next; ++s) {
            stamps.push_back(s);
        }
        return stamps;
    };
    persist(500, false);
    persist(3, true); // each write sees the list after one more replacement
    ASSERT_EQ(Stamps(storage.Events()), newest(500));
    EXPECT_EQ(Reload(), storage.Events());

    persist(1234, false); // round more than twice, the writer taking the changes in bursts
    ASSERT_TRUE(storage.Flush());
    ASSERT_EQ(Stamps(storage.Events()), newest(500));
    EXPECT_EQ(Reload(), storage.Events());

    // Taken as a batch, returned with older events, the list is ordered by age from its first slot.
    std::vector<GameEventStorage::UnsentId> ids;
    const std::vector<Event> taken = storage.TakeAllAsUnsent(ids);
    ASSERT_EQ(Stamps(taken), newest(500));
    persist(7, false);
    // The store holds the 7 new events, 1737 to 1743, when the 500 taken ones, 1237 to 1736, come
    // back. Of these 507 the 7 oldest give way, which leaves 1244 to 1743, again the newest 500.
    storage.ReturnEvents(taken, ids);
    ASSERT_TRUE(storage.Flush());
    ASSERT_EQ(Stamps(storage.Events()), newest(500));
    EXPECT_EQ(Reload(), storage.Events());
    persist(250, false); // round again from the merged list
    ASSERT_TRUE(storage.Flush());
    EXPECT_EQ(Stamps(storage.Events()), newest(500));
    EXPECT_EQ(Reload(), storage.Events());
}

TEST_F(GameEventStorageTest, TakeAllEmptiesTheStoreAndTheFile) {
    GameEventStorage storage(_path);
    storage.SaveEvents(Series(0, 3));
    const std::vector<Event> taken = storage.TakeAll();
    EXPECT_EQ(Stamps(taken), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_TRUE(storage.Events().empty());
    ASSERT_TRUE(storage.Flush());
    // An emptied store is written out as a file with no events; the file is not deleted.
    EXPECT_TRUE(fs::exists(_path));
    EXPECT_TRUE(Reload().empty());
}

TEST_F(GameEventStorageTest, ReturnedEventsTakeTheirPlaceByAgeUnderTheCap) {
    struct Case {
        std::vector<Event> stored;
        std::vector<Event> returned;
        std::vector<int64_t> expectedFirst; // first stamps of the store afterwards
        std::size_t expectedSize;
        bool capWarning;
    };
    std::vector<Event> returned = Series(7, 1);
    const std::vector<Event> early = Series(1, 2);
    // The batch lies on both sides of the stored 5 and 6, so neither appending nor prepending it
    // as a block would give the right order.
    returned.insert(returned.begin(), early.begin(), early.end()); // a batch: 1, 2, then 7
    const Case cases[] = {
        {Series(5, 2), returned, {1, 2, 5, 6, 7}, 5, false},
        {{}, Series(10, 3), {10, 11, 12}, 3, false},
        // 400 stored while 200 older ones were out: the oldest 100 of the returned give way.
        {Series(1000, 400), Series(0, 200), {100, 101, 102}, 500, true},
    };
    for (const Case& c : cases) {
        engine::ScopedLogCapture log;
        GameEventStorage storage(_path);
        // The previous case's file is still at this path. SaveEvents replaces the stored list, so
        // the second case ends with 3 events and not with the 5 left before plus 3.
        storage.SaveEvents(c.stored);
        storage.ReturnEvents(c.returned);
        ASSERT_TRUE(storage.Flush());
        const std::vector<int64_t> stamps = Stamps(storage.Events());
        // Has to stop the test on a mismatch, because the std::equal below reads as many stamps as
        // expectedFirst holds without checking the length of the list.
        ASSERT_EQ(stamps.size(), c.expectedSize);
        EXPECT_TRUE(std::equal(c.expectedFirst.begin(), c.expectedFirst.end(), stamps.begin()));
        EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
        EXPECT_EQ(Reload(), storage.Events());
        EXPECT_EQ(log->Count(engine::LogLevel::Warning, "oldest stored events were dropped"),
                  c.capWarning ? 1 : 0);
    }
}

TEST_F(GameEventStorageTest, DamagedFileIsReportedAndTheStoreStartsEmpty) {
    {
        GameEventStorage storage(_path);
        storage.SaveEvents(Series(0, 20, "some value"));
        ASSERT_TRUE(storage.Flush());
    }
    const std::string good = ReadBytes(_path);
    std::string flipped = good;
    // The payload is the last part of the file, so this byte belongs to it and the header stays
    // intact; the checksum alone can reveal the change.
    flipped[good.size() - 3] ^= 0x20;
    std::string otherVersion = good;
    // Offset 4 is the low byte of the version, right after the four-letter mark.
    otherVersion[4] = 9;
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* problem;
    };
    // The cases fail at different depths. Some break the header, the length or the checksum, while
    // those built with WellSealed pass these checks, so that the limits inside the payload are
    // what has to catch them.
    const Case cases[] = {
        {"cut in half", [&] { WriteBytes(_path, good.substr(0, good.size() / 2)); }, "truncated"},
        {"empty", [&] { WriteBytes(_path, ""); }, "too short"},
        {"a flipped bit", [&] { WriteBytes(_path, flipped); }, "checksum mismatch"},
        {"not ours", [&] { WriteBytes(_path, std::string(64, 'x')); }, "not an event store"},
        {"a later version", [&] { WriteBytes(_path, otherVersion); }, "format version 9"},
        {"trailing bytes", [&] { WriteBytes(_path, good + "zz"); }, "longer than its header says"},
        {"a length past the end",
         [&] { WriteBytes(_path, WellSealed(1, U32(1) + U32(0xFFFFFF) + "abcdefgh")); }, "runs past the end"},
        {"a huge count", [&] { WriteBytes(_path, WellSealed(0xFFFFFFFF, std::string(16, '\0'))); },
         "count larger than the file"},
        {"a repeated name",
         [&] {
             // The name "a", with its length of 1 in front, occurs twice within one event.
             WriteBytes(_path, WellSealed(1, U32(2) + U32(1) + "a" + U32(0) + U32(1) + "a" + U32(0) + U32(0) +
                                                 U32(0)));
         },
         "share a name"},
        {"a folder in its place",
         [&] {
             // The regular file has to go first, since a folder cannot be created over it.
             fs::remove(_path);
             fs::create_directories(_path);
         },
         "unreadable"},
    };
    for (const Case& c : cases) {
        // A copy kept aside in the previous case would let the check for the .corrupt file pass
        // without the store having done anything.
        fs::remove_all(_path + ".corrupt");
        c.damage();
        engine::ScopedLogCapture log;
        GameEventStorage storage(_path);
        EXPECT_TRUE(storage.GetSavedEvents().empty()) << c.what;
        ASSERT_EQ(log->Count(engine::LogLevel::Error, _path + " is unreadable"), 1) << c.what;
        EXPECT_EQ(log->Count(engine::LogLevel::Error, c.problem), 1) << c.what;
        EXPECT_TRUE(fs::exists(_path + ".corrupt")) << c.what << ": the damaged file is kept aside";

        // The store works on: the next event replaces the damaged file with a good one.
        storage.Persist(Made(99));
        // In the folder case this also shows that the folder was moved out of the way, as a file
        // could not be written in its place.
        ASSERT_TRUE(storage.Flush()) << c.what;
        EXPECT_EQ(Stamps(Reload()), std::vector<int64_t>{99}) << c.what;
    }
}

TEST_F(GameEventStorageTest, WriteFailureIsReportedOnceAndTheEventsStayInMemory) {
    // One capture spans the whole test, so the counts below add up: 1 after the first stretch of
    // failures, 2 after the second.
    engine::ScopedLogCapture log;
    GameEventStorage storage((_dir / "missing-folder" / GameEventStorage::kFileName).string());
    for (int64_t stamp = 1; stamp <= 3; ++stamp) {
        storage.Persist(Made(stamp));
        EXPECT_FALSE(storage.Flush());
    }
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "[GameEventStorage] cannot write"), 1)
        << "a folder that cannot be written is told once, not at every event";
    EXPECT_EQ(Stamps(storage.Events()), (std::vector<int64_t>{1, 2, 3}));

    fs::create_directories(_dir / "missing-folder");
    // Events 1 to 3 are not handed over again; the write started by the fourth carries them along
    // from memory.
    storage.Persist(Made(4));
    EXPECT_TRUE(storage.Flush()) << "a later write succeeds with everything held";
    EXPECT_EQ(log->Count(engine::LogLevel::Info, "is written again"), 1);
    GameEventStorage again(storage.FilePath());
    EXPECT_EQ(Stamps(again.GetSavedEvents()), (std::vector<int64_t>{1, 2, 3, 4}));

    fs::remove_all(_dir / "missing-folder");
    storage.Persist(Made(5));
    EXPECT_FALSE(storage.Flush());
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "[GameEventStorage] cannot write"), 2)
        << "a new stretch of failures is told again";
}

TEST_F(GameEventStorageTest, AnEventTooLargeForTheFileIsNotKeptAndTheFileStaysReadable) {
    GameEventStorage storage(_path);
    storage.Persist(Made(1));
    // The value alone uses up the whole limit, so with its name and properties the event is over
    // it.
    const std::string huge(GameEventStorage::MaximumEventBytes, 'x');
    engine::ScopedLogCapture log;
    storage.Persist(Made(2, huge));
    storage.KeepUnsent(Made(3, huge));
    storage.ReturnEvents({Made(4), Made(5, huge)});
    ASSERT_TRUE(storage.Flush());
    // One refusal for each way in: Persist, KeepUnsent and ReturnEvents. In the last call event 4
    // is still accepted, so one oversized event does not cost the rest of its batch.
    EXPECT_EQ(log->Count(engine::LogLevel::Warning, "not kept"), 3);
    EXPECT_EQ(Stamps(storage.Events()), (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(storage.UnsentCount(), 0u);
    EXPECT_LT(fs::file_size(_path), 4096u);
    EXPECT_EQ(Stamps(Reload()), (std::vector<int64_t>{1, 4}));
    EXPECT_TRUE(GameEventStorage::CanKeep(Made(6, std::string(1000, 'x'))));
}

TEST_F(GameEventStorageTest, KillDuringAWriteLeavesTheOldOrTheNewFileWhole) {
    // Large enough that a write takes a while, so the kill lands inside one.
    const std::vector<Event> a = Series(0, 300, std::string(4000, 'a'));
    // The two lists differ in length, stamps and contents, so a file mixed from both would equal
    // neither.
    const std::vector<Event> b = Series(1000, 250, std::string(4000, 'b'));
    {
        // This store is gone before the fork, so the child works with an object of its own; a
        // forked process has just the thread that called fork.
        GameEventStorage storage(_path);
        storage.SaveEvents(a);
        ASSERT_TRUE(storage.Flush());
    }
    const std::string temp = _path + ".tmp";
    // Each round starts from whatever list the previous kill left in the file.
    for (int round = 0; round < 3; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            GameEventStorage storage(_path);
            for (int i = 0; i < 100000; ++i) {
                storage.SaveEvents(i % 2 == 0 ? b : a);
                storage.Flush();
            }
            ::_exit(0);
        }
        // Wait until a write is under way (its temporary file exists), then kill the writer.
        for (int i = 0; i < 100000 && !fs::exists(temp); ++i) {
            ::usleep(100);
        }
        EXPECT_TRUE(fs::exists(temp)) << "round " << round << ": the child never started writing";
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Confirms that the signal ended the child, and not a normal exit after its last write.
        ASSERT_TRUE(WIFSIGNALED(status));

        engine::ScopedLogCapture log;
        const std::vector<Event> found = Reload();
        EXPECT_TRUE(found == a || found == b) << "round " << round << ": " << found.size() << " events";
        EXPECT_EQ(log->Count(engine::LogLevel::Error, ""), 0) << "round " << round;
        EXPECT_FALSE(fs::exists(temp)) << "the cut-off temporary file is cleared at start";
    }
}

// A full store told one change at a time: whatever write a kill cuts off, the file holds the
// newest 500 of some moment, in order.
TEST_F(GameEventStorageTest, KillWhileAFullStoreGoesRoundLeavesFiveHundredInOrder) {
    {
        GameEventStorage storage(_path);
        // The store starts full, so every event the child adds pushes out the oldest one.
        storage.SaveEvents(Series(0, 500, std::string(2000, 'a')));
        ASSERT_TRUE(storage.Flush());
    }
    const std::string temp = _path + ".tmp";
    for (int round = 0; round < 3; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            GameEventStorage storage(_path);
            // Loads the 500 events already in the file, so that the new ones follow them.
            storage.GetSavedEvents();
            // The loop has no end condition; the kill is what stops it. Rounds start at 500,
            // 1000500 and 2000500, far enough apart to keep their stamps distinct.
            for (int64_t stamp = 500 + round * 1000000;; ++stamp) {
                storage.Persist(Made(stamp, std::string(2000, 'b')));
                ::usleep(20);
            }
        }
        for (int i = 0; i < 100000 && !fs::exists(temp); ++i) {
            ::usleep(100);
        }
        ::usleep(20000); // several writes in, the writer taking the changes in bursts
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        engine::ScopedLogCapture log;
        const std::vector<int64_t> stamps = Stamps(Reload());
        ASSERT_EQ(stamps.size(), 500u) << "round " << round;
        // Neighbours must differ by one, except where a round begins. A step from 740 to 1000500
        // passes, as 1000500 less 500 is a multiple of 1000000; a step from 740 to 742 means a
        // lost event and fails.
        for (std::size_t i = 1; i < stamps.size(); ++i) {
            // Each round's events follow what the file held, from a stamp of their own.
            const bool roundStart = (stamps[i] - 500) % 1000000 == 0 && stamps[i] > stamps[i - 1];
            ASSERT_TRUE(stamps[i] == stamps[i - 1] + 1 || roundStart)
                << "round " << round << ": " << stamps[i - 1] << " then " << stamps[i];
        }
        EXPECT_EQ(log->Count(engine::LogLevel::Error, ""), 0) << "round " << round;
    }
}

TEST_F(GameEventStorageTest, UnsentEventsStayInTheFileUntilForgottenAndJoinTheStoreAtTheNextStart) {
    std::vector<GameEventStorage::UnsentId> batch;
    {
        GameEventStorage storage(_path);
        storage.GetSavedEvents();
        storage.Persist(Made(5));
        // KeepUnsent puts the event in the file but not in the list, and returns the id by which
        // it can be forgotten later. Event 3 is left waiting and has to turn up at the next start;
        // event 7 is forgotten and must not.
        const GameEventStorage::UnsentId waiting = storage.KeepUnsent(Made(3));
        const GameEventStorage::UnsentId delivered = storage.KeepUnsent(Made(7));
        storage.ForgetUnsent(std::vector{delivered});
        EXPECT_EQ(Stamps(storage.Events()), std::vector<int64_t>{5}) << "unsent events are not in the list";
        EXPECT_EQ(storage.UnsentCount(), 1u);
        ASSERT_TRUE(storage.Flush());
        (void)waiting;
    }
    // A start after a kill: the list and what was unsent, by age.
    EXPECT_EQ(Stamps(Reload()), (std::vector<int64_t>{3, 5}));

    GameEventStorage storage(_path);
    storage.GetSavedEvents();
    // Moves the list to the unsent events and hands out their ids, so the events leave memory's
    // list while the file still holds them.
    const std::vector<Event> taken = storage.TakeAllAsUnsent(batch);
    EXPECT_EQ(Stamps(taken), (std::vector<int64_t>{3, 5}));
    EXPECT_EQ(batch.size(), 2u);
    EXPECT_TRUE(storage.Events().empty());
    ASSERT_TRUE(storage.Flush());
    EXPECT_EQ(Stamps(Reload()), (std::vector<int64_t>{3, 5})) << "a batch in flight is still on disk";

    storage.ReturnEvents(taken, batch); // the batch failed: back in the list, once
    ASSERT_TRUE(storage.Flush());
    // The ids passed along with the events end their unsent entries. If those stayed, the next
    // start would join 3 and 5 to the list a second time.
    EXPECT_EQ(storage.UnsentCount(), 0u);
    EXPECT_EQ(Stamps(Reload()), (std::vector<int64_t>{3, 5}));

    // The ids of the first take were used up by the return above; the vector should hold those of
    // the second take alone.
    batch.clear();
    storage.TakeAllAsUnsent(batch);
    storage.ForgetUnsent(batch); // delivered
    ASSERT_TRUE(storage.Flush());
    EXPECT_TRUE(Reload().empty());
}
