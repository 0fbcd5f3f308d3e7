// One instance at a time, seen from outside: a later start of Korvelin brings the running
// window forward and exits 0; a later start of Fimbrel exits 75 without touching the running
// upgrade's working folder, bringing its window forward when started by hand. An instance that
// crashed leaves nothing that keeps the next one from starting.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "StartedProgram.h"

namespace {

using startup_test::environmentIn;
using startup_test::Finished;
using startup_test::Running;
using startup_test::runToEnd;

constexpr auto kConnected = "init: connect success";
constexpr auto kKorvelinForward = "window brought forward for a later start";
constexpr auto kKorvelinLater = "korvelin: already running; its window was brought forward\n";
constexpr auto kFimbrelForward = "fimbrel: window brought forward for a later start";
constexpr int kFimbrelBusyStatus = 75;
constexpr auto kFimbrelLaterByHand =
    "fimbrel: another upgrade is already running; its window was brought forward\n";
constexpr auto kFimbrelLaterSilent =
    "fimbrel: another upgrade is already running; start again when it has ended\n";
const QStringList kVirtual{"--virtual-keyboard"};

// The process named in Fimbrel's lock file in the runtime folder `dir`; 0 for none.
qint64 lockHolder(const QTemporaryDir& dir) {
    const QStringList locks = QDir(dir.path()).entryList({"fimbrel-*.lock"}, QDir::Files);
    if (locks.size() != 1) return 0;
    QFile lock(dir.filePath(locks.first()));
    if (!lock.open(QIODevice::ReadOnly)) return 0;
    return lock.readLine().trimmed().toLongLong();
}

TEST(SingleInstanceTest, LaterKorvelinBringsTheFirstForwardAndACrashedOneIsReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QProcessEnvironment env = environmentIn(dir);
    {
        Running first(KORVELIN_BINARY, kVirtual, env);
        ASSERT_TRUE(first.waitForLine(kConnected)) << first.output().toStdString();
        for (int later = 1; later <= 2; ++later) {
            const Finished second = runToEnd(KORVELIN_BINARY, kVirtual, env);
            EXPECT_EQ(second.status, 0) << second.err.toStdString();
            EXPECT_EQ(second.out, kKorvelinLater);
            EXPECT_TRUE(first.waitForLine(kKorvelinForward, later)) << first.output().toStdString();
        }
        // A run on the system's devices is another instance: it starts beside the virtual one.
        const Finished real = runToEnd(KORVELIN_BINARY, {"--quit-after-show"}, env);
        EXPECT_EQ(real.status, 0) << real.err.toStdString();
        EXPECT_FALSE(real.out.contains(kKorvelinLater)) << real.out.toStdString();
        first.crash();
    }
    Running replacement(KORVELIN_BINARY, kVirtual, env);
    ASSERT_TRUE(replacement.waitForLine(kConnected)) << replacement.output().toStdString();
    const Finished later = runToEnd(KORVELIN_BINARY, kVirtual, env);
    EXPECT_EQ(later.status, 0) << later.err.toStdString();
    EXPECT_TRUE(replacement.waitForLine(kKorvelinForward)) << replacement.output().toStdString();
}

// The socket can be named for a test; two names are two instances.
TEST(SingleInstanceTest, KorvelinSocketNamedByTheEnvironmentSeparatesInstances) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = environmentIn(dir);
    env.insert("KORVELIN_INSTANCE_SOCKET", dir.filePath("one"));
    Running first(KORVELIN_BINARY, kVirtual, env);
    ASSERT_TRUE(first.waitForLine(kConnected)) << first.output().toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("one")));

    env.insert("KORVELIN_INSTANCE_SOCKET", dir.filePath("two"));
    const Finished other = runToEnd(KORVELIN_BINARY, {"--virtual-keyboard", "--quit-after-show"}, env);
    EXPECT_EQ(other.status, 0) << other.err.toStdString();
    EXPECT_FALSE(other.out.contains(kKorvelinLater)) << other.out.toStdString();
}

// The working folder holds the running upgrade's package; a later start must leave it alone.
TEST(SingleInstanceTest, LaterFimbrelExits75AndLeavesTheRunningUpgradeAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QProcessEnvironment env = environmentIn(dir);
    const QString settings = dir.filePath("Documents/TessaroTemp/config.ini");
    {
        Running first(FIMBREL_SAMPLE_TOOL, kVirtual, env);
        ASSERT_TRUE(first.waitUntil([&] { return QFile::exists(settings); }))
            << first.output().toStdString();
        QFile package(settings);
        ASSERT_TRUE(package.open(QIODevice::ReadOnly));
        const QByteArray contents = package.readAll();

        const Finished byHand = runToEnd(FIMBREL_SAMPLE_TOOL, kVirtual, env);
        EXPECT_EQ(byHand.status, kFimbrelBusyStatus);
        EXPECT_EQ(byHand.err, kFimbrelLaterByHand);
        EXPECT_TRUE(first.waitForLine(kFimbrelForward)) << first.output().toStdString();

        const Finished silent = runToEnd(FIMBREL_SAMPLE_TOOL, {"slient", "--virtual-keyboard"}, env);
        EXPECT_EQ(silent.status, kFimbrelBusyStatus);
        EXPECT_EQ(silent.err, kFimbrelLaterSilent);
        EXPECT_TRUE(first.running());

        QFile after(settings);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), contents);
        first.crash();
    }
    Running replacement(FIMBREL_SAMPLE_TOOL, kVirtual, env);
    ASSERT_TRUE(replacement.waitUntil([&] { return lockHolder(dir) == replacement.pid(); }))
        << replacement.output().toStdString();
    const Finished later = runToEnd(FIMBREL_SAMPLE_TOOL, kVirtual, env);
    EXPECT_EQ(later.status, kFimbrelBusyStatus) << later.err.toStdString();
    EXPECT_TRUE(replacement.waitForLine(kFimbrelForward)) << replacement.output().toStdString();
}

}  // namespace
