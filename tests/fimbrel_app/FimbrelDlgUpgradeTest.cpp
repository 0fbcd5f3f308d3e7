// The upgrade window driving whole upgrades of the virtual keyboard in virtual time: the settle
// time after a verification, the progress bar reaching full width, and packages made on a system
// where letter case does not matter.
#include "ArchiveWriter.h"
#include "CFimbrelDlg.h"
#include "IspProtocol.h"
#include "ProgressMessage.h"
#include "Timing.h"
#include "UpgradeSettings.h"
#include "VirtualKeyboardArrivals.h"
#include "VirtualUpgradeKeyboard.h"
#include "WindowLayout.h"
#include "ZipExtract.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Virtual time: pauses return at once and move the clock on.
class FakeTiming final : public fimbrel::Timing {
public:
    // Drives whole upgrades of the virtual keyboard through `CFimbrelDlg`, with the window's
    // delays and the keyboard's sharing one virtual clock. `SetUp` writes a config.ini naming
    // fw.hex and the device identifiers, writes that HEX file, and builds a
    // `vkb::VirtualUpgradeKeyboard` from a matching `DeviceEntry`. `open` passes the keyboard as
    // the window's HID access, so each device the run creates talks to it. The tests check the
    // pause after a verification during which arrivals are ignored, the progress bar's animation,
    // detection of arrivals by polling, silent runs ending with each result code, and a zip
    // package whose names differ in letter case from the settings.
    void sleepMs(int ms) override { now_ += static_cast<std::uint64_t>(ms); }
    std::uint64_t nowMs() const override { return now_; }
    // Lets a test place the clock at an exact offset from the last verification.
    void setNow(std::uint64_t ms) { now_ = ms; }

private:
    std::atomic<std::uint64_t> now_{1'000'000};
};

constexpr const char* kStartMsg = "Starting";
constexpr const char* kSuccess = "Done";

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

class FimbrelDlgUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path().toStdString() + "/";
        // Automatic upgrades are on, so an arrival starts a run.
        writeConfig(1);
        // 16 bytes at address 0; the image is padded to its full size.
        writeFile(dir_.filePath("fw.hex"), ":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n");
        fimbrel::DeviceEntry entry;
        entry.vid = 0x05AC;
        entry.pid = 0x0256;
        entry.bootVid = 0x05AC;
        entry.bootPid = 0x0257;
        // Matches CodeSecurity in config.ini; the silent test gives the keyboard 0x8052 to get the
        // mismatch result.
        entry.codeSecurity = 0x8051;
        // The keyboard takes the same clock as the window, so its waits advance virtual time too.
        keyboard_ = std::make_unique<vkb::VirtualUpgradeKeyboard>(vkb::ConfigFor(entry), timing_);
    }

    void writeConfig(int autoupgrade) {
        writeFile(
            dir_.filePath("config.ini"),
            QStringLiteral("[UISettings]\nISPStartMsg=%1\nISPSuccessMSG=%2\nISPNoDevice=Failed\n"
                           "[Config]\nautoupgrade=%3\n"
                           "[SpecialPID]\nFWName=fw.hex\nCodeSecurity=0x8051\n"
                           "[SpecialPID0]\nVID=0x05AC\nPID=0x0256\nBootVID=0x05AC\nBootPID=0x0257\n")
                .arg(kStartMsg, kSuccess)
                .arg(autoupgrade)
                .toUtf8());
    }

    std::unique_ptr<CFimbrelDlg> open(QStringList arguments = {}) {
        // `*keyboard_` is read at each call, so a test that replaces `keyboard_` before `open`
        // gets a window talking to the new keyboard.
        fimbrel::FimbrelEnvironment env{folder_, *keyboard_,           timing_,
                                        sink_,   std::move(arguments), false};
        return std::make_unique<CFimbrelDlg>(env);
    }

    static void settle(CFimbrelDlg& dlg) {
        dlg.run().waitForWorker();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir_;
    std::string folder_;
    FakeTiming timing_;
    fimbrel::NullProgressSink sink_;
    std::unique_ptr<vkb::VirtualUpgradeKeyboard> keyboard_;
};

