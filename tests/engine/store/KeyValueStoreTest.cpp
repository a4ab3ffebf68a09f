// The key-value store: typed values and defaults, replacement, deletion, what a flush makes
// durable, and files the store must refuse without harm.
#include "engine/store/KeyValueStore.h"

#include "StoreTestSupport.h"
#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <fstream>
#include <limits>
#include <variant>

using engine::KeyValueStore;
using engine::LogLevel;
using engine::ScopedLogCapture;
using storetest::RawDb;

namespace {

using TestValue = std::variant<int, float, std::string>;

// The alternative held by the variant is also the expected type, so a case needs no separate type
// field.
struct StoredCase {
    std::string key;
    TestValue value;
};

// None of the values these tests store equals one of these defaults, so a getter that wrongly
// falls back, or wrongly converts from another type, gives a visibly different result.
constexpr int kIntDefault = -12345;
constexpr float kFloatDefault = -1.25f;
const std::string kTextDefault = "<default>";

// The key gives the stored value through the getter of its type and the caller's default through
// the other two. Floats are compared bitwise so that -0 and NaN count.
void ExpectHolds(const KeyValueStore& store, const StoredCase& c) {
    SCOPED_TRACE("key '" + c.key + "'");
    EXPECT_TRUE(store.HasKey(c.key));
    // get_if gives null unless the variant holds that type, so exactly one of i, f and s is set.
    // For a stored 7, GetInt must give 7, GetFloat -1.25 and GetString the default text.
    const int* i = std::get_if<int>(&c.value);
    EXPECT_EQ(store.GetInt(c.key, kIntDefault), i != nullptr ? *i : kIntDefault);
    const float* f = std::get_if<float>(&c.value);
    EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat(c.key, kFloatDefault)),
              std::bit_cast<uint32_t>(f != nullptr ? *f : kFloatDefault));
    const std::string* s = std::get_if<std::string>(&c.value);
    EXPECT_EQ(store.GetString(c.key, kTextDefault), s != nullptr ? *s : kTextDefault);
}

