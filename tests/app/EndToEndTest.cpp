#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/types.h>

#include "Protocol/ReportFormat.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"

namespace {

constexpr int kRunTimeoutMs = 60000;

// Starts the program on the virtual keyboard, offscreen, with its data, home and runtime folder
// in `dir` (a runtime folder keeps Qt's own warning about a missing one off stderr), and waits
// for it to end.
QProcessEnvironment korvelinEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("HOME", dir.path());
    env.insert("XDG_RUNTIME_DIR", dir.path());
    return env;
}

void runKorvelin(QProcess& korvelin, const QTemporaryDir& dir, const QString& logPath) {
    korvelin.setProcessEnvironment(korvelinEnvironment(dir));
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
    // The top layer, queued twice by the connection before it went out, is sent once, last.
    const std::vector<int> expected = {
        protocol::kCmdPrepare,       protocol::kCmdLightMode, protocol::kCmdFinish,
        protocol::kCmdApplyLighting, protocol::kCmdPrepare,   protocol::kCmdSystemSettings,
        protocol::kCmdFinish,        protocol::kCmdPrepare,   protocol::kCmdKeyTableTop,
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
    korvelin.setProcessEnvironment(korvelinEnvironment(dir));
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

// The commands of a report log the keyboard answered: a set followed by a read-back; the
// report's second byte names the command.
std::vector<int> answeredCommands(const QString& logPath) {
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QStringList lines = QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
    constexpr qsizetype kCommandByte = 9;  // "SET 04 " and the report's first byte precede it
    std::vector<int> commands;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith("SET") && lines[i + 1].startsWith("GET"))
            commands.push_back(lines[i].mid(kCommandByte, 2).toInt(nullptr, 16));
    }
    return commands;
}

// The program on the virtual keyboard with stdout and stderr merged, its data in `dir`.
void startKorvelin(QProcess& korvelin, const QTemporaryDir& dir, const QStringList& arguments) {
    korvelin.setProcessEnvironment(korvelinEnvironment(dir));
    korvelin.setProcessChannelMode(QProcess::MergedChannels);
    korvelin.start(KORVELIN_BINARY, arguments);
}

