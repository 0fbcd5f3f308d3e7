// One instance at a time, seen from outside: a later start of Korvelin brings the running
// window forward and exits 0; a later start of Fimbrel exits 75 without touching the running
// upgrade's working folder, bringing its window forward when started by hand. An instance that
// crashed leaves nothing that keeps the next one from starting.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

// Korvelin's socket on the virtual keyboard in the runtime folder `folder`.
QString korvelinSocket(const QString& folder) {
    return QDir(folder).filePath("korvelin-virtual-" + QString::number(::getuid()));
}

bool writeTo(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(contents) == contents.size();
}

// A socket descriptor, closed at the end of the scope.
class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket& operator=(Socket&&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

sockaddr_un socketAddress(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(),
                std::min(static_cast<std::size_t>(name.size()), sizeof address.sun_path - 1));
    return address;
}

// Something listening at `path` that never answers, as a hung instance would.
Socket deafListener(const QString& path) {
    Socket socket;
    const sockaddr_un address = socketAddress(path);
    EXPECT_EQ(::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    EXPECT_EQ(::listen(socket.fd(), 8), 0);
    return socket;
}

// A connection to `path` that sends nothing; retried while the listener's queue is full.
bool connectIdle(const QString& path, std::vector<Socket>& peers) {
    Socket socket;
    const sockaddr_un address = socketAddress(path);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            peers.push_back(std::move(socket));
            return true;
        }
        if (errno != EAGAIN && errno != EINTR) return false;
        QThread::msleep(10);
    }
    return false;
}

