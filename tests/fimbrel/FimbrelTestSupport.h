/*
 * Shared helpers for the fimbrel tests: a virtual clock that implements Timing, recorders for
 * progress values and observer callbacks, a temporary folder that removes itself, whole-file read
 * and write, and a builder for Intel HEX record lines. FakeTiming's clock moves only when sleepMs
 * is called, so a test can check exactly how long the code under test paused without waiting.
 * TempDir gives the owner full rights on everything before deleting, so tests may leave read-only
 * files and folders behind.
 */
#pragma once

#include "ProgressMessage.h"
#include "Timing.h"
#include "UpgradeObserver.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace fimbrel::testing {

// Virtual time: a pause only moves the clock.
class FakeTiming final : public Timing {
public:
    // A negative or zero duration adds nothing, so sleepMs(-5) leaves both the clock and the pause
    // total unchanged.
    void sleepMs(int ms) override {
        std::lock_guard lock(mutex_);
        now_ += static_cast<std::uint64_t>(ms > 0 ? ms : 0);
        slept_ += static_cast<std::uint64_t>(ms > 0 ? ms : 0);
    }
    std::uint64_t nowMs() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    std::uint64_t sleptMs() const {
        std::lock_guard lock(mutex_);
        return slept_;
    }

private:
    mutable std::mutex mutex_;
    // The clock starts at a nonzero value, and only sleepMs changes it.
    std::uint64_t now_ = 1'000'000;
    std::uint64_t slept_ = 0;
};

class RecordingSink final : public ProgressSink {
public:
    // Posts may come from other threads, so the vector is guarded by mutex_. Because values is
    // public, a reader that runs while posts can still arrive has to take mutex_ itself.
    void post(int value) override {
        std::lock_guard lock(mutex_);
        values.push_back(value);
    }
    std::mutex mutex_;
    std::vector<int> values;
};

class RecordingObserver final : public UpgradeObserver {
public:
    // Counts every call. Once busyProbe returns true at any status change, sawBusy stays true,
    // because nothing resets it.
    void statusChanged() override {
        ++statusChanges;
        if (busyProbe && busyProbe()) sawBusy = true;
    }
    void stopProgressTimer() override { ++timerStops; }
    void closeRequested(int code) override { closeCodes.push_back(code); }
    std::function<bool()> busyProbe;  // asked at each status change when set
    bool sawBusy = false;
    int statusChanges = 0;
    int timerStops = 0;
    std::vector<int> closeCodes;
};

// A fresh folder below the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fimbrel-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the pattern's buffer with the name it created. If it
        // fails, path_ stays empty.
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    // The folder itself is made owner-accessible first so its listing can be read, then each entry
    // found. This lets read-only folders be emptied. Every error goes into ec instead of throwing,
    // so the destructor never throws.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    // Missing parent folders are created first, and create_directories throws if that fails. An
    // error while opening or writing the stream itself is not reported.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One Intel HEX record line (upper-case digits, correct checksum unless adjusted).
inline std::string HexRecord(std::uint8_t type, std::uint16_t address,
                             const std::vector<std::uint8_t>& data, int checksumAdjust = 0) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Record bytes in order are: data count, address high byte, address low byte, record type,
    // then the data.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                    static_cast<std::uint8_t>(address >> 8),
                                    static_cast<std::uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (auto b : bytes) sum += b;
    // The checksum is the two's complement of the byte sum. For example, one data byte 0x41 at
    // address 0 with type 0 sums to 0x42, so the checksum is 0x100 - 0x42 = 0xBE and the line is
    // ":0100000041BE". checksumAdjust is added to that value, so 1 makes the checksum off by one.
    bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF) + checksumAdjust));
    std::string line = ":";
    for (auto b : bytes) {
        // Each byte becomes two upper-case digits, high nibble first.
        line += kDigits[b >> 4];
        line += kDigits[b & 0xF];
    }
    return line;
}

}  // namespace fimbrel::testing
