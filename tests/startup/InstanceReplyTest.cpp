// What a start makes of the replies on the one-instance socket, in this process: only a
// confirmation counts as a window that took the start; a peer that closes without one is asked
// once more and then left alone (never replaced); a busy holder is waited for, as long as the
// wait allows, and a start that finds it gone becomes the instance. The busy holder's own
// answers: to a request line and to a message.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "BusyServer.h"
#include "ListeningSocket.h"
#include "SingleInstance.h"

namespace {

constexpr int kWaitMs = 60000;
constexpr char kReason[] = "a test is changing the store";

// The application object the instance's own server needs.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "instance_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// Something at the socket that reads each request line and writes `reply` (maybe nothing)
// before closing the connection; with `connections` above 0 it goes away after that many.
class ScriptedPeer {
public:
    ScriptedPeer(const QString& path, QByteArray reply, int connections)
        : reply_(std::move(reply)), connections_(connections) {
        QString error;
        EXPECT_TRUE(socket_.listen(path, error)) << error.toStdString();
        EXPECT_EQ(::pipe2(stop_, O_CLOEXEC), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedPeer() {
        [[maybe_unused]] const ssize_t written = ::write(stop_[1], "x", 1);
        thread_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::vector<std::string> requests() {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        for (int served = 0; connections_ == 0 || served < connections_; ++served) {
            pollfd watch[2] = {{stop_[0], POLLIN, 0}, {socket_.fd(), POLLIN, 0}};
            if (::poll(watch, 2, kWaitMs) <= 0 || watch[0].revents != 0) return;
            const int fd = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string line;
            char c = 0;
            while (::recv(fd, &c, 1, 0) == 1 && c != '\n') line += c;
            {
                const std::lock_guard lock(mutex_);
                requests_.push_back(line);
            }
            if (!reply_.isEmpty()) ::send(fd, reply_.constData(), reply_.size(), MSG_NOSIGNAL);
            // Gone before the last peer hears the close, as a program that ends.
            if (served + 1 == connections_) socket_.close();
            ::close(fd);
        }
        socket_.close();
    }

    QByteArray reply_;
    int connections_;
    ListeningSocket socket_;
    int stop_[2] = {-1, -1};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// The bytes a peer gets back for `bytes` sent on a connection of its own, until the far end
// closes or a line is whole (`lineOnly`).
QByteArray exchange(const QString& path, const QByteArray& bytes, bool lineOnly) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    QByteArray received;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size()) {
        char buffer[4096];
        pollfd watch{fd, POLLIN, 0};
        while (!(lineOnly && received.contains('\n')) && ::poll(&watch, 1, kWaitMs) == 1) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received.append(buffer, n);
        }
    }
    ::close(fd);
    return received;
}

bool isSocket(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

class InstanceReplyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString socketPath() const { return dir_.filePath("instance"); }

    QTemporaryDir dir_;
};

TEST_F(InstanceReplyTest, OnlyAConfirmationCountsAsAWindowThatTookTheStart) {
    struct Case {
        const char* name;
        QByteArray reply;
        int connections;  // the peer goes away after that many; 0: it stays
        SingleInstance::Claim claim;
        std::size_t requests;
    };
    const Case cases[] = {
        {"confirms", "ok\n", 0, SingleInstance::Claim::Forwarded, 1},
        // A holder of an older version, ending: the start asks again, finds nobody and runs.
        {"closes without a reply, then goes", "", 1, SingleInstance::Claim::First, 1},
        // A window of an older version: it is not replaced, and this start does not run.
        {"always closes without a reply", "", 0, SingleInstance::Claim::Unconfirmed, 2},
        {"replies something else", "hello\n", 0, SingleInstance::Claim::Unconfirmed, 2},
        {"replies half a confirmation", "o", 0, SingleInstance::Claim::Unconfirmed, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("instance");
        ScriptedPeer peer(path, c.reply, c.connections);
        SingleInstance start(path, "korvelin");
        EXPECT_EQ(start.claim(true), c.claim);
        const std::vector<std::string> requests = peer.requests();
        EXPECT_EQ(requests.size(), c.requests);
        for (const std::string& request : requests) EXPECT_EQ(request, "activate");
        EXPECT_TRUE(isSocket(path));  // the peer's, or this start's own when it runs
    }
}

TEST_F(InstanceReplyTest, ABusyHolderAnswersEveryRequestLineAndEveryMessage) {
    auto holder = std::make_unique<BusyServer>(kReason, "the answer");
    QString error;
    ASSERT_TRUE(holder->listen(socketPath(), error)) << error.toStdString();
    EXPECT_EQ(exchange(socketPath(), "probe\n", true), QByteArray("busy: ") + kReason + '\n');
    EXPECT_EQ(exchange(socketPath(), "activate\n", true), QByteArray("busy: ") + kReason + '\n');

    SingleInstance other(socketPath(), "korvelinctl");
    QByteArray answer;
    EXPECT_EQ(other.deliver("a command", answer, kWaitMs), SingleInstance::Delivery::answered);
    EXPECT_EQ(answer, "the answer");
    // Malformed or oversized messages are closed unanswered; the holder goes on answering.
    EXPECT_TRUE(exchange(socketPath(), "message 99999999\n", false).isEmpty());
    EXPECT_TRUE(exchange(socketPath(), "message 2\nabc", false).isEmpty());
    EXPECT_EQ(exchange(socketPath(), "probe\n", true), QByteArray("busy: ") + kReason + '\n');

    // Peers that connect and say nothing never lock later starts out.
    std::vector<int> idle;
    for (int peer = 0; peer < InstanceServer::kMaxConnections + 8; ++peer) {
        idle.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(socketPath());
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        ASSERT_EQ(::connect(idle.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
                  0);
    }
    EXPECT_EQ(exchange(socketPath(), "activate\n", true), QByteArray("busy: ") + kReason + '\n');
    for (const int fd : idle) ::close(fd);

    // Once it ends, its socket is gone.
    holder.reset();
    EXPECT_FALSE(QFile::exists(socketPath()));
}

TEST_F(InstanceReplyTest, AStartWaitsForABusyHolderAsLongAsTheWaitAllows) {
    auto holder = std::make_unique<BusyServer>(kReason, QByteArray());
    QString error;
    ASSERT_TRUE(holder->listen(socketPath(), error)) << error.toStdString();

    // No time to wait: the holder keeps its socket and this start does not run.
    {
        int told = 0;
        SingleInstance start(socketPath(), "korvelin");
        EXPECT_EQ(start.claim(true, SingleInstance::kAnswerTimeoutMs, {0, [&] { ++told; }}),
                  SingleInstance::Claim::Held);
        EXPECT_EQ(told, 0);
        EXPECT_EQ(exchange(socketPath(), "probe\n", true), QByteArray("busy: ") + kReason + '\n');
    }
    // The holder ends while the start waits: the start becomes the instance, told once.
    int told = 0;
    SingleInstance start(socketPath(), "korvelin");
    EXPECT_EQ(start.claim(true, SingleInstance::kAnswerTimeoutMs,
                          {kWaitMs,
                           [&] {
                               ++told;
                               holder.reset();
                           }}),
              SingleInstance::Claim::First);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(isSocket(socketPath()));
}

}  // namespace
