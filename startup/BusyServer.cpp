/*
 * Serves the one-instance socket from its own thread with a single poll loop, and never acts on a
 * request. serve() watches a wake pipe, the listening socket and each open connection. advance()
 * moves a ready connection from reading to writing its reply and, after a request line, on to
 * holding it open. listen() must start the thread. The destructor then writes a byte to the wake
 * pipe, which ends the loop, and joins the thread.
 */
#include "BusyServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <list>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "InstanceProtocol.h"
#include "InstanceServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 4096;

// Clamped at zero so that a passed deadline makes poll return at once, since a negative timeout
// would wait forever.
int millisecondsUntil(Clock::time_point when) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

// Owns its descriptor and closes it on destruction. With copying deleted it cannot be moved
// either, which std::list allows because it never relocates its elements.
struct BusyServer::Connection {
    enum class State { reading, writing, holding };

    explicit Connection(int descriptor) : fd(descriptor) {}
    ~Connection() { ::close(fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd;
    State state = State::reading;
    // Replaced only when a reply is fully written, so a whole request must arrive within
    // kIdleTimeoutMs of the accept.
    Clock::time_point deadline = Clock::now() +
                                 std::chrono::milliseconds(InstanceServer::kIdleTimeoutMs);
    QByteArray received;
    qsizetype messageSize = -1;  // once its header is read
    QByteArray outgoing;
    bool holdAfterWriting = false;
};

// For reason "working" the line reply is "busy: working\n"; an answer "ok" is framed as "2\nok",
// its byte count and a newline first.
BusyServer::BusyServer(const QByteArray& reason, const QByteArray& messageAnswer)
    : lineReply_(QByteArray(instanceprotocol::kBusyWord) + ": " + reason + '\n'),
      framedAnswer_(QByteArray::number(messageAnswer.size()) + '\n' + messageAnswer) {}

BusyServer::~BusyServer() {
    if (thread_.joinable()) {
        const char stop = 0;
        // Any byte makes the wake pipe readable and ends serve(); the thread is joinable only if
        // listen() started it.
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite_.get(), &stop, 1);
        thread_.join();
    }
}

bool BusyServer::listen(const QString& path, QString& error) {
    int wake[2] = {-1, -1};
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = QStringLiteral("no pipe to stop the server with");
        return false;
    }
    wakeRead_.reset(wake[0]);
    wakeWrite_.reset(wake[1]);
    if (!socket_.listen(path, error)) return false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

bool BusyServer::advance(Connection& c) const {
    if (c.state == Connection::State::writing) {
        const ssize_t sent = ::send(c.fd, c.outgoing.constData(),
                                    static_cast<std::size_t>(c.outgoing.size()), MSG_NOSIGNAL);
        // A full send buffer or an interrupt waits for the next POLLOUT; any other failure closes
        // the connection.
        if (sent < 0) return errno == EAGAIN || errno == EINTR;
        c.outgoing.remove(0, sent);
        if (!c.outgoing.isEmpty()) return true;
        c.state = Connection::State::holding;
        // The hold deadline replaces the idle one. After a request-line reply the connection stays
        // open until it passes or the peer leaves. After the message answer, false closes it at
        // once.
        c.deadline = Clock::now() + std::chrono::milliseconds(instanceprotocol::kBusyHoldMs);
        return c.holdAfterWriting;
    }
    char buffer[kReadChunk];
    const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    if (got == 0) return false;                              // the peer left
    if (c.state == Connection::State::holding) return true;  // what it sends now is not read
    c.received.append(buffer, got);
    if (c.messageSize < 0) {
        const qsizetype end = c.received.indexOf('\n');
        if (end < 0) return c.received.size() < InstanceServer::kMaxRequestBytes;
        const QByteArray line = c.received.left(end);
        // A first line that is not a message header counts as a request line and gets the busy
        // reply, whatever it asks.
        if (!line.startsWith(InstanceServer::kMessageWord)) {
            c.outgoing = lineReply_;
            c.holdAfterWriting = true;
            c.state = Connection::State::writing;
            return true;
        }
        c.messageSize = InstanceServer::announcedSize(line, InstanceServer::kMaxMessageBytes);
        if (c.messageSize < 0) return false;
        c.received.remove(0, end + 1);
    }
    // Bytes beyond the announced size close the connection; exactly that many bring the framed
    // answer.
    if (c.received.size() > c.messageSize) return false;
    if (c.received.size() == c.messageSize) {
        c.outgoing = framedAnswer_;
        c.state = Connection::State::writing;
    }
    return true;
}

void BusyServer::serve() {
    // Owned here: the connections outlive the loop only until the socket is gone (see below).
    std::list<Connection> connections;
    std::vector<pollfd> watched;
    // After a failed accept (no descriptor left, say), accepting pauses this long.
    Clock::time_point acceptPause = Clock::time_point::min();
    for (;;) {
        const bool accepting = Clock::now() >= acceptPause;
        // poll skips a negative descriptor, so during an accept pause the socket is not watched
        // and watched[1] reports nothing.
        watched.assign({{wakeRead_.get(), POLLIN, 0}, {accepting ? socket_.fd() : -1, POLLIN, 0}});
        Clock::time_point next = accepting ? Clock::time_point::max() : acceptPause;
        for (const Connection& c : connections) {
            watched.push_back(
                {c.fd, static_cast<short>(c.state == Connection::State::writing ? POLLOUT : POLLIN), 0});
            next = std::min(next, c.deadline);
        }
        // With no connection and no pause there is no deadline, and poll waits until the pipe or
        // the socket wakes it.
        const int timeout = next == Clock::time_point::max() ? -1 : millisecondsUntil(next);
        if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) break;
        if (watched[0].revents != 0) break;

        // Entries from index 2 follow the list's order, so watch advances on every iteration, even
        // when its connection is erased.
        auto watch = watched.begin() + 2;
        for (auto it = connections.begin(); it != connections.end(); ++watch) {
            Connection& c = *it;
            const bool done = Clock::now() >= c.deadline || (watch->revents != 0 && !advance(c));
            it = done ? connections.erase(it) : std::next(it);
        }

        if ((watched[1].revents & POLLIN) == 0) continue;
        for (;;) {
            const int fd = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    // Out of descriptors or memory: free what the oldest peer holds, try later.
                    if (!connections.empty()) connections.pop_front();
                    acceptPause = Clock::now() +
                                  std::chrono::milliseconds(InstanceServer::kAcceptPauseMs);
                }
                break;
            }
            if (!peerIsSameUser(fd)) {
                ::close(fd);
                continue;
            }
            // The front is the oldest connection, because new ones are appended at the back.
            if (static_cast<int>(connections.size()) >= InstanceServer::kMaxConnections) {
                connections.pop_front();
            }
            connections.emplace_back(fd);
        }
    }
    // Gone from the path before the waiting peers are let go.
    socket_.close();
}
