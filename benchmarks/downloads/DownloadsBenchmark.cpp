// Wall time of each download to the virtual keyboard, with the real 5 ms pauses, next to the
// download's protocol floor (the sum of the pauses it must make). "ratio" = wall / floor;
// the target is at most 1.01 for every download.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "Helper/DeviceComm.h"
#include "Helper/Sleeper.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewSendKeyData.h"
#include "View/KeyboardVIew/KeyboardViewSendLightData.h"
#include "View/KeyboardVIew/KeyboardViewSendMacroData.h"
#include "VirtualConfigKeyboard.h"

namespace {

// The pause in milliseconds that the protocol makes before each report; every floor passed to
// runDownload is a count of pauses times this value.
constexpr double kPauseMs = 5.0;

// A store in a temporary folder with a few assignments, one macro and one colour scheme.
struct Bench {
    std::string dir;
    std::unique_ptr<DeviceSQLite> db;
    vkb::VirtualConfigKeyboard keyboard;
    std::unique_ptr<DeviceComm> comm;
    // Id that addUserLight returned for the scheme made in the constructor; BM_PerKeyColours
    // downloads this scheme. It stays 0 until the constructor sets it.
    std::int64_t scheme = 0;

    // XDG_DATA_HOME is set before the store is constructed. Each failed store step throws
    // std::runtime_error, and because bench() first builds this object inside a benchmark
    // function, the throw leaves that benchmark.
    Bench() {
        // mkdtemp replaces the XXXXXX in place, so on success pattern holds the name of the folder
        // it created.
        char pattern[] = "/tmp/kv-downloads-bench-XXXXXX";
        dir = ::mkdtemp(pattern) ? pattern : "/tmp";
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
        db = std::make_unique<DeviceSQLite>("device_keyboard_81k_v2.sqlite3");
        if (!db->writeLightProfile(1)) {
            throw std::runtime_error("store setup failed");
        }
        // Four assignments in profile 1, all with the same macro fields; BM_KeyTable downloads
        // profile 1.
        for (const std::int64_t key : {41, 58, 59, 4}) {
            ProfileKey k;
            k.profId = 1;
            k.keyValue = key;
            k.macroType = 3;
            k.macroValue = 5;
            k.macroDesc = "B";
            if (db->addKeyProfile(k) <= 0) {
                throw std::runtime_error("store setup failed");
            }
        }
        const std::int64_t macro = db->addMacroProfile("m");
        MacroInfo info;
        if (!db->queryMacroInfo(macro, info)) {
            throw std::runtime_error("store setup failed");
        }
        // 20 events: recordType 2 at even indices and 3 at odd ones, all with value 4.
        // BM_MacroTable's floor is worked out from these 20 events.
        std::vector<RecordInfo> events(20);
        for (std::size_t i = 0; i < events.size(); ++i) {
            events[i].recordType = i % 2 ? 3 : 2;
            events[i].recordValue = 4;
        }
        if (!db->saveMacroRecords(info, events)) {
            throw std::runtime_error("store setup failed");
        }
        scheme = db->addUserLight(1, "s");
        UserLightLEDData led;
        led.userlight_id = scheme;
        led.key_value = 41;
        led.key_rgbvalue = 0xFF0000;
        if (db->addUserLightLEDData(led) <= 0) {
            throw std::runtime_error("store setup failed");
        }
        // Built last, over the virtual keyboard's config interface; every download goes through
        // it.
        comm = std::make_unique<DeviceComm>(keyboard.configInterface());
    }
    ~Bench() { std::filesystem::remove_all(dir); }
    // Hands out raw pointers while Bench keeps ownership, so a link stays usable for as long as
    // the static Bench lives.
    KeyboardLink link() { return {db.get(), comm.get()}; }
};

// A function-local static, built on the first call and shared by all benchmarks. runDownload calls
// it before its timed loop, so store setup is never timed, and the keyboard's problems() hold what
// every download so far has reported.
Bench& bench() {
    static Bench b;
    return b;
}

// Reports the mean wall time per iteration against floorMs. For example, BM_KeyTable has a floor
// of 15 × 5 = 75 ms, so a mean of 75.6 ms gives a ratio of 1.008, within the 1.01 target.
void runDownload(benchmark::State& state, const std::function<void(const KeyboardLink&)>& download,
                 double floorMs) {
    Bench& b = bench();
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        download(b.link());
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double wallMs = totalMs / static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wallMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = wallMs / floorMs;
    // The counters are already set when the error is recorded. Because the keyboard is shared, a
    // problem from an earlier benchmark also marks this one.
    if (!b.keyboard.problems().empty()) state.SkipWithError("the keyboard saw a malformed download");
}

void BM_KeyTable(benchmark::State& state) {
    // 3 commands with 2 pauses each, 9 data reports with one.
    runDownload(
        state, [](const KeyboardLink& l) { SendKeyMacroData(l, 1, 0); }, 15 * kPauseMs);
}

// Floor: 7 pauses, 35 ms.
void BM_SystemSettings(benchmark::State& state) {
    runDownload(
        state,
        [](const KeyboardLink& l) {
            SendSystemFunctionData(l, {true, false, true, false});
        },
        7 * kPauseMs);
}

// Floor: 9 pauses, 45 ms.
void BM_LightMode(benchmark::State& state) {
    runDownload(
        state, [](const KeyboardLink& l) { SendLightModeData(l, 1, 3); }, 9 * kPauseMs);
}

void BM_UserLightMode(benchmark::State& state) {
    runDownload(
        state, [](const KeyboardLink& l) { SendUserLightModeData(l); }, 9 * kPauseMs);
}

void BM_PerKeyColours(benchmark::State& state) {
    // The scheme id is read once, outside the timed loop, and the lambda captures it by value.
    // Floor: 26 pauses, 130 ms.
    const std::int64_t scheme = bench().scheme;
    runDownload(
        state, [scheme](const KeyboardLink& l) { SendUserLightLedData(l, scheme); }, 26 * kPauseMs);
}

void BM_MacroTable(benchmark::State& state) {
    // 20 events plus 19 inserted delays end at 400 + 8 + 156 = 564: 9 + 1 = 10 data reports.
    constexpr double reports = 10;
    // Floor: 8 pauses plus one per data report, (8 + 10) × 5 = 90 ms.
    runDownload(
        state, [](const KeyboardLink& l) { SaveMacroToKeyboard(l); }, 8 * kPauseMs + reports * kPauseMs);
}

// One protocol pause on the real sleeper: how far past the 5 ms it wakes.
void BM_HidSleep(benchmark::State& state) {
    // Sums elapsed time minus HID_SLEEP over the iterations, then averages it. An early wake adds
    // a negative amount.
    double oversleepUs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        MonotonicSleeper::instance().pause(HID_SLEEP);
        oversleepUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                                 start - HID_SLEEP)
                           .count();
    }
    state.counters["oversleep_us"] = oversleepUs / static_cast<double>(state.iterations());
    state.counters["margin_us"] =
        std::chrono::duration<double, std::micro>(MonotonicSleeper::instance().margin()).count();
}

}  // namespace

// Iteration counts are fixed, and runDownload divides by state.iterations(), so the counts are
// never zero.
BENCHMARK(BM_HidSleep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_KeyTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_SystemSettings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_LightMode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_UserLightMode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);
BENCHMARK(BM_PerKeyColours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_MacroTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

BENCHMARK_MAIN();
