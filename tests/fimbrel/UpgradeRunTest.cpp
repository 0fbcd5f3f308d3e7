/*
 * Runs whole upgrades through UpgradeRun against a VirtualUpgradeKeyboard, which acts out the
 * keyboard's normal and boot-loader modes and logs each command it receives. The fixture writes
 * pseudo-random firmware as an Intel HEX file and a config.ini into a temp work folder, then loads
 * settings from them. keyboard() builds a fresh virtual keyboard from the first device entry, with
 * optional faults. run() configures an UpgradeRun, runs its body on the test thread and captures
 * status, progress, busy state and virtual wait time. Tests cover success from either mode, a
 * silent threaded run, result codes for injected faults, security mismatches, missing keyboard or
 * firmware, version skipping, an empty device table, a second model, and a stop request mid-run.
 */
#include "FimbrelTestSupport.h"
#include "IniFile.h"
#include "IspProtocol.h"
#include "ResultCodes.h"
#include "UpgradeRun.h"
#include "VirtualUpgradeKeyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace fimbrel {
namespace {

using testing::FakeTiming;
using testing::HexRecord;
using testing::RecordingObserver;
using testing::RecordingSink;
using testing::TempDir;
using testing::WriteFile;
using vkb::BootFaults;
using vkb::BootMode;
using vkb::FaultPoint;
using vkb::kDataBlock;

// Matches sleep=15 in kConfig, which sets the pause the run uses.
constexpr int kPause = 15;
// Mandated waits of a phase-2 upgrade: switch (3 pauses), 1 s before the boot loader,
// handshake (5), image preparation (500 ms), write (910), verify (3), finish (100 ms).
constexpr std::uint64_t kPhase2Waits = 3 * kPause + 1000 + 5 * kPause + 500 + 910 * kPause + 3 * kPause +
                                       100;
// Starting in the boot loader skips the three switch pauses and the 1 s wait: 45 + 1000 ms less
// than phase 2.
constexpr std::uint64_t kPhase1Waits = kPhase2Waits - 3 * kPause - 1000;

// writeConfig fills in %COUNT% and %VERSION%. The status texts are what the tests compare against,
// and failure lines start with "Upgrade failed".
const char* kConfig =
    "[UISettings]\n"
    "ISPStartMsg=Starting\nISPNoDevice=Upgrade failed\nISPBootMode=Boot mode\n"
    "ISPWritingData=Writing\nISPSuccessMSG=Done\nFWVersionSame=Same version\n"
    "[Config]\nsleep=15\n"
    "[SpecialPID]\ncount=%COUNT%\nFWName=fw.hex\nCodeSecurity=0x8051\nFWVersion=%VERSION%\n"
    "[SpecialPID0]\nVID=0x05AC\nPID=0x0256\nBootVID=0x05AC\nBootPID=0x0257\n";

class UpgradeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        firmware_.resize(kFirmwareImageSize);
        // A fixed-seed linear congruential generator keeps the bytes the same on every run. Bits
        // from 23 up are used, which vary more than the low bits.
        std::uint32_t state = 12345;
        for (auto& b : firmware_)
            b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 23);
        std::string hex;
        // The image goes out as 32-byte data records at increasing offsets, followed by the
        // end-of-file record.
        for (std::size_t at = 0; at < firmware_.size(); at += 32)
            hex += HexRecord(0, static_cast<std::uint16_t>(at),
                             {firmware_.begin() + static_cast<std::ptrdiff_t>(at),
                              firmware_.begin() + static_cast<std::ptrdiff_t>(at + 32)}) +
                   "\r\n";
        WriteFile(work_ / "fw.hex", hex + ":00000001FF\r\n");
        // Only the in-memory copy changes, after the file is written. The tests expect the flash
        // to hold the image's first three bytes again at 0x100, and flashHoldsFirmware compares
        // against this copy.
        std::copy_n(firmware_.begin(), 3, firmware_.begin() + 0x100);
        writeConfig("1", "");
    }

    void writeConfig(const std::string& count, const std::string& version,
                     const std::string& more = "") {
        std::string text = kConfig;
        // The counts 7 and 9 are the lengths of the two placeholders. Settings are reloaded from
        // disk so each test sees what the run would load.
        text.replace(text.find("%COUNT%"), 7, count);
        text.replace(text.find("%VERSION%"), 9, version);
        WriteFile(work_ / "config.ini", text + more);
        settings_ = LoadUpgradeSettings(IniFile::Load(work_ / "config.ini"));
    }

    vkb::VirtualUpgradeKeyboard& keyboard(bool inBootLoader = false, BootFaults faults = {}) {
        // at() throws if the device table is empty, so tests with no entries build their keyboard
        // directly.
        vkb::BootKeyboardConfig config = vkb::ConfigFor(settings_.devices.at(0));
        config.startInBootLoader = inBootLoader;
        config.faults = faults;
        keyboard_ = std::make_unique<vkb::VirtualUpgradeKeyboard>(config, timing_);
        return *keyboard_;
    }

    // Runs the worker body on this thread and returns its result code.
    int run(bool silent = false, bool automatic = false) {
        // Status, busy and progress are read after RunUpgrade returns.
        UpgradeRun upgrade(*keyboard_, timing_, sink_, observer_);
        upgrade.setWorkFolder(work_.path());
        upgrade.setSettings(settings_);
        upgrade.setSilent(silent);
        upgrade.setAutomatic(automatic);
        upgrade.setStatusText("Starting");
        upgrade.setBusy(true);
        const std::uint64_t before = timing_.sleptMs();
        upgrade.RunUpgrade();
        // timing_ accumulates across runs in one test, so only the difference counts this run's
        // waits.
        waited_ = timing_.sleptMs() - before;
        status_ = upgrade.statusText();
        progress_ = upgrade.progress();
        busy_ = upgrade.busy();
        lastVerification_ = upgrade.lastVerificationMs();
        return upgrade.result();
    }

    bool flashHoldsFirmware() const {
        const auto flash = keyboard_->flash();
        // Bytes before kImageSkipBytes are never written, so only the rest is compared.
        return std::equal(flash.begin() + kImageSkipBytes, flash.end(),
                          firmware_.begin() + kImageSkipBytes);
    }

    // Data blocks are dropped, leaving the command sequence the keyboard saw in one mode.
    std::vector<int> commandsIn(BootMode mode) const {
        std::vector<int> out;
        for (const auto& [m, c] : keyboard_->commandLog())
            if (m == mode && c != kDataBlock) out.push_back(c);
        return out;
    }

    TempDir work_;
    FakeTiming timing_;
    RecordingSink sink_;
    RecordingObserver observer_;
    UpgradeSettings settings_;
    std::vector<std::uint8_t> firmware_;
    std::unique_ptr<vkb::VirtualUpgradeKeyboard> keyboard_;
    std::uint64_t waited_ = 0;
    std::string status_;
    int progress_ = 0;
    bool busy_ = true;
    std::uint64_t lastVerification_ = 0;
};