// Picks the setter by the type the variant holds. The last branch takes whatever is neither int
// nor float as text, and std::get would throw there if TestValue gained a fourth type.
void Put(KeyValueStore& store, const std::string& key, const TestValue& value) {
    if (const int* i = std::get_if<int>(&value)) {
        store.SetInt(key, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        store.SetFloat(key, *f);
    } else {
        store.SetString(key, std::get<std::string>(value));
    }
}

class KeyValueStoreTest : public storetest::StoreFolder {
protected:
    // Every store and raw connection a test opens on this path shares one file, which is how the
    // tests look at the same data from several sides.
    std::string StorePath() const { return PathOf("store.db"); }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Values

TEST_F(KeyValueStoreTest, ValuesKeepTheirTypeAndExactValueThroughAFlushAndReopen) {
    // Strings with a NUL inside are built with an explicit length, 3 for the value and 4 for the
    // key, because the plain literal constructor would stop at the NUL and the case would test
    // nothing.
    const std::vector<StoredCase> cases = {
        {"int zero", 0},
        {"int negative", -7},
        {"int lowest", INT_MIN},
        {"int highest", INT_MAX},
        {"float half", 0.5f},
        {"float tenth", 0.1f}, // not exact in binary: must come back as the same float
        {"float negative zero", -0.0f},
        {"float highest", std::numeric_limits<float>::max()},
        {"float denormal", std::numeric_limits<float>::denorm_min()},
        {"float infinity", std::numeric_limits<float>::infinity()},
        {"float minus infinity", -std::numeric_limits<float>::infinity()},
        {"float nan", std::numeric_limits<float>::quiet_NaN()},
        {"text empty", std::string()},
        {"text plain", std::string("hello")},
        {"text with nul", std::string("a\0b", 3)},
        {"text utf8", std::string("h\xC3\xA9llo \xE2\x9C\x93")},
        {"text bytes", std::string("\xFF\xFE")},
        {"text quote", std::string("'); DROP TABLE kv; --")},
        {"text long", std::string(100000, 'x')},
        {"iGamestat_[Gamestat-Std] Level_ValueCurrentPersistent", 3.0f},
        {"", 42},
        {std::string("k\0ey", 4), std::string("nul in key")},
    };

    KeyValueStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    for (const StoredCase& c : cases) {
        Put(store, c.key, c.value);
    }
    // Checked once before the flush, so that a value spoiled in memory is told apart from one
    // spoiled on its way through the file.
    for (const StoredCase& c : cases) {
        ExpectHolds(store, c);
    }
    // Close flushes as well, but the explicit call lets the test see whether the write succeeded.
    ASSERT_TRUE(store.Flush());
    store.Close();

    // A fresh object has no values of its own, so what it returns can only have come from the
    // file.
    KeyValueStore reopened;
    ASSERT_TRUE(reopened.Open(StorePath()));
    for (const StoredCase& c : cases) {
        ExpectHolds(reopened, c);
    }
    EXPECT_FALSE(reopened.HasKey("k")); // the key with a NUL is not cut at it
}

TEST_F(KeyValueStoreTest, MissingKeyGivesTheDefault) {
    KeyValueStore store; // in memory only: reads behave the same
    // HasKey and the getters must agree on a missing key. Without a caller's default the getters
    // give 0, 0 and the empty text; with one they give it back unchanged.
    EXPECT_FALSE(store.HasKey("missing"));
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetFloat("missing"), 0.f);
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_EQ(store.GetInt("missing", 9), 9);
    EXPECT_EQ(store.GetFloat("missing", 0.5f), 0.5f);
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
}

TEST_F(KeyValueStoreTest, SettingAnotherTypeReplacesTheValueInMemoryAndInTheFile) {
    // Neighbours differ in type, so each step after the first replaces one type by another: int to
    // float, float to text, text to int, int to text and text to float.
    const std::vector<TestValue> sequence = {7, 2.5f, std::string("seven"), 8, std::string("x"), 1.f};
    KeyValueStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    for (const TestValue& value : sequence) {
        Put(store, "key", value);
        // Memory is checked before the flush and the file after it, through the reader, so a stale
        // value of the old type shows up on the side that kept it.
        ExpectHolds(store, {"key", value});
        ASSERT_TRUE(store.Flush());

        KeyValueStore reader; // a second connection sees exactly one value under the key
        ASSERT_TRUE(reader.Open(StorePath()));
        ExpectHolds(reader, {"key", value});
    }
}

// ---------------------------------------------------------------------------------------------
// Deletion and flushing

TEST_F(KeyValueStoreTest, DeletedKeysStayDeletedAfterFlushAndReopen) {
    {
        // The inner scope ends this store before the next one opens the file, so the checks below
        // read saved data.
        KeyValueStore store;
        ASSERT_TRUE(store.Open(StorePath()));
        store.SetInt("a", 1);
        store.SetFloat("b", 2.f);
        store.SetString("c", "three");
        ASSERT_TRUE(store.Flush());
        // The key is already in the file from the first flush, so the second flush has to remove a
        // stored row, not just drop a change that was waiting.
        store.DeleteKey("b");
        store.DeleteKey("never set"); // harmless
        EXPECT_FALSE(store.HasKey("b"));
        ASSERT_TRUE(store.Flush());
    }
    KeyValueStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_EQ(store.GetString("c"), "three");
}

TEST_F(KeyValueStoreTest, DeleteAllClearsTheFileButKeepsKeysSetAfterIt) {
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(StorePath()));
        store.SetInt("old", 1);
        store.SetString("also old", "x");
        ASSERT_TRUE(store.Flush());
        // Not flushed before the delete-all: the deletion must also cancel changes still waiting
        // in memory, or this key would be written by the next flush.
        store.SetInt("set before delete all", 5);
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("old"));
        store.SetInt("new", 2);
        store.SetInt("old", 3); // set again after the mark: the new value must win over the delete
        // The flush has to clear the file first and write the new values second. In the other
        // order "new" and the 3 under "old" would be wiped along with the old rows.
        ASSERT_TRUE(store.Flush());
    }
    KeyValueStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    EXPECT_FALSE(store.HasKey("also old"));
    EXPECT_FALSE(store.HasKey("set before delete all"));
    EXPECT_EQ(store.GetInt("new"), 2);
    EXPECT_EQ(store.GetInt("old"), 3);

    // This time nothing is set after the deletion, so the flush has a delete-all to carry and no
    // values. It must still count as a change.
    store.DeleteAll();
    ASSERT_TRUE(store.Flush());
    store.Close();
    // The same object is opened again after Close, so keys it held before must not reappear from
    // memory either.
    ASSERT_TRUE(store.Open(StorePath()));
    EXPECT_FALSE(store.HasKey("new"));
    EXPECT_FALSE(store.HasKey("old"));
}

