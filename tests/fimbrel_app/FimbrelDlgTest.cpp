// The upgrade window on the sample skin: geometry, hover, clicks while idle, busy and blocked,
// silent start and exit code, and device arrivals in automatic mode.
#include "CFimbrelDlg.h"
#include "FeatureDevice.h"
#include "ProgressMessage.h"
#include "Timing.h"
#include "WindowLayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using fimbrel::FeatureDevice;
using fimbrel::Payload;

// Virtual time: pauses return at once and move the clock on.
class FakeTiming final : public fimbrel::Timing {
public:
    // Tests `CFimbrelDlg` against the sample skin copied into a temporary folder, with a freshly
    // written config.ini, no attached keyboard and a virtual clock. The fixture bundles the
    // folder, the `NoKeyboard` HID access, the clock and a null progress sink into a
    // `FimbrelEnvironment`, then builds and shows the window. Tests drive the window with mouse
    // events, `onDeviceArrived` and `StartUpgrade`-style clicks. `settle` then waits for the run's
    // worker and handles the queued reports before the status, busy flag and progress timer are
    // checked. Because every device fails to open, any run that starts ends with the no-device
    // text and result 1.
    void sleepMs(int ms) override { now_ += static_cast<std::uint64_t>(ms); }
    std::uint64_t nowMs() const override { return now_; }
    void advance(std::uint64_t ms) { now_ += ms; }

private:
    // Atomic because a run's worker may advance the clock while the test thread reads it.
    std::atomic<std::uint64_t> now_{1'000'000};
};

// No keyboard is attached.
class AbsentDevice final : public FeatureDevice {
public:
    void setIdentifiers(std::uint16_t, std::uint16_t) override {}
    // Every open fails, so each run that starts ends with the no-device status and result 1.
    bool open() override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
    bool sendFeature(const Payload&) override { return false; }
    int getFeature(Payload&) override { return -1; }
    std::uint16_t releaseNumber() const override { return 0; }
};

class NoKeyboard final : public fimbrel::HidAccess {
public:
    std::unique_ptr<FeatureDevice> createDevice() override { return std::make_unique<AbsentDevice>(); }
};

constexpr const char* kNoDevice = "No keyboard";
constexpr const char* kStartMsg = "Starting";
constexpr const char* kProgramText = "Press Start";

class FimbrelDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path().toStdString() + "/";
    }

    void copySkin() {
        // `FIMBREL_SAMPLE_SKIN_DIR` is a build-time macro naming the folder of sample images.
        const QDir skin(QStringLiteral(FIMBREL_SAMPLE_SKIN_DIR));
        for (const char* name : {"main_bkg.png", "exit_button_n.png", "exit_button_h.png",
                                 "en/start_button.png", "en/start_button_h.png"}) {
            // Only the file name is kept, so the images from the en/ subfolder land in the folder
            // root next to the others.
            const QString target = dir_.filePath(QFileInfo(QString(name)).fileName());
            ASSERT_TRUE(QFile::copy(skin.filePath(name), target)) << name;
        }
    }

    void writeConfig(int autoupgrade) {
        QFile file(dir_.filePath("config.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The first `arg` call fills %1 to %3 with the three texts, and the second fills the
        // remaining %4 with the automatic-upgrade setting.
        file.write(QStringLiteral("[UISettings]\nISPTitle=Upgrade\nISPProgramText=%1\n"
                                  "ISPStartMsg=%2\nISPNoDevice=%3\n[Config]\nautoupgrade=%4\n"
                                  "[SpecialPID0]\nVID=0x05AC\nPID=0x0256\n")
                       .arg(kProgramText, kStartMsg, kNoDevice)
                       .arg(autoupgrade)
                       .toUtf8());
    }

    std::unique_ptr<CFimbrelDlg> open(QStringList arguments = {}) {
        fimbrel::FimbrelEnvironment env{folder_, hid_, timing_, sink_, std::move(arguments), false};
        auto dlg = std::make_unique<CFimbrelDlg>(env);
        // Shown so that visibility checks and mouse events act on a live window.
        dlg->show();
        return dlg;
    }

    // Lets a started run end and its reports reach the window.
    static void settle(CFimbrelDlg& dlg) {
        dlg.run().waitForWorker();
        // A second pass handles events that were posted while the first pass ran.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir_;
    std::string folder_;
    NoKeyboard hid_;
    FakeTiming timing_;
    fimbrel::NullProgressSink sink_;
};

TEST_F(FimbrelDlgTest, SkinSetsWindowAndButtonGeometry) {
    copySkin();
    writeConfig(0);
    auto dlg = open();
    // These numbers come from the sample skin's images: a 500x290 background, a 180x50 start
    // button and a 24x24 exit button.
    EXPECT_EQ(dlg->size(), QSize(500, 290));
    EXPECT_EQ(dlg->startButtonRect(), QRect(160, 215, 180, 50));
    EXPECT_EQ(dlg->exitButtonRect(), QRect(466, 3, 24, 24));
    EXPECT_EQ(dlg->statusText(), kProgramText);
    EXPECT_FALSE(dlg->busy());

    // Title in white, status in yellow, each inside its own rectangle (the skin's buttons carry
    // white of their own).
    const QImage frame = dlg->renderFrame();
    struct Ink {
        QColor colour;
        QRect where;
    };
    const Ink inks[] = {{QColor(255, 255, 255), fimbrel::layout::titleRect()},
                        {QColor(255, 255, 0), fimbrel::layout::statusRect(frame.width())}};
    for (const Ink& ink : inks) {
        int inside = 0, outside = 0;
        // Counts exact-colour pixels outside both buttons, split into those inside the expected
        // rectangle and those elsewhere; text drawn anywhere else would show up in `outside`.
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (frame.pixelColor(x, y) == ink.colour && !dlg->startButtonRect().contains(x, y) &&
                    !dlg->exitButtonRect().contains(x, y))
                    ++(ink.where.contains(x, y) ? inside : outside);
        EXPECT_GT(inside, 0) << ink.colour.name().toStdString();
        EXPECT_EQ(outside, 0) << ink.colour.name().toStdString();
    }
}

TEST_F(FimbrelDlgTest, MissingImagesLeaveTemplateSizeAndNoButtons) {
    writeConfig(0);
    auto dlg = open();
    // Without images, the window keeps its template size and has no button areas, but it still
    // renders a frame.
    EXPECT_EQ(dlg->size(), QSize(CFimbrelDlg::kTemplateWidth, CFimbrelDlg::kTemplateHeight));
    EXPECT_TRUE(dlg->startButtonRect().isEmpty());
    EXPECT_TRUE(dlg->exitButtonRect().isEmpty());
    EXPECT_FALSE(dlg->renderFrame().isNull());
}

TEST_F(FimbrelDlgTest, HoverFollowsThePointerAndChangesThePicture) {
    copySkin();
    writeConfig(0);
    auto dlg = open();
    const QImage idle = dlg->renderFrame();
    struct Step {
        QPoint at;
        bool start;
        bool exit;
    };
    const Step steps[] = {
        {dlg->startButtonRect().center(), true, false},
        {dlg->exitButtonRect().center(), false, true},
        {QPoint(5, 280), false, false},
    };
    // Moves are delivered straight to the window: the platform drops a move to where an earlier
    // test left the pointer, which would make the outcome depend on the order of tests.
    const auto moveTo = [&dlg](QPoint at) {
        // The global position is mapped from the window, so the event matches what a real pointer
        // at `at` would report.
        QMouseEvent move(QEvent::MouseMove, at, dlg->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.get(), &move);
    };
    for (const Step& s : steps) {
        moveTo(s.at);
        // (5,280) lies on neither button, so both hover flags clear there; only one flag is set at
        // a time.
        EXPECT_EQ(dlg->startHover(), s.start) << s.at.x() << "," << s.at.y();
        EXPECT_EQ(dlg->exitHover(), s.exit) << s.at.x() << "," << s.at.y();
    }
    moveTo(dlg->startButtonRect().center());
    // Hovering swaps in the highlighted start image, so the frame must differ from the idle one.
    EXPECT_NE(dlg->renderFrame(), idle);
}

TEST_F(FimbrelDlgTest, ButtonsOnlyMoveTheWindowWhileBusy) {
    copySkin();
    writeConfig(0);
    auto dlg = open();
    QSignalSpy moves(dlg.get(), &CFimbrelDlg::moveRequested);
    // Setting busy directly, without a run, shows that a click on either button while busy only
    // asks to move the window: two clicks give two move requests.
    dlg->run().setBusy(true);
    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, dlg->exitButtonRect().center());
    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, dlg->startButtonRect().center());
    EXPECT_EQ(moves.count(), 2);
    // The exit click did not close the window while busy.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->statusText(), kProgramText);  // no run was started
    EXPECT_FALSE(dlg->progressTimerActive());
}

