// A full upgrade (normal mode -> boot loader -> 908 blocks -> verify) against the virtual
// keyboard in real time with the 15 ms packet pause, compared with the protocol floor: the
// sum of every pause and wait the procedure mandates.
#include "IniFile.h"
#include "IspProtocol.h"
#include "ProgressMessage.h"
#include "ResultCodes.h"
#include "Timing.h"
#include "UpgradeObserver.h"
#include "UpgradeRun.h"
#include "UpgradeSettings.h"
#include "VirtualUpgradeKeyboard.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Agrees with sleep=15 in the config.ini written by prepareWorkFolder.
constexpr int kPauseMs = 15;
constexpr double kSwitchPauses = 3, kHandshakePauses = 5, kWritePauses = 910, kVerifyPauses = 3;
constexpr double kBootLoaderWaitMs = 1000, kPrepareWaitsMs = 500, kFinishWaitMs = 100;
// (3 + 5 + 910 + 3) = 921 pauses × 15 ms = 13,815 ms, plus the 1,000 + 500 + 100 ms waits, giving
// a floor of 15,415 ms.
constexpr double kFloorMs = (kSwitchPauses + kHandshakePauses + kWritePauses + kVerifyPauses) *
                                kPauseMs +
                            kBootLoaderWaitMs + kPrepareWaitsMs + kFinishWaitMs;

// Builds one Intel HEX data record: ':' then the byte count, the 16-bit address, record type 00,
// the data and the checksum. The sum starts with the count and both address bytes, so n = 16 at
// address 0x0010 starts it at 16 + 0 + 16 = 32.
std::string hexLine(std::uint16_t address, const std::uint8_t* data, std::size_t n) {
    char buf[16];
    unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xFF);
    std::snprintf(buf, sizeof buf, ":%02X%04X00", static_cast<unsigned>(n), address);
    std::string line = buf;
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        line += buf;
        sum += data[i];
    }
    // The checksum is the two's complement of the sum's low byte. A sum of 0x1234 gives 0x100 −
    // 0x34 = 0xCC. The outer & 0xFF turns a low byte of 0, which would give 0x100, into 00.
    std::snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + buf;
}

std::string prepareWorkFolder() {
    std::string folder = (std::filesystem::temp_directory_path() / "fimbrel-bench-XXXXXX").string();
    // Returns an empty string when the folder can't be made.
    if (!::mkdtemp(folder.data())) return {};
    folder += '/';
    std::vector<std::uint8_t> firmware(fimbrel::kFirmwareImageSize);
    // A fixed byte pattern: i × 13 + (i >> 7), kept to its low 8 bits. Index 128 gives 1664 + 1 =
    // 1665, whose low byte is 0x81.
    for (std::size_t i = 0; i < firmware.size(); ++i)
        firmware[i] = static_cast<std::uint8_t>(i * 13 + (i >> 7));
    std::ofstream hex(folder + "fw.hex");
    for (std::size_t at = 0; at < firmware.size(); at += 16)
        hex << hexLine(static_cast<std::uint16_t>(at), firmware.data() + at, 16);
    // The Intel HEX end-of-file record.
    hex << ":00000001FF\n";
    std::ofstream(folder + "config.ini")
        << "[Config]\nsleep=15\n[SpecialPID]\ncount=1\nFWName=fw.hex\nCodeSecurity=0x8051\n"
           "[SpecialPID0]\nVID=0x05AC\nPID=0x0256\nBootVID=0x05AC\nBootPID=0x0257\n";
    return folder;
}

void BM_FullUpgradeAgainstFloor(benchmark::State& state) {
    // The work folder is made once, before the loop, and removed after it.
    const std::string folder = prepareWorkFolder();
    const fimbrel::UpgradeSettings settings =
        fimbrel::LoadUpgradeSettings(fimbrel::IniFile::Load(folder + fimbrel::kSettingsFileName));
    fimbrel::PreciseTiming timing;
    fimbrel::NullProgressSink sink;
    fimbrel::UpgradeObserver observer;
    double wallMs = 0;
    int result = -1;
    for (auto _ : state) {
        // A new virtual keyboard and run for each iteration, so every upgrade starts from a fresh
        // keyboard. Only RunUpgrade itself is timed.
        vkb::VirtualUpgradeKeyboard keyboard(vkb::ConfigFor(settings.current), timing);
        fimbrel::UpgradeRun run(keyboard, timing, sink, observer);
        run.setWorkFolder(folder);
        run.setSettings(settings);
        const auto start = std::chrono::steady_clock::now();
        run.RunUpgrade();
        wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        result = run.result();
        state.SetIterationTime(wallMs / 1000.0);
    }
    std::filesystem::remove_all(folder);
    state.counters["wall_ms"] = wallMs;
    state.counters["floor_ms"] = kFloorMs;
    state.counters["ratio"] = wallMs / kFloorMs;
    state.counters["margin_us"] = static_cast<double>(timing.marginNs()) / 1000.0;
    std::printf("full upgrade: result %d, wall %.1f ms, floor %.1f ms, ratio %.4f (target < 1.01)\n",
                result, wallMs, kFloorMs, wallMs / kFloorMs);
    // The counters and the printed line are produced even when the upgrade fails.
    if (result != fimbrel::kResultSuccess) state.SkipWithError("upgrade failed");
}
BENCHMARK(BM_FullUpgradeAgainstFloor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// How far single pauses of the precise sleeper overshoot.
void BM_PreciseSleep15ms(benchmark::State& state) {
    fimbrel::PreciseTiming timing;
    // Fine resolution is switched on for the loop and switched off after it. worst_overshoot_us is
    // the largest elapsed time minus 15 ms, so a 15.08 ms pause counts as 80 µs.
    timing.setFineResolution(true);
    double worstUs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        timing.sleepMs(kPauseMs);
        const double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed / 1000.0);
        worstUs = std::max(worstUs, (elapsed - kPauseMs) * 1000.0);
    }
    timing.setFineResolution(false);
    state.counters["worst_overshoot_us"] = worstUs;
}
BENCHMARK(BM_PreciseSleep15ms)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