TEST_F(KeyValueStoreTest, OnlyFlushedWritesSurviveAReopenWithoutClose) {
    KeyValueStore writer;
    ASSERT_TRUE(writer.Open(StorePath()));
    writer.SetInt("flushed", 1);
    writer.SetString("changed later", "before");
    ASSERT_TRUE(writer.Flush());
    // One change of each kind is left waiting: a new key, a replaced value and a deletion. The
    // reader must see none of them before the writer closes and all three afterwards.
    writer.SetInt("unflushed", 2);
    writer.SetString("changed later", "after");
    writer.DeleteKey("flushed");

    // A second store opened while the writer never flushed again sees what a killed process
    // would leave behind.
    KeyValueStore reader;
    ASSERT_TRUE(reader.Open(StorePath()));
    // The default of -1 tells a missing key apart from the flushed 1.
    EXPECT_EQ(reader.GetInt("flushed", -1), 1);
    EXPECT_FALSE(reader.HasKey("unflushed"));
    EXPECT_EQ(reader.GetString("changed later"), "before");
    reader.Close();

    writer.Close(); // Close flushes
    // The reader is closed and opened again so that it loads the state the writer left on closing.
    ASSERT_TRUE(reader.Open(StorePath()));
    EXPECT_FALSE(reader.HasKey("flushed"));
    EXPECT_EQ(reader.GetInt("unflushed"), 2);
    EXPECT_EQ(reader.GetString("changed later"), "after");
}

TEST_F(KeyValueStoreTest, FlushWithNothingChangedTouchesNoFile) {
    KeyValueStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    store.SetInt("level", 4);
    store.SetFloat("volume", 0.5f);
    ASSERT_TRUE(store.Flush());

    // Another connection holds the write lock: any flush that reached the file would fail.
    RawDb other(StorePath());
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    ScopedLogCapture log;
    store.SetInt("level", 4); // the values it already holds
    store.SetFloat("volume", 0.5f);
    // Setting a value equal to the one held is not a change, so the flush has nothing to write and
    // succeeds in spite of the lock. An attempt to write would return false and leave an error in
    // the log.
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_TRUE(store.Flush());
    EXPECT_TRUE(log->Entries().empty());
    other.Exec("ROLLBACK");
}

TEST_F(KeyValueStoreTest, FailedFlushIsLoggedAndKeepsItsChangesForTheNextFlush) {
    KeyValueStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    // Flushed first so that deleting "kept" later is a real change to the file. The failed flush
    // then holds both a set and a deletion, and both must survive it.
    store.SetInt("kept", 1);
    ASSERT_TRUE(store.Flush());

    RawDb other(StorePath());
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    store.SetInt("pending", 2);
    store.DeleteKey("kept");
    {
        // The capture covers just the failing flush. One matching error and one entry in total
        // mean the failure is reported once and with nothing beside it.
        ScopedLogCapture log;
        EXPECT_FALSE(store.Flush());
        EXPECT_EQ(log->Count(LogLevel::Error, "[KeyValueStore] Flush of '" + StorePath() + "' failed"), 1);
        EXPECT_EQ(log->Entries().size(), 1u);
    }
    EXPECT_TRUE(store.HasPendingChanges());
    EXPECT_EQ(store.GetInt("pending"), 2); // memory is unchanged by the failure
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);

    // With the lock gone, the same changes go through without being made again; the reader below
    // confirms the set and the deletion.
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(store.HasPendingChanges());
    KeyValueStore reader;
    ASSERT_TRUE(reader.Open(StorePath()));
    EXPECT_EQ(reader.GetInt("pending"), 2);
    EXPECT_FALSE(reader.HasKey("kept"));
}

