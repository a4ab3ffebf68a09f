#pragma once
// Shared by the store tests: a fresh folder per test and a raw SQLite connection for building
// files by hand and for holding locks the store must meet.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace storetest {

// A folder of its own for every test (the process id keeps parallel runs apart).
class StoreFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        _dir = std::filesystem::path(::testing::TempDir()) /
               ("kvstore_" + std::to_string(getpid()) + "_" + name);
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(_dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(_dir, ec);
    }
    std::string PathOf(const std::string& name) const { return (_dir / name).string(); }

    std::filesystem::path _dir;
};

// A plain connection to a file, closed on destruction.
class RawDb {
public:
    explicit RawDb(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    ~RawDb() { sqlite3_close_v2(_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Fixed test statements only.
    int Exec(const char* sql) { return sqlite3_exec(_db, sql, nullptr, nullptr, nullptr); }
    std::string QueryText(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        std::string out = "<error>";
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            out = text != nullptr ? reinterpret_cast<const char*>(text) : "<null>";
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    sqlite3* _db = nullptr;
};

} // namespace storetest
