#pragma once

// Shared fixture of the store tests: a private data directory (XDG_DATA_HOME and HOME point
// into a fresh temporary folder), the store file's path, and a second, plain SQLite connection
// to look at and prepare the file independently of the store.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SQLite/DeviceSQLite.h"

namespace storetest {

inline constexpr const char* kFileName = "device_keyboard_81k_v2.sqlite3";
inline constexpr const char* kAppFolder = "com.tessaro.korvelin";

// A plain connection to the store file (or any file), for checks and for preparing content.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& path) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        db_.reset(raw);
    }

    void exec(const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
        ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
    }

    // Rows of a query, each as its columns joined with '|'.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_.get());
            return out;
        }
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
        while (sqlite3_step(raw) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(raw); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
                row += (c ? "|" : "") + std::string(text ? text : "NULL");
            }
            out.push_back(row);
        }
        return out;
    }

    int64_t count(const std::string& tableAndFilter) {
        const auto r = rows("SELECT count(*) FROM " + tableAndFilter);
        return r.empty() ? -1 : std::stoll(r.front());
    }

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Closer> db_;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets or clears the immutable flag, which stops even the super-user from writing, renaming or
// removing the file. False when the file system does not support it.
inline bool setImmutable(const std::filesystem::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvstore-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("HOME", (root_ / "home").c_str(), 1);
    }

    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::filesystem::path dbDir() const { return root_ / "data" / kAppFolder / "db"; }
    std::filesystem::path dbPath() const { return dbDir() / kFileName; }

    // Opens the store; its diagnostic lines are returned through `output` when asked for.
    std::unique_ptr<DeviceSQLite> open(std::string* output = nullptr) {
        ::testing::internal::CaptureStdout();
        auto store = std::make_unique<DeviceSQLite>(kFileName);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (output) {
            *output = printed;
        }
        return store;
    }

    RawDb raw() const { return RawDb(dbPath()); }

    std::filesystem::path root_;
};

}  // namespace storetest
