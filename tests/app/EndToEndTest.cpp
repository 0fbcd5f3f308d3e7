#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

#include <signal.h>
#include <sys/types.h>

#include "Protocol/ReportFormat.h"

namespace {

constexpr int kRunTimeoutMs = 60000;

// Starts the program on the virtual keyboard, offscreen, with its data, home and runtime folder
// in `dir` (a runtime folder keeps Qt's own warning about a missing one off stderr), and waits
// for it to end.
void runKorvelin(QProcess& korvelin, const QTemporaryDir& dir, const QString& logPath) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("HOME", dir.path());
    env.insert("XDG_RUNTIME_DIR", dir.path());
    korvelin.setProcessEnvironment(env);
    korvelin.start(KORVELIN_BINARY,
                   {"--virtual-keyboard", "--report-log", logPath, "--quit-after-connect"});
    ASSERT_TRUE(korvelin.waitForFinished(kRunTimeoutMs)) << korvelin.errorString().toStdString();
    EXPECT_EQ(korvelin.exitStatus(), QProcess::NormalExit);
}

// With a fresh data directory the program creates the store and logs the downloads of the
// first connection, after what the log file already held.
TEST(EndToEndTest, FirstStartOnTheVirtualKeyboardCreatesTheStoreAndLogsTheDownloads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath("reports.log");
    const QString earlierLine = "SET 04 line of an earlier run";
    {
        QFile earlier(logPath);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write((earlierLine + '\n').toLatin1());
    }

    QProcess korvelin;
    runKorvelin(korvelin, dir, logPath);
    EXPECT_EQ(korvelin.exitCode(), 0) << korvelin.readAllStandardError().toStdString();

    EXPECT_TRUE(
        QFile::exists(dir.filePath("data/com.tessaro.korvelin/db/device_keyboard_81k_v2.sqlite3")));

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines = QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), earlierLine) << "the log is appended to";
    const QRegularExpression format("^(SET|GET) 04 [0-9a-f]{128}$");
    // A command report is a set that is read back; its second byte names the download. The
    // set after the lighting command is the lighting mode report, whose first byte is the effect.
    constexpr qsizetype kFirstByte = 7;  // "SET 04 " precedes the 64 bytes
    std::vector<int> commands;
    std::vector<int> lightingEffects;
    for (int i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(format.match(lines[i]).hasMatch()) << lines[i].toStdString();
        if (lines[i].startsWith("SET") && i + 1 < lines.size() && lines[i + 1].startsWith("GET")) {
            const int command = lines[i].mid(kFirstByte + 2, 2).toInt(nullptr, 16);
            commands.push_back(command);
            if (command == protocol::kCmdLightMode && i + 2 < lines.size()) {
                lightingEffects.push_back(lines[i + 2].mid(kFirstByte, 2).toInt(nullptr, 16));
            }
        }
    }
    const std::vector<int> expected = {
        protocol::kCmdPrepare,       protocol::kCmdKeyTableTop, protocol::kCmdFinish,
        protocol::kCmdPrepare,       protocol::kCmdLightMode,   protocol::kCmdFinish,
        protocol::kCmdApplyLighting, protocol::kCmdPrepare,     protocol::kCmdSystemSettings,
        protocol::kCmdFinish,        protocol::kCmdPrepare,     protocol::kCmdKeyTableTop,
        protocol::kCmdFinish,
    };
    EXPECT_EQ(commands, expected);
    // The factory store selects effect 11 ("Rolling").
    EXPECT_EQ(lightingEffects, std::vector<int>{11});
}

// A report log that cannot be opened ends the program with status 2 and one line naming it,
// before the keyboard is connected: no store is created, so no download was sent.
TEST(EndToEndTest, UnwritableReportLogEndsTheStartBeforeTheKeyboardIsUsed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString paths[] = {dir.path(), dir.filePath("missing/reports.log")};
    for (const QString& logPath : paths) {
        QProcess korvelin;
        runKorvelin(korvelin, dir, logPath);
        EXPECT_EQ(korvelin.exitCode(), 2) << logPath.toStdString();
        const QString error = QString::fromLocal8Bit(korvelin.readAllStandardError());
        EXPECT_TRUE(error.startsWith("korvelin: cannot open the report log " + logPath + ": "))
            << error.toStdString();
        EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
        EXPECT_TRUE(error.endsWith('\n')) << error.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("data"))) << logPath.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("missing"))) << logPath.toStdString();
    }
}

// With the virtual keyboard, SIGUSR1 unplugs it and SIGUSR2 plugs it in again while the
// program runs; the program reports what it sees on stdout.
TEST(EndToEndTest, SignalsUnplugAndPlugTheVirtualKeyboard) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess korvelin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("HOME", dir.path());
    env.insert("XDG_RUNTIME_DIR", dir.path());
    korvelin.setProcessEnvironment(env);
    korvelin.setProcessChannelMode(QProcess::MergedChannels);
    korvelin.start(KORVELIN_BINARY, {"--virtual-keyboard", "--report-log", dir.filePath("r.log")});
    ASSERT_TRUE(korvelin.waitForStarted(kRunTimeoutMs));
    QString output;
    // Waits until `line` has appeared `times` times in the output.
    const auto waitFor = [&](const QString& line, int times) {
        QElapsedTimer timer;
        timer.start();
        while (output.count(line + '\n') < times && timer.elapsed() < kRunTimeoutMs &&
               korvelin.state() == QProcess::Running) {
            korvelin.waitForReadyRead(200);
            output += QString::fromUtf8(korvelin.readAll());
        }
        return output.count(line + '\n') >= times;
    };
    ASSERT_TRUE(waitFor("init: connect success", 1)) << output.toStdString();
    const auto pid = static_cast<pid_t>(korvelin.processId());
    struct Step {
        int signal;
        const char* acknowledged;
        int acknowledgedTimes;  // how often `acknowledged` has appeared after this step
        const char* seen;
        int times;  // how often `seen` has appeared after this step
    };
    for (const Step step : {Step{SIGUSR1, "virtual keyboard unplugged", 1, "keyboard removed", 1},
                            Step{SIGUSR2, "virtual keyboard plugged in", 1, "keyboard connected", 2},
                            Step{SIGUSR1, "virtual keyboard unplugged", 2, "keyboard removed", 2}}) {
        SCOPED_TRACE(step.acknowledged);
        ASSERT_EQ(::kill(pid, step.signal), 0);
        EXPECT_TRUE(waitFor(step.acknowledged, step.acknowledgedTimes)) << output.toStdString();
        EXPECT_TRUE(waitFor(step.seen, step.times)) << output.toStdString();
    }
    EXPECT_EQ(korvelin.state(), QProcess::Running);  // the signals do not end the program
    korvelin.terminate();
    korvelin.waitForFinished(kRunTimeoutMs);
}

}  // namespace