// A flush in the background is on disk when its ticket says so, never before: while another
// connection holds the write lock nothing can be committed, the writer's failure is logged, the
// changes stay pending, and the next flush commits them and makes the earlier ticket durable.
TEST_F(KeyValueStoreTest, ABackgroundFlushIsDurableOnlyOnceItsCommitIsOnDisk) {
    KeyValueStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    store.SetInt("level", 1);
    // The ticket stands for the state handed over here. It is greater than 0, and later tickets
    // for newer changes are greater still, so tickets can be compared by age.
    const uint64_t first = store.FlushInBackground();
    EXPECT_GT(first, 0u);
    EXPECT_FALSE(store.HasPendingChanges()) << "handed to the writer";
    // Nothing is pending at this point, so the call succeeds by waiting for the writer, which
    // makes the durability check after it free of timing.
    ASSERT_TRUE(store.Flush()) << "waits for the background flush before it";
    EXPECT_TRUE(store.IsDurable(first));
    EXPECT_EQ(store.FlushInBackground(), first) << "nothing new: the same state";

    // The lock is taken after the first flush has finished; taken earlier, it could have blocked
    // that one too.
    RawDb other(StorePath());
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    ScopedLogCapture log;
    store.SetInt("level", 2);
    store.DeleteKey("missing"); // nothing to delete: not a change
    const uint64_t blocked = store.FlushInBackground();
    EXPECT_GT(blocked, first);
    // This holds however fast the writer runs, since no commit can land while the other connection
    // has the lock.
    EXPECT_FALSE(store.IsDurable(blocked));
    // Nothing new to hand over: waits for the writer's attempt, which cannot commit under the lock.
    EXPECT_FALSE(store.Flush());
    ASSERT_EQ(log->Count(LogLevel::Error, "[KeyValueStore] Flush of '" + StorePath() + "' failed"), 1);
    EXPECT_FALSE(store.IsDurable(blocked));
    EXPECT_TRUE(store.HasPendingChanges()) << "the failed commit's changes wait for the next flush";
    store.SetString("name", "later");
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);

    // This hands over the failed change to "level" together with the new "name". The new change
    // makes the ticket greater than the blocked one.
    const uint64_t retried = store.FlushInBackground();
    EXPECT_GT(retried, blocked);
    ASSERT_TRUE(store.Flush());
    // The earlier ticket becomes durable although its own commit failed, because the later commit
    // contains its changes.
    EXPECT_TRUE(store.IsDurable(blocked));
    EXPECT_FALSE(store.HasPendingChanges());
    KeyValueStore reader;
    ASSERT_TRUE(reader.Open(StorePath()));
    EXPECT_EQ(reader.GetInt("level"), 2);
    EXPECT_EQ(reader.GetString("name"), "later");
}