// A keyboard that unplugs itself part-way through one of the first connection's downloads:
// the program goes on, and when the keyboard is plugged in again it sends every download that
// was cut, whole, once each, the newest of each in the order of the latest attempts.
TEST(EndToEndTest, DownloadsCutByAnUnplugAreSentAgainAtTheNextConnection) {
    using namespace protocol;
    // The first connection's commands, each with the number of its set among all the sets.
    struct Step {
        int set;
        int command;
    };
    // The top layer, queued twice by the connection before it went out, is sent once, last.
    const Step connection[] = {
        {1, kCmdPrepare},      {2, kCmdLightMode},      {4, kCmdFinish}, {5, kCmdApplyLighting},
        {6, kCmdPrepare},      {7, kCmdSystemSettings}, {9, kCmdFinish}, {10, kCmdPrepare},
        {11, kCmdKeyTableTop}, {21, kCmdFinish},
    };
    const std::vector<int> keyTable = {kCmdPrepare, kCmdKeyTableTop, kCmdFinish};
    const std::vector<int> lighting = {kCmdPrepare, kCmdLightMode, kCmdFinish, kCmdApplyLighting};
    const std::vector<int> system = {kCmdPrepare, kCmdSystemSettings, kCmdFinish};
    struct Case {
        int unplugAfter;  // sets
        const char* cut;
        std::vector<std::vector<int>> sentAgain;
    };
    // The cut download and those queued after it are sent again, in the order queued.
    const Case cases[] = {
        {3, "lighting mode data", {lighting, system, keyTable}},
        {5, "lighting switch", {lighting, system, keyTable}},
        {8, "system settings data", {system, keyTable}},
        {14, "key table data", {keyTable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString logPath = dir.filePath("r.log");
        std::vector<int> expected;
        for (const Step& step : connection)
            if (step.set < c.unplugAfter) expected.push_back(step.command);
        for (const auto& download : c.sentAgain)
            expected.insert(expected.end(), download.begin(), download.end());

        QProcess korvelin;
        startKorvelin(korvelin, dir,
                      {"--virtual-keyboard", "--virtual-fault",
                       QString("unplug-after=%1").arg(c.unplugAfter), "--report-log", logPath});
        ASSERT_TRUE(korvelin.waitForStarted(kRunTimeoutMs));
        QString output;
        QElapsedTimer timer;
        timer.start();
        // Waits until `done` holds, reading the output meanwhile; false when the program ended.
        const auto waitUntil = [&](const std::function<bool()>& done) {
            while (!done() && timer.elapsed() < kRunTimeoutMs && korvelin.state() == QProcess::Running) {
                korvelin.waitForReadyRead(100);
                output += QString::fromUtf8(korvelin.readAll());
            }
            return done();
        };
        ASSERT_TRUE(waitUntil([&] { return output.contains("keyboard removed\n"); }))
            << output.toStdString();
        ASSERT_EQ(::kill(static_cast<pid_t>(korvelin.processId()), SIGUSR2), 0);
        EXPECT_TRUE(waitUntil([&] { return answeredCommands(logPath) == expected; }))
            << ::testing::PrintToString(answeredCommands(logPath)) << '\n' << output.toStdString();
        EXPECT_EQ(output.count("keyboard connected\n"), 2) << output.toStdString();
        EXPECT_EQ(korvelin.state(), QProcess::Running) << output.toStdString();
        korvelin.terminate();
        korvelin.waitForFinished(kRunTimeoutMs);
    }
}

// The fault option is for the virtual keyboard only, and a fault it does not know ends the
// start with one line naming it, before anything else happens.
TEST(EndToEndTest, FaultOptionsThatCannotBeUsedEndTheStart) {
    struct Case {
        QStringList arguments;
        QString error;
    };
    const Case cases[] = {
        {{"--virtual-fault", "ff-once"}, "korvelin: --virtual-fault needs --virtual-keyboard\n"},
        {{"--virtual-keyboard", "--virtual-fault", "ff-once,unplug-after=x"},
         "korvelin: fault \"unplug-after=x\": the count is a whole number from 1 to 1000000\n"},
        {{"--virtual-keyboard", "--virtual-fault", "ff-once", "--virtual-fault", "bad-checksum"},
         "korvelin: fault \"bad-checksum\": only the boot loader has this fault\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess korvelin;
        startKorvelin(korvelin, dir, c.arguments + QStringList{"--report-log", dir.filePath("r.log")});
        ASSERT_TRUE(korvelin.waitForFinished(kRunTimeoutMs));
        EXPECT_EQ(korvelin.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(korvelin.exitCode(), 2);
        EXPECT_EQ(QString::fromLocal8Bit(korvelin.readAll()), c.error);
        EXPECT_FALSE(QFile::exists(dir.filePath("data")));
        EXPECT_FALSE(QFile::exists(dir.filePath("r.log")));
    }
}

// ---- Ends by signal ----

// The store file in a test's data folder.
constexpr auto kStoreFile = "device_keyboard_81k_v2.sqlite3";

// One download of a report log: its name (as the virtual keyboard's observers call it: "keys
// top", "keys fn", "macros", "system", "colours", "lighting", "user lighting") and the number
// of its command's set among all sets (from 1).
struct LoggedDownload {
    std::string name;
    int commandSet = 0;
    bool operator==(const LoggedDownload& other) const { return name == other.name; }
};

std::vector<LoggedDownload> loggedDownloads(const QString& logPath) {
    using namespace protocol;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QStringList lines = QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
    constexpr qsizetype kFirstByte = 7;  // "SET 04 " precedes the 64 bytes
    const auto byteOf = [&](qsizetype line, qsizetype offset) {
        return lines[line].mid(kFirstByte + 2 * offset, 2).toInt(nullptr, 16);
    };
    std::vector<LoggedDownload> downloads;
    int sets = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith("SET")) continue;
        ++sets;
        if (i + 2 >= lines.size() || !lines[i + 1].startsWith("GET")) continue;
        std::string name;
        switch (byteOf(i, kCommandCodeOffset)) {
        case kCmdKeyTableTop: name = "keys top"; break;
        case kCmdKeyTableFn: name = "keys fn"; break;
        case kCmdMacroTable: name = "macros"; break;
        case kCmdSystemSettings: name = "system"; break;
        case kCmdPerKeyColours: name = "colours"; break;
        case kCmdLightMode:
            name = byteOf(i + 2, kLightModeOffset) == kUserLightMode ? "user lighting" : "lighting";
            break;
        default: continue;
        }
        downloads.push_back({name, sets});
    }
    return downloads;
}

std::vector<std::string> namesOf(const std::vector<LoggedDownload>& downloads) {
    std::vector<std::string> names;
    for (const LoggedDownload& d : downloads) names.push_back(d.name);
    return names;
}

// The downloads of a log as the program queues them: a scheme's colours and the user lighting
// mode sent with them are one. Each unit is named by its first download.
std::vector<std::vector<std::string>> unitsOf(const std::vector<std::string>& names) {
    std::vector<std::vector<std::string>> units;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "colours" && i + 1 < names.size() && names[i + 1] == "user lighting") {
            units.push_back({names[i], names[i + 1]});
            ++i;
        } else {
            units.push_back({names[i]});
        }
    }
    return units;
}

