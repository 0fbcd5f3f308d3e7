#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vector>

#include "Protocol/ReportFormat.h"

namespace {

constexpr int kRunTimeoutMs = 60000;

// The program itself on the virtual keyboard, offscreen, with a fresh data directory: it
// creates the store and logs the downloads of the first connection.
TEST(EndToEndTest, FirstStartOnTheVirtualKeyboardCreatesTheStoreAndLogsTheDownloads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath("reports.log");

    QProcess korvelin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("HOME", dir.path());
    korvelin.setProcessEnvironment(env);
    korvelin.start(KORVELIN_BINARY, {"--virtual-keyboard", "--report-log", logPath,
                                     "--quit-after-connect"});
    ASSERT_TRUE(korvelin.waitForFinished(kRunTimeoutMs)) << korvelin.errorString().toStdString();
    EXPECT_EQ(korvelin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(korvelin.exitCode(), 0) << korvelin.readAllStandardError().toStdString();

    EXPECT_TRUE(QFile::exists(dir.filePath("data/com.tessaro.korvelin/db/device_keyboard_81k_v2.sqlite3")));

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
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
        protocol::kCmdPrepare, protocol::kCmdKeyTableTop,     protocol::kCmdFinish,
        protocol::kCmdPrepare, protocol::kCmdLightMode,       protocol::kCmdFinish,
        protocol::kCmdApplyLighting,
        protocol::kCmdPrepare, protocol::kCmdSystemSettings,  protocol::kCmdFinish,
        protocol::kCmdPrepare, protocol::kCmdKeyTableTop,     protocol::kCmdFinish,
    };
    EXPECT_EQ(commands, expected);
    // The factory store selects effect 11 ("Rolling").
    EXPECT_EQ(lightingEffects, std::vector<int>{11});
}

}  // namespace