TEST_F(UpgradeRunTest, NormalModeKeyboardIsSwitchedWrittenAndVerified) {
    keyboard();
    ASSERT_EQ(run(), kResultSuccess);
    EXPECT_TRUE(flashHoldsFirmware());
    EXPECT_EQ(keyboard_->blocksReceived(), 908);
    EXPECT_EQ(keyboard_->verdict(), kVerdictMatch);
    EXPECT_TRUE(keyboard_->verdictEchoed());
    // In normal mode the keyboard sees AA, 81, 82. In the boot loader it sees the same three, then
    // 83, 85 and 86 for the write and the verification.
    EXPECT_EQ(commandsIn(BootMode::Normal), (std::vector<int>{0xAA, 0x81, 0x82}));
    EXPECT_EQ(commandsIn(BootMode::BootLoader), (std::vector<int>{0xAA, 0x81, 0x82, 0x83, 0x85, 0x86}));
    EXPECT_EQ(status_, "Done");
    EXPECT_EQ(progress_, 100);
    EXPECT_FALSE(busy_);
    EXPECT_GT(lastVerification_, 0u);
    EXPECT_EQ(waited_, kPhase2Waits);
    const std::vector<int> head(sink_.values.begin(), sink_.values.begin() + 10);
    // The first ten values are the switch's 1, 2, 3, then 5 to 10 from the boot-loader steps, then
    // 10 from the first block. The write ends at 97 and verification adds 100.
    EXPECT_EQ(head, (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 10}));
    EXPECT_EQ(sink_.values.end()[-2], 97);
    EXPECT_EQ(sink_.values.back(), 100);
    EXPECT_TRUE(observer_.closeCodes.empty());  // not silent
}