// Something at `path` that reads each start's request line and closes the connection without a
// reply, as a window of an older version does; with `goesAfterFirst` it goes away after the
// first, its socket removed before that connection closes, as an older korvelinctl ending.
class SilentPeer {
public:
    SilentPeer(const QString& path, bool goesAfterFirst)
        : path_(path), listener_(deafListener(path)), goesAfterFirst_(goesAfterFirst) {
        EXPECT_EQ(::pipe(stop_), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentPeer() {
        [[maybe_unused]] const ssize_t written = ::write(stop_[1], "x", 1);
        thread_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    int requests() const { return requests_; }

private:
    void serve() {
        for (;;) {
            pollfd watch[2] = {{stop_[0], POLLIN, 0}, {listener_->fd(), POLLIN, 0}};
            if (::poll(watch, 2, startup_test::kWaitMs) <= 0 || watch[0].revents != 0) return;
            const Socket peer(::accept4(listener_->fd(), nullptr, nullptr, SOCK_CLOEXEC));
            char c = 0;
            while (::recv(peer.fd(), &c, 1, 0) == 1 && c != '\n') {
            }
            ++requests_;
            if (goesAfterFirst_) {
                listener_.reset();
                QFile::remove(path_);
                return;  // `peer` closes now
            }
        }
    }

    QString path_;
    std::optional<Socket> listener_;
    bool goesAfterFirst_;
    std::atomic<int> requests_{0};
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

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

// Whatever the lock file beside the socket holds, only an answer on the socket keeps a start
// from running: an empty or unreadable lock, a process number of nobody, of a live process
// or of another host, a folder or a link in its place; and an instance that holds the socket
// but never answers is replaced after the wait.
TEST(SingleInstanceTest, KorvelinStartsWhateverTheLockHolds) {
    const QByteArray livePid = QByteArray::number(qint64(::getpid()));
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    struct Case {
        const char* name;
        QByteArray contents;
        enum { file, folder, link } kind = file;
        bool deafListener = false;
    };
    const Case cases[] = {
        {"empty", ""},
        {"garbage", "\x01\xff not a number\n"},
        {"a newline", "\n"},
        {"zero", "0\n"},
        {"negative", "-42\nkorvelin\n" + host + "\n"},
        {"huge", "99999999999999999999999\nkorvelin\n" + host + "\n"},
        {"another host", "1\nkorvelin\nsome-other-host.example\n"},
        {"a live process without a socket", livePid + "\nkorvelin\n" + host + "\n"},
        {"a live process whose socket never answers", livePid + "\nkorvelin\n" + host + "\n", Case::file,
         true},
        {"a folder", {}, Case::folder},
        {"a link to another file", {}, Case::link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString socket = korvelinSocket(dir.path());
        const QString lock = socket + ".lock";
        switch (c.kind) {
        case Case::file: ASSERT_TRUE(writeTo(lock, c.contents)); break;
        case Case::folder: ASSERT_TRUE(QDir().mkpath(lock)); break;
        case Case::link:
            ASSERT_TRUE(writeTo(dir.filePath("elsewhere"), "1\n"));
            ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), lock));
            break;
        }
        std::vector<Socket> deaf;
        if (c.deafListener) deaf.push_back(deafListener(socket));

        Running first(KORVELIN_BINARY, kVirtual, environmentIn(dir));
        ASSERT_TRUE(first.waitForLine(kConnected)) << first.output().toStdString();
        const Finished later = runToEnd(KORVELIN_BINARY, kVirtual, environmentIn(dir));
        EXPECT_EQ(later.status, 0) << later.err.toStdString();
        EXPECT_EQ(later.out, kKorvelinLater);
        EXPECT_TRUE(first.waitForLine(kKorvelinForward)) << first.output().toStdString();
        if (c.kind == Case::link) {
            QFile elsewhere(dir.filePath("elsewhere"));
            ASSERT_TRUE(elsewhere.open(QIODevice::ReadOnly));
            EXPECT_EQ(elsewhere.readAll(), "1\n");  // never written through the link
        }
    }
}

// Fimbrel's guard follows the same rules: a lock it cannot read never keeps it from running.
TEST(SingleInstanceTest, FimbrelStartsWhateverTheLockHolds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QProcessEnvironment env = environmentIn(dir);
    QString lock;
    {
        Running first(FIMBREL_SAMPLE_TOOL, kVirtual, env);
        ASSERT_TRUE(first.waitUntil([&] { return lockHolder(dir) == first.pid(); }))
            << first.output().toStdString();
        lock = dir.filePath(QDir(dir.path()).entryList({"fimbrel-*.lock"}, QDir::Files).first());
        first.crash();
    }
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray cases[] = {
        "",
        "garbage\n",
        "0\n",
        "-1\nfimbrel\n" + host + "\n",
        QByteArray::number(qint64(::getpid())) + "\nfimbrel\n" + host + "\n",
    };
    for (const QByteArray& contents : cases) {
        SCOPED_TRACE(contents.toStdString());
        ASSERT_TRUE(writeTo(lock, contents));
        Running run(FIMBREL_SAMPLE_TOOL, kVirtual, env);
        ASSERT_TRUE(run.waitUntil([&] { return lockHolder(dir) == run.pid(); }))
            << run.output().toStdString();
        const Finished silent = runToEnd(FIMBREL_SAMPLE_TOOL, {"slient", "--virtual-keyboard"}, env);
        EXPECT_EQ(silent.status, kFimbrelBusyStatus) << silent.err.toStdString();
        EXPECT_EQ(silent.err, kFimbrelLaterSilent);
        run.crash();
    }
}

// Peers that connect and say nothing never use up the instance: with descriptors limited to
// 1,024, 1,100 of them leave the socket in place and a later start still brings the window
// forward.
TEST(SingleInstanceTest, IdlePeersNeverLockOutALaterStart) {
    constexpr rlim_t kDescriptorLimit = 1024;
    constexpr int kIdlePeers = 1100;
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max < kIdlePeers + 100) GTEST_SKIP() << "this test cannot hold the peers";
    const rlimit raised{own.rlim_max, own.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QProcessEnvironment env = environmentIn(dir);
    Running first(KORVELIN_BINARY, kVirtual, env, {}, [] {
        const rlimit limit{kDescriptorLimit, kDescriptorLimit};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    ASSERT_TRUE(first.waitForLine(kConnected)) << first.output().toStdString();
    {
        std::vector<Socket> peers;
        for (int peer = 0; peer < kIdlePeers; ++peer) {
            ASSERT_TRUE(connectIdle(korvelinSocket(dir.path()), peers)) << "peer " << peer;
        }
        const Finished later = runToEnd(KORVELIN_BINARY, kVirtual, env);
        EXPECT_EQ(later.status, 0) << later.err.toStdString();
        EXPECT_EQ(later.out, kKorvelinLater);
        EXPECT_TRUE(first.waitForLine(kKorvelinForward)) << first.output().toStdString();
    }
    EXPECT_TRUE(QFile::exists(korvelinSocket(dir.path())));
    const Finished afterwards = runToEnd(KORVELIN_BINARY, kVirtual, env);
    EXPECT_EQ(afterwards.status, 0) << afterwards.err.toStdString();
    EXPECT_TRUE(first.waitForLine(kKorvelinForward, 2)) << first.output().toStdString();

    // A lone peer that says nothing is let go by the instance (after its idle time).
    std::vector<Socket> lone;
    ASSERT_TRUE(connectIdle(korvelinSocket(dir.path()), lone));
    pollfd watch{lone.front().fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&watch, 1, startup_test::kWaitMs), 1);
    char byte = 0;
    EXPECT_EQ(::recv(lone.front().fd(), &byte, 1, 0), 0);
    ::setrlimit(RLIMIT_NOFILE, &own);
}

// A runtime folder that cannot hold the socket as it is still lets a later start find the
// running instance: too long for a socket path, relative (each start in another working
// folder), open to others, unset, or with a folder where the socket would be.
TEST(SingleInstanceTest, LaterStartsFindTheInstanceWhateverTheRuntimeFolder) {
    struct Case {
        const char* name;
        QString runtime;  // relative to the test's folder; "-" leaves the variable unset
        bool relative = false;
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        bool folderAtSocket = false;
    };
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    const Case cases[] = {
        {"too long", QString(120, 'r')},
        {"relative", "run", true},
        {"open to others", "open", false, open},
        {"unset", "-"},
        {"a folder at the socket path", "run", false,
         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcessEnvironment env = environmentIn(dir);
        QString firstFolder = dir.path();
        QString laterFolder = dir.path();
        if (c.runtime == "-") {
            env.remove("XDG_RUNTIME_DIR");
        } else if (c.relative) {
            firstFolder = dir.filePath("a");
            laterFolder = dir.filePath("b");
            for (const QString& cwd : {firstFolder, laterFolder}) {
                const QString runtime = QDir(cwd).filePath(c.runtime);
                ASSERT_TRUE(QDir().mkpath(runtime));
                ASSERT_TRUE(QFile::setPermissions(runtime, c.permissions));
            }
            env.insert("XDG_RUNTIME_DIR", c.runtime);
        } else {
            const QString runtime = dir.filePath(c.runtime);
            ASSERT_TRUE(QDir().mkpath(runtime));
            ASSERT_TRUE(QFile::setPermissions(runtime, c.permissions));
            if (c.folderAtSocket) {
                ASSERT_TRUE(QDir().mkpath(korvelinSocket(runtime)));
            }
            env.insert("XDG_RUNTIME_DIR", runtime);
        }
        Running first(KORVELIN_BINARY, kVirtual, env, firstFolder);
        ASSERT_TRUE(first.waitForLine(kConnected)) << first.output().toStdString();
        const Finished later = runToEnd(KORVELIN_BINARY, kVirtual, env, laterFolder);
        EXPECT_EQ(later.status, 0) << later.err.toStdString();
        EXPECT_EQ(later.out, kKorvelinLater);
        EXPECT_TRUE(first.waitForLine(kKorvelinForward)) << first.output().toStdString();
    }
}

// Only a confirmation counts as a window that took the start. A peer that closes without one, as
// a window of an older version does, is asked once more and then left alone: the start ends
// with status 1 without a window (nor a report log) of its own, and the peer keeps its socket. An
// older korvelinctl that ends while asked is gone the second time: the start runs.
TEST(SingleInstanceTest, KorvelinNeverTakesAnUnconfirmedCloseForAWindowThatCameForward) {
    struct Case {
        const char* name;
        bool goesAfterFirst;
        int status;
        int requests;
    };
    const Case cases[] = {
        {"a window of an older version", false, 1, 2},
        {"an older korvelinctl ending", true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcessEnvironment env = environmentIn(dir);
        env.insert("LC_ALL", "en_US.UTF-8");
        const QString socket = korvelinSocket(dir.path());
        const QString log = dir.filePath("reports.log");
        SilentPeer peer(socket, c.goesAfterFirst);
        const Finished start = runToEnd(
            KORVELIN_BINARY, {"--virtual-keyboard", "--quit-after-connect", "--report-log", log}, env);
        EXPECT_EQ(start.status, c.status) << start.err.toStdString();
        EXPECT_EQ(peer.requests(), c.requests);
        EXPECT_FALSE(start.out.contains(kKorvelinLater)) << start.out.toStdString();
        if (c.status == 0) {
            EXPECT_TRUE(start.out.contains(kConnected)) << start.out.toStdString();
        } else {
            EXPECT_EQ(start.err.toStdString(),
                      "korvelin: Korvelin could not start: the Korvelin already running did not "
                      "confirm it was reached (an older version?). Close it and start Korvelin "
                      "again\n");
            EXPECT_FALSE(QFile::exists(log));
            EXPECT_TRUE(QFile::exists(socket));
        }
    }
}

}  // namespace