// What a start sends when a former run left `left` unfinished: its connection's own downloads,
// where each one left takes the place of the connection's download of the same image (one per
// name) at the end.
std::vector<std::string> sentWith(const std::vector<std::vector<std::string>>& connection,
                                  const std::vector<std::vector<std::string>>& left) {
    std::vector<std::vector<std::string>> units = connection;
    for (const auto& unit : left) {
        std::erase_if(units, [&](const auto& u) { return u.front() == unit.front(); });
        units.push_back(unit);
    }
    std::vector<std::string> names;
    for (const auto& unit : units) names.insert(names.end(), unit.begin(), unit.end());
    return names;
}

// A store with one user lighting scheme and, left by a former run, the macro table, the Fn
// layer's key table and the user lighting mode as unfinished downloads: a connection then sends
// every kind of download (the first connection's, then those three again).
void prepareStoreWithEveryDownload(const QTemporaryDir& dir) {
    const QByteArray dataHome = dir.filePath("data").toLocal8Bit();
    setenv("XDG_DATA_HOME", dataHome.constData(), 1);
    {
        DeviceSQLite store(kStoreFile);
        ASSERT_TRUE(store.isOpen());
        ASSERT_GT(store.addUserLight(1, "Scheme"), 0);
        for (const DownloadRecord record :
             {DownloadRecord{DownloadKind::MacroTable, 0}, DownloadRecord{DownloadKind::KeyTable, 1},
              DownloadRecord{DownloadKind::UserLightMode, 0}}) {
            ASSERT_TRUE(store.recordDownloadStarted(record));
        }
    }
    unsetenv("XDG_DATA_HOME");
}

std::vector<DownloadRecord> unfinishedDownloadsIn(const QTemporaryDir& dir) {
    const QByteArray dataHome = dir.filePath("data").toLocal8Bit();
    setenv("XDG_DATA_HOME", dataHome.constData(), 1);
    std::vector<DownloadRecord> records = DeviceSQLite(kStoreFile).queryUnfinishedDownloads();
    unsetenv("XDG_DATA_HOME");
    return records;
}

// Waits until the process catches every signal of `wanted` (its SigCgt mask in /proc).
bool waitUntilCaught(const QProcess& process, const std::vector<int>& wanted) {
    const QString status = QString("/proc/%1/status").arg(process.processId());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kRunTimeoutMs && process.state() == QProcess::Running) {
        QFile file(status);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.startsWith("SigCgt:")) continue;
                const qulonglong caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
                bool all = true;
                for (int signal : wanted) all = all && (caught & (1ULL << (signal - 1))) != 0;
                if (all) return true;
            }
        }
        QThread::usleep(200);
    }
    return false;
}

const std::vector<int> kCaughtSignals = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2};