TEST_F(UpgradeRunTest, KeyboardLeftInItsBootLoaderIsUpgradedInPhaseOne) {
    // A keyboard already in its boot loader is upgraded at once: no normal-mode command is sent,
    // and waits total kPhase1Waits.
    keyboard(true);
    ASSERT_EQ(run(), kResultSuccess);
    EXPECT_TRUE(flashHoldsFirmware());
    EXPECT_TRUE(commandsIn(BootMode::Normal).empty());
    EXPECT_EQ(waited_, kPhase1Waits);
}

TEST_F(UpgradeRunTest, SilentRunPostsItsMilestonesAndClosesTheWindow) {
    keyboard();
    // startUpgrade runs the body on a worker thread, and waitForWorker returns after it ends.
    // busyProbe lets the observer check that busy was true while notices arrived.
    UpgradeRun upgrade(*keyboard_, timing_, sink_, observer_);
    upgrade.setWorkFolder(work_.path());
    upgrade.setSettings(settings_);
    upgrade.setSilent(true);
    observer_.busyProbe = [&upgrade] { return upgrade.busy(); };
    upgrade.startUpgrade();
    upgrade.waitForWorker();
    EXPECT_TRUE(observer_.sawBusy);
    EXPECT_FALSE(upgrade.busy());
    EXPECT_EQ(upgrade.result(), kResultSuccess);
    EXPECT_TRUE(flashHoldsFirmware());
    EXPECT_EQ(observer_.closeCodes, std::vector<int>{0});
    // The sink's mutex is held while reading values the worker wrote.
    std::lock_guard lock(sink_.mutex_);
    ASSERT_FALSE(sink_.values.empty());
    EXPECT_EQ(sink_.values.front(), 10);  // the run's start comes first
    EXPECT_EQ(sink_.values.back(), 100);
    EXPECT_EQ(sink_.values.end()[-2], 100);  // progress 100, then the success message
}

// A fault case: where the keyboard starts, which fault it has, and the code, final status and
// close behaviour expected.
struct FailureCase {
    const char* name;
    bool inBootLoader;
    BootFaults faults;
    int code;
    const char* status;  // status line at the end
    bool closes;         // in silent mode the worker closes the window
};

// Makes sending the given command fail in the given mode; for data blocks, block picks which one.
BootFaults failSend(BootMode mode, int command, int block = 0) {
    BootFaults f;
    f.failSend = FaultPoint{mode, command, block};
    return f;
}

BootFaults noReply(BootMode mode, int command) {
    BootFaults f;
    f.noReply = FaultPoint{mode, command, 0};
    return f;
}

// Sets one flag of BootFaults through a member pointer, so one helper covers refuseBoot,
// badChecksum and neverReappear.
BootFaults with(bool BootFaults::*flag) {
    BootFaults f;
    f.*flag = true;
    return f;
}

class UpgradeFailureTest : public UpgradeRunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpgradeFailureTest, EndsWithItsResultCode) {
    const FailureCase& c = GetParam();
    keyboard(c.inBootLoader, c.faults);
    // Runs silently, so each case also checks which code the worker closes the window with.
    EXPECT_EQ(run(true), c.code);
    EXPECT_EQ(status_, c.status);
    EXPECT_FALSE(busy_);
    EXPECT_EQ(observer_.closeCodes, c.closes ? std::vector<int>{c.code} : std::vector<int>{});
    // rfind at position 0 is a prefix test. The sink value 200 must appear exactly when the status
    // line reports failure.
    const bool failureLine = std::string(c.status).rfind("Upgrade failed", 0) == 0;
    EXPECT_EQ(std::count(sink_.values.begin(), sink_.values.end(), 200) > 0, failureLine);
    // No fault may leave the flash holding the firmware with a matching verdict.
    EXPECT_FALSE(flashHoldsFirmware() && keyboard_->verdict() == kVerdictMatch);
}

const BootMode N = BootMode::Normal;
const BootMode B = BootMode::BootLoader;