TEST_F(FimbrelDlgUpgradeTest, ArrivalsSettleAfterAVerification) {
    auto dlg = open();
    dlg->onDeviceArrived();  // plugged in: automatic mode starts a run
    settle(*dlg);
    ASSERT_EQ(dlg->statusText(), kSuccess);
    ASSERT_EQ(keyboard_->verdict(), 1u);
    const std::uint64_t verified = dlg->run().lastVerificationMs();
    ASSERT_NE(verified, 0u);

    struct Case {
        std::uint64_t after;
        bool starts;
    };
    // Arrivals 1000 and 1499 ms after the verification are ignored, and one at 2000 ms starts a
    // run; each case sets the clock from the same `verified` value.
    const Case cases[] = {{1000, false}, {1499, false}, {2000, true}};
    for (const Case& c : cases) {
        dlg->run().setStatusText("idle");
        timing_.setNow(verified + c.after);
        dlg->onDeviceArrived();
        // Read before `settle`, because the run may already have finished and cleared busy by the
        // time it returns.
        const bool started = dlg->busy() || dlg->statusText() != "idle";
        settle(*dlg);
        EXPECT_EQ(started, c.starts) << c.after << " ms after the verification";
    }
    EXPECT_EQ(dlg->statusText(), kSuccess);  // the started run upgraded again
}

TEST_F(FimbrelDlgUpgradeTest, ProgressBarReachesFullWidthAndTimerStops) {
    auto dlg = open();
    // The rectangle of a bar at its final step; its right edge is the last pixel the finished bar
    // should colour.
    const QRect full = fimbrel::layout::progressBarRect(dlg->width(), fimbrel::layout::kProgressSteps);
    const QPoint barEnd(full.right(), full.center().y());
    const QColor barColour(0, 180, 0);
    EXPECT_NE(dlg->renderFrame().pixelColor(barEnd), barColour);  // no bar before a run

    dlg->StartUpgrade();
    settle(*dlg);
    // The run's own progress is already 100 while the shown bar still animates on the timer.
    ASSERT_EQ(dlg->run().progress(), 100);
    ASSERT_TRUE(dlg->progressTimerActive());
    // The real 16 ms timer may already have ticked while the run settled on a loaded machine.
    const int alreadyShown = dlg->displayedProgress();
    // Ticks are driven by hand until the timer stops, with a cap of 1000 so a timer that never
    // stops can't hang the test.
    int ticks = 0;
    while (dlg->progressTimerActive() && ticks < 1000) {
        dlg->onProgressTimer();
        ++ticks;
    }
    // Each tick moves the shown progress one step, so the ticks already taken plus those driven
    // here must add up to 400.
    EXPECT_EQ(alreadyShown + ticks, 400);
    EXPECT_EQ(dlg->displayedProgress(), 400);
    EXPECT_EQ(dlg->renderFrame().pixelColor(barEnd), barColour);
    // Green ends exactly at the bar's right edge.
    EXPECT_NE(dlg->renderFrame().pixelColor(barEnd + QPoint(1, 0)), barColour);
}

TEST_F(FimbrelDlgUpgradeTest, VirtualKeyboardComingBackOnTheBusIsAnArrival) {
    fimbrel::VirtualKeyboardArrivals arrivals(*keyboard_);
    QSignalSpy spy(&arrivals, &fimbrel::VirtualKeyboardArrivals::deviceArrived);
    // `start` reports a keyboard already on the bus as an arrival.
    arrivals.start();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);  // plugged in at start

    // Switched to its boot loader, the keyboard leaves the bus and comes back under the boot
    // identifiers.
    auto device = keyboard_->createDevice();
    device->setIdentifiers(0x05AC, 0x0256);
    ASSERT_TRUE(device->open());
    ASSERT_TRUE(device->sendFeature(fimbrel::IspPacket(fimbrel::kCmdEnterBoot)));
    // Just after the switch the keyboard is off the bus, so this poll finds no arrival.
    arrivals.poll();
    EXPECT_EQ(spy.count(), 1);
    // After 1000 ms of virtual time it is back as the boot loader, which counts as a new arrival.
    timing_.setNow(timing_.nowMs() + 1000);
    arrivals.poll();
    EXPECT_EQ(keyboard_->mode(), vkb::BootMode::BootLoader);
    EXPECT_EQ(spy.count(), 2);
    arrivals.poll();
    EXPECT_EQ(spy.count(), 2);  // staying on the bus is no new arrival

    keyboard_->unplug();
    arrivals.poll();
    EXPECT_EQ(spy.count(), 2);  // removals are not arrivals
}