// SIGTERM, SIGINT and SIGHUP end the program as its Quit does, with status 0: as soon as it
// catches signals (before the window is up) and once the keyboard is connected. Every signal is
// caught from the same moment: SIGUSR1 taken then is kept until the window is up, and unplugs
// the virtual keyboard there.
TEST(EndToEndTest, QuitSignalsEndTheProgramNormallyAndPlugSignalsAreCaughtFromTheStart) {
    struct Case {
        int signal;
        bool connectedFirst;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGTERM, true}, Case{SIGINT, true},
                         Case{SIGHUP, true}, Case{SIGINT, false}}) {
        SCOPED_TRACE(std::to_string(c.signal) + (c.connectedFirst ? " once connected" : " at once"));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess korvelin;
        startKorvelin(korvelin, dir, {"--virtual-keyboard", "--report-log", dir.filePath("r.log")});
        ASSERT_TRUE(korvelin.waitForStarted(kRunTimeoutMs));
        ASSERT_TRUE(waitUntilCaught(korvelin, kCaughtSignals));
        QString output;
        if (c.connectedFirst) {
            QElapsedTimer timer;
            timer.start();
            while (!output.contains("init: connect success\n") && timer.elapsed() < kRunTimeoutMs &&
                   korvelin.state() == QProcess::Running) {
                korvelin.waitForReadyRead(100);
                output += QString::fromUtf8(korvelin.readAll());
            }
            ASSERT_TRUE(output.contains("init: connect success\n")) << output.toStdString();
        }
        ASSERT_EQ(::kill(static_cast<pid_t>(korvelin.processId()), c.signal), 0);
        ASSERT_TRUE(korvelin.waitForFinished(kRunTimeoutMs));
        output += QString::fromUtf8(korvelin.readAll());
        EXPECT_EQ(korvelin.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(korvelin.exitCode(), 0) << output.toStdString();
        if (c.connectedFirst) {
            EXPECT_TRUE(output.contains(QString("korvelin: quitting on signal %1\n").arg(c.signal)))
                << output.toStdString();
        }
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess korvelin;
    startKorvelin(korvelin, dir, {"--virtual-keyboard", "--report-log", dir.filePath("r.log")});
    ASSERT_TRUE(korvelin.waitForStarted(kRunTimeoutMs));
    ASSERT_TRUE(waitUntilCaught(korvelin, {SIGTERM}));
    ASSERT_EQ(::kill(static_cast<pid_t>(korvelin.processId()), SIGUSR1), 0);
    QString output;
    QElapsedTimer timer;
    timer.start();
    while (!output.contains("virtual keyboard unplugged\n") && timer.elapsed() < kRunTimeoutMs &&
           korvelin.state() == QProcess::Running) {
        korvelin.waitForReadyRead(100);
        output += QString::fromUtf8(korvelin.readAll());
    }
    EXPECT_TRUE(output.contains("virtual keyboard unplugged\n")) << output.toStdString();
    EXPECT_EQ(korvelin.state(), QProcess::Running) << output.toStdString();
    korvelin.terminate();
    ASSERT_TRUE(korvelin.waitForFinished(kRunTimeoutMs));
    EXPECT_EQ(korvelin.exitStatus(), QProcess::NormalExit);
}

// SIGTERM in the middle of any download: the download (and the rest of what the connection
// sends) goes out whole before the program ends with status 0, nothing is left unfinished, and
// the next start sends the first connection's downloads only. SIGKILL at the same point ends the
// program on the spot: the next start sends, with the first connection's downloads, the one cut
// and those the killed run had not sent yet.
TEST(EndToEndTest, ADownloadCutByTheProgramsEndIsSentAgainAtTheNextStart) {
    // The reference: a whole run on the prepared store.
    QTemporaryDir referenceDir;
    ASSERT_TRUE(referenceDir.isValid());
    prepareStoreWithEveryDownload(referenceDir);
    {
        QProcess korvelin;
        runKorvelin(korvelin, referenceDir, referenceDir.filePath("r.log"));
        ASSERT_EQ(korvelin.exitCode(), 0) << korvelin.readAllStandardError().toStdString();
    }
    const std::vector<LoggedDownload> reference = loggedDownloads(referenceDir.filePath("r.log"));
    const std::vector<std::string> sentAgain = {"macros", "keys fn", "user lighting"};
    std::vector<std::string> connection = namesOf(reference);
    ASSERT_GT(connection.size(), sentAgain.size());
    ASSERT_EQ(std::vector<std::string>(connection.end() - sentAgain.size(), connection.end()),
              sentAgain);
    const auto referenceUnits = unitsOf(connection);
    connection.resize(connection.size() - sentAgain.size());
    const auto connectionUnits = unitsOf(connection);
    EXPECT_TRUE(unfinishedDownloadsIn(referenceDir).empty());

    // Cut in the download at `download` (of the reference), a killed run leaves it and every
    // later one unfinished, to be sent again with the next start's own.
    struct Case {
        std::size_t download;  // in the reference
    };
    const std::size_t last = reference.size() - 1;
    const auto position = [&](const std::string& name) {
        for (std::size_t i = 0; i < reference.size(); ++i)
            if (reference[i].name == name) return i;
        return reference.size();
    };
    // `before`: also the unit before the cut one.
    const auto leftFrom = [&](std::size_t download, bool before) {
        std::size_t first = 0;
        for (std::size_t seen = 0; first < referenceUnits.size(); ++first) {
            seen += referenceUnits[first].size();
            if (seen > download) break;
        }
        if (before && first > 0) --first;
        return std::vector<std::vector<std::string>>(referenceUnits.begin() + first,
                                                     referenceUnits.end());
    };
    const Case cases[] = {
        {0}, {position("lighting")}, {position("colours")}, {position("system")},
        {last - 2}, {last - 1}, {last},
    };
    for (const Case& c : cases) {
        ASSERT_LT(c.download, reference.size());
        // The first data report after the command.
        const int cutAt = reference[c.download].commandSet + 1;
        for (const char* fault : {"term-after", "kill-after"}) {
            const bool killed = QString(fault) == "kill-after";
            SCOPED_TRACE(std::string(fault) + " in download " + std::to_string(c.download) + " (" +
                         reference[c.download].name + ")");
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            prepareStoreWithEveryDownload(dir);
            QProcess korvelin;
            startKorvelin(
                korvelin, dir,
                {"--virtual-keyboard", "--virtual-fault", QString("%1=%2").arg(fault).arg(cutAt),
                 "--report-log", dir.filePath("r.log")});
            ASSERT_TRUE(korvelin.waitForFinished(kRunTimeoutMs));
            const std::string output = korvelin.readAll().toStdString();
            if (killed) {
                EXPECT_EQ(korvelin.exitStatus(), QProcess::CrashExit) << output;
                EXPECT_EQ(
                    loggedDownloads(dir.filePath("r.log")),
                    std::vector<LoggedDownload>(reference.begin(), reference.begin() + c.download + 1));
            } else {
                EXPECT_EQ(korvelin.exitStatus(), QProcess::NormalExit) << output;
                EXPECT_EQ(korvelin.exitCode(), 0) << output;
                EXPECT_EQ(answeredCommands(dir.filePath("r.log")),
                          answeredCommands(referenceDir.filePath("r.log")));
                EXPECT_TRUE(unfinishedDownloadsIn(dir).empty());
            }

            QProcess next;
            runKorvelin(next, dir, dir.filePath("next.log"));
            EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
            const std::vector<std::string> sent = namesOf(loggedDownloads(dir.filePath("next.log")));
            if (killed) {
                // The download before the cut one arrived whole, but the window records that on
                // its own thread after the sender has moved on: killed in between, the record is
                // still there and that download is sent again too (once more than needed, never
                // once less).
                const std::vector<std::string> cutOnly =
                    sentWith(connectionUnits, leftFrom(c.download, false));
                const std::vector<std::string> withBefore =
                    sentWith(connectionUnits, leftFrom(c.download, true));
                EXPECT_TRUE(sent == cutOnly || sent == withBefore)
                    << ::testing::PrintToString(sent) << " is neither "
                    << ::testing::PrintToString(cutOnly) << " nor " << ::testing::PrintToString(withBefore);
            } else {
                EXPECT_EQ(sent, connection);
            }
            EXPECT_TRUE(unfinishedDownloadsIn(dir).empty());
        }
    }
}

}  // namespace