// gtest prints the case name instead of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Boot-loader faults are met in phase 2 (the keyboard starts in normal mode): the attempt is
// repeated six times and the run ends with the fault's code. In phase 1 a failed attempt is
// followed by phase 2, whose "no keyboard" line replaces it.
INSTANTIATE_TEST_SUITE_P(
    Faults, UpgradeFailureTest,
    ::testing::Values(
        FailureCase{"SwitchHelloRejected", false, failSend(N, 0xAA), 5, "Upgrade failed  5", true},
        FailureCase{"SwitchQueryRejected", false, failSend(N, 0x81), 5, "Upgrade failed  5", true},
        FailureCase{"SwitchNoReply", false, noReply(N, 0x81), 5, "Upgrade failed  5", true},
        FailureCase{"BootHelloRejected", false, failSend(B, 0xAA), 8, "Upgrade failed  8", true},
        FailureCase{"BootQueryRejected", false, failSend(B, 0x81), 8, "Upgrade failed  8", true},
        FailureCase{"BootEnterRejected", false, failSend(B, 0x82), 8, "Upgrade failed  8", true},
        FailureCase{"BootNoReplyToQuery", false, noReply(B, 0x81), 9, "Upgrade failed  9", true},
        FailureCase{"BootNoReplyToEnter", false, noReply(B, 0x82), 9, "Upgrade failed  9", true},
        FailureCase{"BootRefuses", false, with(&BootFaults::refuseBoot), 12, "Upgrade failed  12", true},
        FailureCase{"WriteStartRejected", false, failSend(B, 0x83), 14, "Upgrade failed  14", true},
        FailureCase{"BlockRejected", false, failSend(B, kDataBlock, 500), 15, "Upgrade failed  15",
                    true},
        FailureCase{"ChecksumRequestRejected", false, failSend(B, 0x85), 16, "Upgrade failed  16", true},
        FailureCase{"ChecksumNoReply", false, noReply(B, 0x85), 16, "Upgrade failed  16", true},
        FailureCase{"VerdictRejected", false, failSend(B, 0x86), 16, "Upgrade failed  16", true},
        FailureCase{"ChecksumMismatch", false, with(&BootFaults::badChecksum), 17, "Upgrade failed  17",
                    true},
        FailureCase{"PhaseOneFailureThenNoKeyboard", true, with(&BootFaults::badChecksum), 1,
                    "Upgrade failed  1", true},
        FailureCase{"NeverReappears", false, with(&BootFaults::neverReappear), 1, "Starting", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The faults the tool's --virtual-fault option gives the keyboard. A fault met once in the
// boot loader costs one attempt and the next one succeeds; a fault met every time, or one met
// before the switch to the boot loader, ends the run with its code.
struct FaultOptionCase {
    const char* name;
    const char* faultList;
    int code;
    // A default member initializer may use an earlier member, so a three-value case gets exitCode
    // equal to code. UnpluggedWhileWriting returns 1 but closes with 15.
    int exitCode = code;  // a silent run's: the code its last status line shows
};

void PrintTo(const FaultOptionCase& c, std::ostream* os) { *os << c.faultList; }

class CommandLineFaultTest : public UpgradeRunTest,
                             public ::testing::WithParamInterface<FaultOptionCase> {};

TEST_P(CommandLineFaultTest, EndsWithItsResultCode) {
    const FaultOptionCase& c = GetParam();
    std::string error;
    // The fault text is parsed as the command-line option would be and converted to the keyboard's
    // BootFaults.
    const auto faults = vkb::parseFaultList(c.faultList, vkb::FaultTarget::BootKeyboard, error);
    ASSERT_TRUE(faults) << error;
    keyboard(false, vkb::BootFaultsFor(*faults));
    EXPECT_EQ(run(true), c.code);
    EXPECT_EQ(observer_.closeCodes, std::vector<int>{c.exitCode});
    const bool upgraded = flashHoldsFirmware() && keyboard_->verdict() == kVerdictMatch;
    EXPECT_EQ(upgraded, c.code == kResultSuccess);
}

INSTANTIATE_TEST_SUITE_P(
    FaultOptions, CommandLineFaultTest,
    ::testing::Values(
        FaultOptionCase{"BootRefusesOnce", "ff-once", kResultSuccess},
        FaultOptionCase{"BootRefusesAlways", "ff-always", kResultBootRefused},
        FaultOptionCase{"FirstReportFails", "fail-set=1", kResultSwitchRejected},
        FaultOptionCase{"OneBlockFails", "fail-set=100", kResultSuccess},
        FaultOptionCase{"SilentAfterQuery", "silent-after=81", kResultSwitchRejected},
        FaultOptionCase{"SilentAfterBootSwitch", "silent-after=82", kResultHandshakeNoReply},
        // No reply to 85, then none to the next attempt's handshake.
        FaultOptionCase{"SilentAfterWriteStart", "silent-after=0x83", kResultHandshakeNoReply},
        FaultOptionCase{"BlockRefused", "refuse-block=907", kResultBlockRejected},
        FaultOptionCase{"WrongChecksum", "bad-checksum", kResultChecksumMismatch},
        FaultOptionCase{"UnpluggedBeforeTheSwitch", "unplug-after=2", kResultSwitchRejected},
        // The write fails with 15; the later attempts find no boot loader.
        FaultOptionCase{"UnpluggedWhileWriting", "unplug-after=400", kResultNotFound,
                        kResultBlockRejected}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpgradeRunTest, CodeSecurityMismatch) {
    vkb::BootKeyboardConfig config = vkb::ConfigFor(settings_.devices[0]);
    // The keyboard reports 0x8052 while the settings hold 0x8051. The run stops with code 7 after
    // AA and 81, before any switch.
    config.codeSecurity = 0x8052;
    keyboard_ = std::make_unique<vkb::VirtualUpgradeKeyboard>(config, timing_);
    EXPECT_EQ(run(true), kResultSwitchSecurity);
    EXPECT_EQ(status_, "Upgrade failed  7");
    EXPECT_EQ(observer_.closeCodes, std::vector<int>{kResultSwitchSecurity});
    EXPECT_EQ(commandsIn(BootMode::Normal), (std::vector<int>{0xAA, 0x81}));

    config.codeSecurity = 0x8051;
    // Normal mode now matches, but the boot loader reports another value. Each of six boot-loader
    // attempts ends after AA and 81, and the run ends with code 10.
    config.bootCodeSecurity = 0x5180;
    keyboard_ = std::make_unique<vkb::VirtualUpgradeKeyboard>(config, timing_);
    EXPECT_EQ(run(), kResultBootSecurity);
    EXPECT_EQ(status_, "Upgrade failed  10");
    EXPECT_EQ(commandsIn(BootMode::BootLoader).size(), 6u * 2u);  // AA, 81 in each of six attempts
}

TEST_F(UpgradeRunTest, NoKeyboardAtAll) {
    // An unplugged keyboard fails at once: the sink gets 520 and then the failure value 200, and
    // no pause is served.
    keyboard().unplug();
    EXPECT_EQ(run(true), kResultNotFound);
    EXPECT_EQ(status_, "Upgrade failed  1");
    EXPECT_EQ(sink_.values, (std::vector<int>{520, 200}));
    EXPECT_EQ(observer_.closeCodes, std::vector<int>{1});
    EXPECT_EQ(waited_, 0u);
}

TEST_F(UpgradeRunTest, FirmwareFileProblemsStopBeforeWriting) {
    struct Case {
        const char* name;
        std::string hex;  // empty: file missing
        int code;
    };
    const Case cases[] = {
        {"missing", "", kResultNotFound},
        {"bad checksum", HexRecord(0, 0, std::vector<std::uint8_t>(16, 1), 1) + "\n:00000001FF\n",
         kResultBadFirmwareFile},
        {"no end record", HexRecord(0, 0, std::vector<std::uint8_t>(16, 1)) + "\n",
         kResultBadFirmwareFile},
        {"too short", HexRecord(0, 0, std::vector<std::uint8_t>(9, 1)) + "\n:00000001FF\n",
         kResultImageTooShort},
    };
    for (const Case& c : cases) {
        // Each case starts with the file removed and a fresh keyboard; an empty hex leaves the
        // file missing.
        std::filesystem::remove(work_ / "fw.hex");
        if (!c.hex.empty()) WriteFile(work_ / "fw.hex", c.hex);
        keyboard();
        EXPECT_EQ(run(), c.code) << c.name;
        EXPECT_EQ(status_, "Upgrade failed  " + std::to_string(c.code)) << c.name;
        // None of these cases may send a block or the write-start command 83.
        EXPECT_EQ(keyboard_->blocksReceived(), 0) << c.name;
        const auto boot = commandsIn(BootMode::BootLoader);
        EXPECT_EQ(std::count(boot.begin(), boot.end(), 0x83), 0) << c.name;
    }
}

TEST_F(UpgradeRunTest, AutomaticRunSkipsAKeyboardAtThePackageVersion) {
    struct Case {
        const char* version;
        bool automatic;
        bool upgraded;
    };
    // The release 0x01A0 is compared as "1a0". Only an automatic run with exactly that text skips
    // the upgrade; uppercase, a manual run or an empty version all upgrade.
    for (const Case& c : {Case{"1a0", true, false}, Case{"1A0", true, true}, Case{"1a0", false, true},
                          Case{"", true, true}}) {
        writeConfig("1", c.version);
        keyboard().setReleaseNumber(0x01A0);
        // The observer is shared across the loop, so its close codes are cleared for each case.
        observer_.closeCodes.clear();
        const int code = run(true, c.automatic);
        if (c.upgraded) {
            EXPECT_EQ(code, kResultSuccess) << c.version;
        }
        EXPECT_EQ(keyboard_->commandLog().empty(), !c.upgraded) << c.version;
        EXPECT_EQ(status_, c.upgraded ? "Done" : "Same version") << c.version;
        // A silent run ends with 18 when the package's version is already installed.
        EXPECT_EQ(observer_.closeCodes,
                  std::vector<int>{c.upgraded ? kResultSuccess : kResultVersionEqual})
            << c.version;
        EXPECT_EQ(code, c.upgraded ? kResultSuccess : kResultVersionEqual) << c.version;
        EXPECT_FALSE(busy_);
    }
}

TEST_F(UpgradeRunTest, EmptyDeviceTableEndsAtOnce) {
    // Count -1 leaves the device table empty, so no command is sent and the status keeps its start
    // text. The only wait is the 100 ms finish, and the run closes with 0.
    writeConfig("-1", "");
    keyboard_ = std::make_unique<vkb::VirtualUpgradeKeyboard>(vkb::BootKeyboardConfig{}, timing_);
    EXPECT_EQ(run(true), kResultSuccess);
    EXPECT_TRUE(keyboard_->commandLog().empty());
    EXPECT_EQ(status_, "Starting");
    EXPECT_EQ(sink_.values, std::vector<int>{100});
    EXPECT_EQ(observer_.closeCodes, std::vector<int>{0});
    EXPECT_EQ(waited_, 100u);
}

TEST_F(UpgradeRunTest, LaterModelIsFoundWhenTheFirstIsAbsent) {
    writeConfig("2", "", "[SpecialPID1]\nVID=0x1234\nPID=0x0001\nBootVID=0x1234\nBootPID=0x0002\n");
    ASSERT_EQ(settings_.devices.size(), 2u);
    // Only the second entry's keyboard exists, so the run must look past the absent first model to
    // find it.
    vkb::BootKeyboardConfig config = vkb::ConfigFor(settings_.devices[1]);
    keyboard_ = std::make_unique<vkb::VirtualUpgradeKeyboard>(config, timing_);
    EXPECT_EQ(run(), kResultSuccess);
    EXPECT_TRUE(flashHoldsFirmware());
}

// Virtual time that calls a hook at a chosen pause (the window closing mid-run).
class HookTiming final : public Timing {
public:
    // Counts pauses and calls hook before serving the hookAt-th one, then delegates the wait to
    // FakeTiming.
    void sleepMs(int ms) override {
        if (++pauses == hookAt && hook) hook();
        inner.sleepMs(ms);
    }
    std::uint64_t nowMs() const override { return inner.nowMs(); }
    FakeTiming inner;
    int pauses = 0;
    int hookAt = 0;
    std::function<void()> hook;
};

TEST_F(UpgradeRunTest, StoppedRunSendsNothingMoreAndStaysQuiet) {
    HookTiming timing;
    vkb::VirtualUpgradeKeyboard keyboard(vkb::ConfigFor(settings_.current), timing);
    UpgradeRun upgrade(keyboard, timing, sink_, observer_);
    upgrade.setWorkFolder(work_.path());
    upgrade.setSettings(settings_);
    upgrade.setSilent(true);
    // Three switch pauses and five handshake pauses come first, so pause 108 falls inside the
    // block transfer.
    timing.hookAt = 3 + 5 + 100;  // switch, handshake, then during the block transfer
    std::size_t logged = 0;
    int notices = 0;
    // Asks the run to stop and records how many commands and notices existed at that moment, for
    // the checks after the run.
    timing.hook = [&] {
        upgrade.requestStop();
        logged = keyboard.commandLog().size();
        notices = observer_.statusChanges + observer_.timerStops;
    };
    upgrade.RunUpgrade();
    ASSERT_GT(logged, 0u);
    EXPECT_EQ(keyboard.commandLog().size(), logged);
    EXPECT_EQ(observer_.statusChanges + observer_.timerStops, notices);
    EXPECT_TRUE(observer_.closeCodes.empty());
    // The run ends with the code of the block transfer it stopped; no retry replaces it.
    EXPECT_EQ(upgrade.result(), kResultBlockRejected);
    EXPECT_FALSE(upgrade.busy());
    // A full phase-2 run waits over 15 s of virtual time, so staying under 4000 ms shows the
    // remaining pauses were skipped.
    EXPECT_LT(timing.inner.sleptMs(), 4000u);  // no further pauses or waits were served
}

}  // namespace
}  // namespace fimbrel
