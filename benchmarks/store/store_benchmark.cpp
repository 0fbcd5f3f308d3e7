// Store timings; both must stay far below 75 ms per operation.
//   BM_OpenNewStore     - constructing a store on a missing file: directory, tables, factory rows.
//   BM_ReplaceKeyAssignment - addKeyProfile replacing the existing row of a key.
// The store lives in a temporary data directory (XDG_DATA_HOME); its diagnostics are discarded.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "SQLite/DeviceSQLite.h"

namespace {

constexpr const char* kFileName = "device_keyboard_81k_v2.sqlite3";
constexpr int kRepetitions = 10;

// A temporary XDG_DATA_HOME for the life of one benchmark, with std::cout silenced.
class TempStoreHome {
public:
    TempStoreHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvstore-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            root_ = pattern;
        }
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        saved_ = std::cout.rdbuf(nullptr);
    }
    ~TempStoreHome() {
        std::cout.rdbuf(saved_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path appFolder() const { return root_ / "com.tessaro.korvelin"; }

private:
    std::filesystem::path root_;
    std::streambuf* saved_ = nullptr;
};

void BM_OpenNewStore(benchmark::State& state) {
    TempStoreHome home;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove_all(home.appFolder(), ec);
        state.ResumeTiming();
        DeviceSQLite store(kFileName);
        benchmark::DoNotOptimize(store.isOpen());
    }
}
BENCHMARK(BM_OpenNewStore)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

void BM_ReplaceKeyAssignment(benchmark::State& state) {
    TempStoreHome home;
    DeviceSQLite store(kFileName);
    ProfileKey key{0, 0, 1, 4, 3, 5, 0, 0, "B"};
    if (store.addKeyProfile(key) <= 0) {
        state.SkipWithError("store setup failed");
        return;
    }
    for (auto _ : state) {
        key.macroValue = key.macroValue == 5 ? 6 : 5;
        benchmark::DoNotOptimize(store.addKeyProfile(key));
    }
}
BENCHMARK(BM_ReplaceKeyAssignment)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