// Unattended runs: however the run ends, the window closes and the exit code is the run's.
TEST_F(FimbrelDlgUpgradeTest, SilentRunClosesWithTheCodeOfEveryEnding) {
    using vkb::BootMode;
    struct Case {
        const char* name;
        vkb::BootFaults faults;
        std::uint16_t codeSecurity;
        std::uint16_t release;  // 0x0105 matches FWVersion=105
        int code;
    };
    // Builds faults that make sending `command` fail in `mode`, at the given data block.
    const auto failSend = [](BootMode mode, int command, int block = 0) {
        vkb::BootFaults f;
        f.failSend = vkb::FaultPoint{mode, command, block};
        return f;
    };
    vkb::BootFaults badChecksum;
    badChecksum.badChecksum = true;
    const Case cases[] = {
        {"success", {}, 0x8051, 0x0100, 0},
        {"switch rejected", failSend(BootMode::Normal, 0xAA), 0x8051, 0x0100, 5},
        {"keyboard security differs", {}, 0x8052, 0x0100, 7},
        {"block rejected", failSend(BootMode::BootLoader, vkb::kDataBlock, 100), 0x8051, 0x0100, 15},
        {"checksum differs", badChecksum, 0x8051, 0x0100, 17},
        {"same version", {}, 0x8051, 0x0105, 18},
    };
    // FWVersion=105 against a keyboard release of 0x0105 gives the same-version ending (18), which
    // is not reported with the "Failed" text.
    writeFile(dir_.filePath("config.ini"),
              "[UISettings]\nISPSuccessMSG=Done\nISPNoDevice=Failed\nFWVersionSame=Same\n"
              "[Config]\nautoupgrade=1\n"
              "[SpecialPID]\nFWName=fw.hex\nCodeSecurity=0x8051\nFWVersion=105\n"
              "[SpecialPID0]\nVID=0x05AC\nPID=0x0256\nBootVID=0x05AC\nBootPID=0x0257\n");
    for (const Case& c : cases) {
        fimbrel::DeviceEntry entry{0x05AC, 0x0256, 0x05AC, 0x0257, "fw.hex", "105", c.codeSecurity};
        vkb::BootKeyboardConfig config = vkb::ConfigFor(entry);
        config.faults = c.faults;
        // A new keyboard for each case, carrying that case's faults, security value and release
        // number.
        keyboard_ = std::make_unique<vkb::VirtualUpgradeKeyboard>(config, timing_);
        keyboard_->setReleaseNumber(c.release);
        auto dlg = open(QStringList{QStringLiteral("slient")});
        dlg->show();
        settle(*dlg);
        EXPECT_FALSE(dlg->isVisible()) << c.name;
        EXPECT_EQ(dlg->endRun(), c.code) << c.name;
        // Only true failures show the "Failed" text; success and the same-version result don't.
        EXPECT_EQ(dlg->statusText().startsWith("Failed"), c.code != 0 && c.code != 18) << c.name;
    }
}