// Several background flushes waiting together go in one transaction, each later one winning: a
// delete-all among them drops what came before it and keeps what came after.
TEST_F(KeyValueStoreTest, BackgroundFlushesKeepTheirOrder) {
    KeyValueStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    store.SetInt("a", 1);
    store.SetInt("b", 1);
    ASSERT_TRUE(store.Flush());
    RawDb other(StorePath());
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK); // holds the writer back: the next ones queue
    // A commit tried under the lock can log an error. Nothing is asked of this log, because how
    // far the writer gets before the rollback is a matter of timing.
    ScopedLogCapture log;
    // The file starts with a=1 and b=1. The first batch sets a=2; the second deletes all and sets
    // c=3; the third sets c=4 and d=0.5 and deletes a. Applied in order, c=4 and d=0.5 remain.
    store.SetInt("a", 2);
    store.FlushInBackground();
    store.DeleteAll();
    store.SetInt("c", 3);
    store.FlushInBackground();
    store.SetInt("c", 4);
    store.DeleteKey("a");
    store.SetFloat("d", 0.5f);
    const uint64_t last = store.FlushInBackground();
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    ASSERT_TRUE(store.Flush());
    EXPECT_TRUE(store.IsDurable(last));
    KeyValueStore reader;
    ASSERT_TRUE(reader.Open(StorePath()));
    EXPECT_FALSE(reader.HasKey("a"));
    // No batch deletes "b" by name, so its absence proves that the delete-all in the middle batch
    // reached the file.
    EXPECT_FALSE(reader.HasKey("b"));
    EXPECT_EQ(reader.GetInt("c"), 4);
    EXPECT_EQ(reader.GetFloat("d"), 0.5f);
}

TEST_F(KeyValueStoreTest, ChangesMadeInMemoryBeforeOpenAreKeptOverTheFile) {
    {
        KeyValueStore seed;
        ASSERT_TRUE(seed.Open(StorePath()));
        seed.SetInt("from file", 1);
        seed.SetInt("overwritten", 1);
        seed.SetInt("deleted", 1);
        ASSERT_TRUE(seed.Flush());
    }
    KeyValueStore store;
    store.SetInt("overwritten", 2);
    // Set and then deleted before any file is known. The key is gone from memory, yet the deletion
    // must be remembered, because the file still holds a value under it that opening would
    // otherwise bring back.
    store.SetInt("deleted", 0);
    store.DeleteKey("deleted");
    store.SetString("memory only", "m");
    // The failed call must not drop the changes: they are still there to be laid over the file's
    // values when it is opened.
    EXPECT_FALSE(store.Flush()); // nowhere to write yet
    ASSERT_TRUE(store.Open(StorePath()));
    EXPECT_EQ(store.GetInt("from file"), 1);
    EXPECT_EQ(store.GetInt("overwritten"), 2);
    EXPECT_FALSE(store.HasKey("deleted"));
    EXPECT_EQ(store.GetString("memory only"), "m");
    // Opening merges the two sides in memory; this flush writes the result, and the reader then
    // checks that the file has it too.
    ASSERT_TRUE(store.Flush());

    KeyValueStore reader;
    ASSERT_TRUE(reader.Open(StorePath()));
    EXPECT_EQ(reader.GetInt("overwritten"), 2);
    EXPECT_FALSE(reader.HasKey("deleted"));
    EXPECT_EQ(reader.GetString("memory only"), "m");
}

// ---------------------------------------------------------------------------------------------
// Files the store refuses

namespace {

// One row for a file that Open must deal with. Both table-driven tests use it: the one where the
// store stays in memory and the one where the bad file is moved aside.
struct RefusedCase {
    const char* name;
    // Makes the thing at the path; returns the path to open.
    std::string (*make)(const std::string& folder);
    // Matched as a substring of the log line. Some of these are wordings of the system or of
    // SQLite, such as "Not a directory" and "malformed", so a change in how the store passes them
    // on breaks the match.
    const char* reason; // part of the logged reason
};

// The bytes follow a fixed formula, beginning 7, 138, 13, so each run gets the same file. As 131
// is odd, all 256 byte values occur before the pattern repeats.
std::string WriteGarbage(const std::string& folder) {
    const std::string path = folder + "/garbage.db";
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 4096; ++i) {
        out.put(static_cast<char>((i * 131 + 7) % 256));
    }
    return path;
}

// A healthy SQLite database with somebody else's table. It must be refused and left alone, unlike
// a damaged file, which is moved aside.
std::string MakeForeignDatabase(const std::string& folder) {
    const std::string path = folder + "/foreign.db";
    RawDb db(path);
    EXPECT_EQ(db.Exec("CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);"),
              SQLITE_OK);
    return path;
}