TEST_F(FimbrelDlgTest, IdleClicksStartARunOrClose) {
    copySkin();
    writeConfig(1);
    auto dlg = open();
    QSignalSpy moves(dlg.get(), &CFimbrelDlg::moveRequested);
    // A click on the background asks to move the window even when idle.
    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, QPoint(5, 280));
    EXPECT_EQ(moves.count(), 1);

    ASSERT_TRUE(dlg->automatic());
    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, dlg->startButtonRect().center());
    EXPECT_FALSE(dlg->automatic());  // a run by hand skips the version check
    settle(*dlg);
    // The status is the no-device text, two spaces, then the run's result code.
    EXPECT_EQ(dlg->statusText(), QString(kNoDevice) + "  1");
    EXPECT_FALSE(dlg->busy());
    EXPECT_FALSE(dlg->progressTimerActive());

    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, dlg->exitButtonRect().center());
    EXPECT_FALSE(dlg->isVisible());
    // Closing through the exit button adds no move request.
    EXPECT_EQ(moves.count(), 1);
}

TEST_F(FimbrelDlgTest, MissingSettingsFileBlocksEveryStart) {
    copySkin();
    auto dlg = open();
    // Without config.ini the window starts blocked and busy; neither a start click nor an arrival
    // changes that.
    EXPECT_EQ(dlg->statusText(), CFimbrelDlg::kBlockedText);
    EXPECT_TRUE(dlg->busy());
    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, dlg->startButtonRect().center());
    dlg->onDeviceArrived();
    settle(*dlg);
    EXPECT_EQ(dlg->statusText(), CFimbrelDlg::kBlockedText);
    EXPECT_TRUE(dlg->busy());
    EXPECT_FALSE(dlg->progressTimerActive());
}

TEST_F(FimbrelDlgTest, SilentRunStartsAtOnceAndClosesWithItsResult) {
    copySkin();
    writeConfig(0);
    // Silent mode is recognised in "/SLIENT" even among other arguments, and the run starts
    // without a click.
    auto dlg = open({"--virtual-keyboard", "/SLIENT"});
    EXPECT_TRUE(dlg->silent());
    settle(*dlg);
    EXPECT_FALSE(dlg->isVisible());
    // The exit code is the run's result, 1 here since no keyboard is found.
    EXPECT_EQ(dlg->exitCode(), 1);  // no keyboard found
    EXPECT_EQ(dlg->endRun(), 1);
    EXPECT_EQ(dlg->statusText(), QString(kNoDevice) + "  1");
}

TEST_F(FimbrelDlgTest, SilentRunWithoutSettingsClosesWithTheFileError) {
    copySkin();  // an oversized package leaves no settings file
    // The lowercase form alone also turns on silent mode; without settings the window still
    // closes, with result 1 and the progress never advanced.
    auto dlg = open({"slient"});
    settle(*dlg);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->endRun(), 1);
    EXPECT_EQ(dlg->statusText(), CFimbrelDlg::kBlockedText);
    EXPECT_EQ(dlg->displayedProgress(), 0);
}

TEST_F(FimbrelDlgTest, ArrivalsFollowTheSettingReadAtEachArrival) {
    copySkin();
    writeConfig(0);
    auto dlg = open();
    // With automatic upgrades off, an arrival starts nothing.
    dlg->onDeviceArrived();
    settle(*dlg);
    EXPECT_EQ(dlg->statusText(), kProgramText);  // automatic mode off

    // The file is rewritten between arrivals; the new setting takes effect at the next arrival, so
    // it is read then.
    writeConfig(1);
    dlg->onDeviceArrived();
    EXPECT_TRUE(dlg->automatic());
    settle(*dlg);
    EXPECT_EQ(dlg->statusText(), QString(kNoDevice) + "  1");

    writeConfig(0);
    // A known status text makes a run that wrongly starts visible through the text changing.
    dlg->run().setStatusText("idle");
    dlg->onDeviceArrived();
    settle(*dlg);
    // An arrival with the setting off also clears automatic mode.
    EXPECT_FALSE(dlg->automatic());
    EXPECT_EQ(dlg->statusText(), "idle");
}

}  // namespace