// A package as packed on a case-insensitive system: '\\' in FWName, names in other letter cases.
class CaseInsensitivePackageTest : public FimbrelDlgUpgradeTest {
protected:
    void pack(bool withFirmware) {
        // Removes config.ini and fw.hex written by `SetUp`, so every file the run sees comes from
        // the archive.
        QDir(dir_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir_.path()));
        std::vector<fimbrel::ArchiveEntry> entries;
        auto add = [&entries](const char* name, const QByteArray& data) {
            fimbrel::ArchiveEntry e;
            e.name = name;
            e.data.assign(data.begin(), data.end());
            // `tm_year` counts from 1900 and DOS times start later, so a zeroed time would fall
            // outside the range the archive can store.
            e.dosTime.tm_year = 121;
            e.dosTime.tm_mday = 1;
            entries.push_back(e);
        };
        // FWName uses a backslash and a letter case unlike the packed entry "FW\\firmware.hex".
        add("CONFIG.INI",
            "[UISettings]\nISPSuccessMSG=Done\nISPNoDevice=Failed\n"
            "[SpecialPID]\nFWName=fw\\Firmware.HEX\nCodeSecurity=0x8051\n"
            "[SpecialPID0]\nVID=0x05AC\nPID=0x0256\nBootVID=0x05AC\nBootPID=0x0257\n");
        // Loading at 0x200 lets the flash check prove that this file, not the one from `SetUp`,
        // was written.
        if (withFirmware)  // 16 bytes 00..0F at address 0x200
            add("FW\\firmware.hex", ":10020000000102030405060708090A0B0C0D0E0F76\n:00000001FF\n");
        const QDir skin(QStringLiteral(FIMBREL_SAMPLE_SKIN_DIR));
        // The skin images are packed at the archive root under other letter cases than the
        // window's names.
        for (const auto& [from, to] : {std::pair{"main_bkg.png", "MAIN_BKG.PNG"},
                                       {"exit_button_n.png", "Exit_Button_N.png"},
                                       {"exit_button_h.png", "EXIT_BUTTON_H.PNG"},
                                       {"en/start_button.png", "START_BUTTON.PNG"},
                                       {"en/start_button_h.png", "Start_Button_H.png"}}) {
            QFile file(skin.filePath(QString::fromLatin1(from)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << from;
            add(to, file.readAll());
        }
        const std::string archive = dir_.filePath("package.zip").toStdString();
        ASSERT_TRUE(fimbrel::WriteArchive(archive, entries));
        ASSERT_EQ(fimbrel::ExtractAll(archive, folder_), fimbrel::ExtractResult::Extracted);
        QFile::remove(QString::fromStdString(archive));
    }
};

TEST_F(CaseInsensitivePackageTest, UpgradesWithTheNamesAsPacked) {
    pack(true);
    auto dlg = open(QStringList{QStringLiteral("slient")});
    // The 500x290 size shows the differently cased background image was found.
    EXPECT_EQ(dlg->size(), QSize(500, 290));  // the skin was found
    EXPECT_FALSE(dlg->startButtonRect().isEmpty());
    EXPECT_FALSE(dlg->exitButtonRect().isEmpty());
    settle(*dlg);
    EXPECT_EQ(dlg->run().result(), 0);
    EXPECT_EQ(dlg->statusText(), kSuccess);
    const auto flash = keyboard_->flash();
    ASSERT_GE(flash.size(), 0x210u);
    // Bytes 0x200 to 0x20F of the flash must hold 0 to 15, as in the packed HEX file.
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(flash[0x200 + i], i) << i;
    EXPECT_EQ(keyboard_->verdict(), 1u);
}

TEST_F(CaseInsensitivePackageTest, MissingFirmwareFailsBeforeAnyReport) {
    pack(false);
    auto dlg = open(QStringList{QStringLiteral("slient")});
    settle(*dlg);
    EXPECT_EQ(dlg->run().result(), 1);
    EXPECT_EQ(dlg->statusText(), "Failed  1");
    // With the firmware file missing, the run fails before sending anything: no commands are
    // logged and the keyboard stays in normal mode.
    EXPECT_TRUE(keyboard_->commandLog().empty());
    EXPECT_EQ(keyboard_->mode(), vkb::BootMode::Normal);
}

}  // namespace