// Starts from a real store and raises only its version number, so the version is the one thing
// Open can object to.
std::string MakeNewerStore(const std::string& folder) {
    const std::string path = folder + "/newer.db";
    {
        // The scope ends the store, which saves "a" and lets go of the file, before the raw
        // connection changes the version.
        KeyValueStore store;
        EXPECT_TRUE(store.Open(path));
        store.SetInt("a", 1);
    }
    RawDb db(path);
    EXPECT_EQ(db.Exec("PRAGMA user_version = 2"), SQLITE_OK);
    return path;
}

std::string MakeDirectory(const std::string& folder) {
    const std::string path = folder + "/a folder.db";
    std::filesystem::create_directory(path);
    return path;
}

std::string MakeUnwritablePath(const std::string& folder) {
    // Under a regular file: no process, not even root, can create it.
    const std::string file = folder + "/plain file";
    std::ofstream(file) << "x";
    return file + "/store.db";
}

// The bytes of a file, or a marker when it is not a readable file.
std::string ContentsOf(const std::string& path) {
    // Opening a directory as a stream can succeed on some systems, so the file type is checked
    // too. A path that does not exist also gives the marker, so comparing before and after shows
    // if a file was created there.
    std::ifstream in(path, std::ios::binary);
    if (!std::filesystem::is_regular_file(path) || !in) {
        return "<not a file>";
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(KeyValueStoreTest, RefusedFilesAreLoggedOnceLeftUntouchedAndTheStoreWorksInMemory) {
    const RefusedCase cases[] = {
        {"foreign database", MakeForeignDatabase, "another kind"},
        {"newer store version", MakeNewerStore, "store version 2"},
        {"directory", MakeDirectory, "directory"},
        {"unwritable path", MakeUnwritablePath, "Not a directory"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(_dir.string());
        const std::string before = ContentsOf(path);

        // Starts after the case is made, because making the newer store opens a store of its own,
        // whose messages must not be counted here.
        ScopedLogCapture log;
        KeyValueStore store;
        EXPECT_FALSE(store.Open(path));
        EXPECT_FALSE(store.IsPersistent());
        ASSERT_EQ(log->Entries().size(), 1u);
        const std::string& line = log->Entries()[0].message;
        EXPECT_EQ(log->Entries()[0].level, LogLevel::Error);
        EXPECT_NE(line.find("'" + path + "'"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;

        store.SetInt("level", 3);
        store.SetString("installation_id", "id");
        EXPECT_EQ(store.GetInt("level"), 3);
        EXPECT_EQ(store.GetString("installation_id"), "id");
        // Returns false without logging again. The refusal was reported at Open, and the entry
        // count below must still be 1 after this flush, the delete-all and the close.
        EXPECT_FALSE(store.Flush()); // cannot be made durable, and says so
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("level"));
        store.Close();
        EXPECT_EQ(log->Entries().size(), 1u); // nothing more was logged
        EXPECT_EQ(ContentsOf(path), before);  // and the file was not written
    }
}

namespace {

// A file of zero bytes is not treated like a missing one: a missing file gives a new store with no
// warning, while this one is moved aside with a warning.
std::string MakeEmptyFile(const std::string& folder) {
    const std::string path = folder + "/empty.db";
    std::ofstream(path, std::ios::binary).flush();
    return path;
}

// A real store of several pages whose table pages were overwritten.
std::string MakeDamagedStore(const std::string& folder) {
    const std::string path = folder + "/damaged.db";
    {
        KeyValueStore store;
        EXPECT_TRUE(store.Open(path));
        // The values alone take 400 * 40 = 16000 bytes, so the table spreads over several pages
        // and the overwritten range hits real data.
        for (int i = 0; i < 400; ++i) {
            store.SetString("key " + std::to_string(i), std::string(40, 'v'));
        }
        EXPECT_TRUE(store.Flush());
    }
    {
        RawDb db(path);
        // Moves everything from the write-ahead log into the main file and empties the log.
        // Otherwise SQLite could read good copies of the pages from the log and not notice the
        // damage.
        EXPECT_EQ(db.Exec("PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
    }
    // Opened for both reading and writing, because opening for writing alone would cut the file to
    // nothing.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    // Skips the first 4096 bytes, which hold SQLite's file header, and overwrites up to byte
    // 20480. The file is still recognised as a database, so the failure is "malformed" and not
    // "not a database".
    file.seekp(4096);
    for (int i = 0; i < 4 * 4096; ++i) {
        file.put(static_cast<char>(0xA5));
    }
    return path;
}

} // namespace

TEST_F(KeyValueStoreTest, AnUnreadableFileIsMovedAsideWithAWarningAndANewStoreTakesItsPlace) {
    const RefusedCase cases[] = {
        {"garbage bytes", WriteGarbage, "not a database"},
        {"an empty file", MakeEmptyFile, "the file is empty"},
        {"damaged pages", MakeDamagedStore, "malformed"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(_dir.string());
        // Read before Open, since the file under this path is a different one afterwards; the
        // original is looked for under the ".corrupt" name.
        const std::string before = ContentsOf(path);

        ScopedLogCapture log;
        {
            KeyValueStore store;
            EXPECT_TRUE(store.Open(path));
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_EQ(log->Count(LogLevel::Warning, "the saved progress starts over"), 1);
            EXPECT_EQ(log->Count(LogLevel::Warning, c.reason), 1);
            EXPECT_EQ(log->Count(LogLevel::Error, ""), 0);
            // "key 1" was in the damaged store. Nothing is carried over from it, not even rows
            // that might still be readable.
            EXPECT_FALSE(store.HasKey("key 1"));
            store.SetInt("level", 3);
            EXPECT_TRUE(store.Flush());
        }
        EXPECT_EQ(ContentsOf(path + ".corrupt"), before) << "the bad file is kept as it was";
        KeyValueStore reopened;
        EXPECT_TRUE(reopened.Open(path));
        EXPECT_EQ(reopened.GetInt("level"), 3) << "progress is saved again";
        reopened.Close();
        // The capture spans both openings, so a count still at 1 means that opening the new store
        // added no second warning.
        EXPECT_EQ(log->Count(LogLevel::Warning, "starts over"), 1) << "the new store reads without a word";
    }
}

// A new store is made beside its name and renamed over: what a killed start left there (a half-made
// store) is made again, and the log of an earlier store whose file was deleted is not read into it.
TEST_F(KeyValueStoreTest, ANewStoreIsMadeWholeWhateverWasLeftBesideIt) {
    namespace fs = std::filesystem;
    {
        KeyValueStore old;
        ASSERT_TRUE(old.Open(StorePath()));
        old.SetInt("old", 1);
    } // closing keeps its write-ahead log
    // The rest of the test depends on this leftover log: without it there would be nothing for the
    // new store to read in by mistake.
    ASSERT_TRUE(fs::exists(StorePath() + "-wal"));
    // Removes the main file only. The log with "old" in it stays under the name the new store will
    // use.
    fs::remove(StorePath());
    std::ofstream(StorePath() + ".new", std::ios::binary) << "half a store";

    ScopedLogCapture log;
    KeyValueStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    EXPECT_TRUE(log->Entries().size() == 1 && log->Entries()[0].level == LogLevel::Info)
        << "a new store, with no warning";
    EXPECT_FALSE(store.HasKey("old"));
    // The half-made file is gone because its name was used again for the new store and then
    // renamed to the final one.
    EXPECT_FALSE(fs::exists(StorePath() + ".new"));
    store.SetInt("new", 2);
    ASSERT_TRUE(store.Flush());
    store.Close();
    {
        // Looks at the file through a separate connection while the store is closed. The WAL
        // setting is kept in the database file, so a new connection reports it too.
        RawDb raw(StorePath());
        EXPECT_EQ(raw.QueryText("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(raw.QueryText("PRAGMA journal_mode"), "wal");
    }
    ASSERT_TRUE(store.Open(StorePath()));
    EXPECT_EQ(store.GetInt("new"), 2);
    // Checked again after a reopen, since the leftover log could also be taken up at a later
    // opening.
    EXPECT_FALSE(store.HasKey("old"));
}

TEST_F(KeyValueStoreTest, EmptyPathIsRefused) {
    ScopedLogCapture log;
    KeyValueStore store;
    EXPECT_FALSE(store.Open(""));
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_EQ(log->Count(LogLevel::Error, "the path is empty"), 1);
}

TEST_F(KeyValueStoreTest, ReadOnlyStoreIsLoggedOnceAndKeptInMemory) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes read-only files";
    }
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        bool folderReadOnly;
        bool valuesLoaded; // a store in a read-only folder cannot be read at all in WAL mode
    } cases[] = {{"read-only file", false, true}, {"read-only file and folder", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file needs write permission on its folder, not on the file itself. Opening up
        // the folder first lets the read-only store of the round before be deleted.
        fs::permissions(_dir, fs::perms::owner_all);
        fs::remove(StorePath());
        {
            // There is no explicit flush: the store saves the 7 when it is destroyed, and the
            // first case expects to read it back.
            KeyValueStore store;
            ASSERT_TRUE(store.Open(StorePath()));
            store.SetInt("level", 7);
        }
        fs::permissions(StorePath(), fs::perms::owner_read);
        if (c.folderReadOnly) {
            // The execute permission stays, because without it the files inside the folder could
            // not be reached at all and the case would fail for another reason.
            fs::permissions(_dir, fs::perms::owner_read | fs::perms::owner_exec);
        }

        ScopedLogCapture log;
        KeyValueStore store;
        EXPECT_FALSE(store.Open(StorePath()));
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_EQ(log->Count(LogLevel::Error, "read-only"), 1);
        EXPECT_EQ(log->Entries().size(), 1u);
        // Where the values could not be loaded, the getter gives its default of 0. Either way the
        // store goes on in memory, as the 8 set below shows.
        EXPECT_EQ(store.GetInt("level"), c.valuesLoaded ? 7 : 0);
        store.SetInt("level", 8);
        EXPECT_EQ(store.GetInt("level"), 8);
        EXPECT_FALSE(store.Flush());
    }
}

TEST_F(KeyValueStoreTest, MalformedRowsAreLeftOutAndLoggedOnce) {
    {
        KeyValueStore store;
        ASSERT_TRUE(store.Open(StorePath()));
        store.SetInt("good", 1);
    }
    {
        RawDb db(StorePath());
        // Each row breaks one rule: a type code the store does not know, text where an int
        // belongs, 5000000000, which is above the int limit of 2147483647, and a blob where text
        // belongs.
        ASSERT_EQ(db.Exec("INSERT INTO kv VALUES ('unknown type', 7, 1);"
                          "INSERT INTO kv VALUES ('text under int', 0, 'abc');"
                          "INSERT INTO kv VALUES ('int too wide', 0, 5000000000);"
                          "INSERT INTO kv VALUES ('blob under text', 2, x'00ff');"),
                  SQLITE_OK);
    }
    ScopedLogCapture log;
    KeyValueStore store;
    ASSERT_TRUE(store.Open(StorePath()));
    // Bad rows do not make the whole file unusable: the good row is loaded and the store still
    // saves to disk.
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(store.GetInt("good"), 1);
    EXPECT_FALSE(store.HasKey("unknown type"));
    EXPECT_FALSE(store.HasKey("text under int"));
    EXPECT_FALSE(store.HasKey("int too wide"));
    EXPECT_FALSE(store.HasKey("blob under text"));
    EXPECT_EQ(log->Count(LogLevel::Error, ""), 1);
    // One line gives the number of rows left out, so a file with many bad rows does not flood the
    // log.
    EXPECT_EQ(log->Count(LogLevel::Error, "4 entries"), 1);

    // Delete all reaches rows that memory never held.
    store.DeleteAll();
    ASSERT_TRUE(store.Flush());
    RawDb db(StorePath());
    // The table held five rows, of which the store had loaded one. Deleting by known key would
    // leave a count of 4.
    EXPECT_EQ(db.QueryText("SELECT count(*) FROM kv"), "0");
}
