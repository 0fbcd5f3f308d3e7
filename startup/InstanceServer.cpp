/*
 * Serves the listening end of the one-instance socket on the Qt event loop, using non-blocking
 * descriptors and socket notifiers. acceptPending takes new peers into a list in arrival order.
 * Each peer's read notifier runs readFrom, which passes bytes to takeReceived until a request line
 * or a whole framed message is in. A request is confirmed at once; a message is handed out by
 * signal, and its connection waits, unread, until answer() is called with its id. reply and
 * writeTo then drain the bytes and close the connection, while a timer sweep closes peers that
 * stay idle too long.
 */
#include "InstanceServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

#include "InstanceProtocol.h"

namespace {

// Connections taken per wake-up, so that requests already read are answered between batches.
constexpr int kAcceptBatch = 64;
// How often idle connections are looked for; a connection may live this much past its limit.
constexpr int kIdleSweepMs = 200;
// Bytes read from a peer per call.
constexpr std::size_t kReadChunk = 4096;

}  // namespace

// Accepts only the word, one space and 1 to 10 decimal digits, so toLongLong cannot overflow and
// signs or spaces are refused. With limit 65536, "message 65536" gives 65536, while "message
// 65537", "message " and "message +5" each give -1.
qsizetype InstanceServer::announcedSize(const QByteArray& line, qsizetype limit) {
    const QByteArray word = QByteArray(kMessageWord) + ' ';
    if (!line.startsWith(word)) return -1;
    const QByteArray digits = line.mid(word.size());
    if (digits.isEmpty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    const qsizetype size = digits.toLongLong();
    return size <= limit ? size : -1;
}

// One accepted peer, owned by connections_. Notifier callbacks hold a raw pointer to it and look
// it up with find() before use, so a callback that comes after closing does nothing.
struct InstanceServer::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;  // deleted later: it may be the one calling
    QSocketNotifier* writeNotifier = nullptr;
    // Set when the connection is made and renewed when its reply starts; closeIdle compares
    // against it.
    QDeadlineTimer idleDeadline;
    QByteArray received;
    qsizetype messageSize = -1;  // once its header is read
    // Ids start at 1, so 0 marks a connection that awaits no answer; closeIdle and the connection
    // cap both test this.
    quint64 messageId = 0;       // while its answer is awaited
    QByteArray outgoing;         // the answer's bytes not written yet
};

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
    idleTimer_.setInterval(kIdleSweepMs);
    connect(&idleTimer_, &QTimer::timeout, this, &InstanceServer::closeIdle);
}

// Every connection is closed here. The socket_ member, destroyed after this body, then closes the
// listening socket and removes its file.
InstanceServer::~InstanceServer() {
    while (!connections_.empty()) closeConnection(connections_.begin());
}

bool InstanceServer::listen(const QString& path, QString& error) {
    if (!socket_.listen(path, error)) return false;
    acceptNotifier_ = new QSocketNotifier(socket_.fd(), QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, &InstanceServer::acceptPending);
    return true;
}

void InstanceServer::acceptPending() {
    // A bounded batch: under a flood of peers the loop returns to the event loop after 64, and the
    // still-readable listening socket wakes it again.
    for (int taken = 0; taken < kAcceptBatch; ++taken) {
        const int fd = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            addConnection(fd);
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // These errors concern one pending peer only, so the next one is tried; each still counts
        // toward the batch.
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
        // Out of descriptors or memory: free what idle peers hold and try again shortly. The
        // server itself stays open.
        if (!connections_.empty()) closeConnection(connections_.begin());
        // The listening socket stays readable while a peer waits that cannot be accepted, so the
        // notifier is switched off for the pause rather than firing again at once.
        acceptNotifier_->setEnabled(false);
        QTimer::singleShot(kAcceptPauseMs, this, [this] { acceptNotifier_->setEnabled(true); });
        return;
    }
}

void InstanceServer::addConnection(int fd) {
    // The credential check comes before the cap, so a foreign peer never displaces a served one.
    if (!peerIsSameUser(fd)) {
        ::close(fd);
        return;
    }
    // At 32 open connections the first one not waiting for an answer is closed; since new ones are
    // appended, that is the oldest such. Only when all 32 wait is the very oldest closed.
    if (static_cast<int>(connections_.size()) >= kMaxConnections) {
        const auto idle = std::find_if(connections_.begin(), connections_.end(),
                                       [](const auto& c) { return c->messageId == 0; });
        closeConnection(idle != connections_.end() ? idle : connections_.begin());
    }
    auto connection = std::make_unique<Connection>();
    Connection* raw = connection.get();
    raw->fd = fd;
    raw->idleDeadline = QDeadlineTimer(kIdleTimeoutMs);
    raw->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // The lambda keeps only the raw pointer; readFrom checks that it is still listed.
    connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
    connections_.push_back(std::move(connection));
    if (!idleTimer_.isActive()) idleTimer_.start();
    readFrom(raw);  // a request sent with the connection is answered at once
}

// Linear search by address. end() means the connection was already closed, which guards callbacks
// from notifiers that are only deleted later.
InstanceServer::Connections::iterator InstanceServer::find(Connection* connection) {
    return std::find_if(connections_.begin(), connections_.end(),
                        [connection](const auto& c) { return c.get() == connection; });
}

void InstanceServer::readFrom(Connection* connection) {
    const auto it = find(connection);
    if (it == connections_.end()) return;
    char buffer[kReadChunk];
    for (;;) {
        // Never more than the request line or the announced message may hold.
        const qsizetype limit = connection->messageSize < 0
                                    ? kMaxRequestBytes
                                    : connection->messageSize + 1;  // one more shows excess
        // Each recv asks for no more than still fits. For a 10-byte message with nothing received
        // yet, room is min(11, 4096) = 11; if all 11 arrive, received holds 11 > 10 and
        // takeReceived refuses.
        const auto room = static_cast<std::size_t>(
            std::min<qsizetype>(limit - connection->received.size(), sizeof buffer));
        // A buffer with no room left counts as got 0 and ends in closing the connection.
        const ssize_t got = room == 0 ? 0 : ::recv(connection->fd, buffer, room, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) break;  // the peer left, the connection failed, or it sent too much
        connection->received.append(buffer, got);
        // wantMore reads again until recv would block. handled returns without touching the
        // connection, which reply may already have closed and freed. refused falls through to the
        // close below.
        switch (takeReceived(connection)) {
        case Taken::wantMore: continue;
        case Taken::handled: return;
        case Taken::refused: break;
        }
        break;
    }
    closeConnection(it);
}

InstanceServer::Taken InstanceServer::takeReceived(Connection* connection) {
    if (connection->messageSize < 0) {
        const qsizetype end = connection->received.indexOf('\n');
        if (end < 0) {
            // Up to 63 bytes without a newline wait for more; 64 without one are refused.
            return connection->received.size() < kMaxRequestBytes ? Taken::wantMore : Taken::refused;
        }
        const QByteArray line = connection->received.left(end);
        if (!line.startsWith(kMessageWord)) {
            // Reading stops before the reply, and the reply closes the connection when it can be
            // written at once. line is a copy, so the signal still carries valid bytes after that.
            connection->notifier->setEnabled(false);
            reply(connection, instanceprotocol::kConfirmedReply);
            emit requestReceived(line);
            return Taken::handled;
        }
        connection->messageSize = announcedSize(line, kMaxMessageBytes);
        if (connection->messageSize < 0) return Taken::refused;
        // For "message 3\nabc" this gives messageSize 3 and leaves "abc" to count against it.
        connection->received.remove(0, end + 1);
    }
    // Bytes past the announced size are refused, not kept for a second message: each connection
    // carries one message.
    if (connection->received.size() > connection->messageSize) return Taken::refused;
    if (connection->received.size() < connection->messageSize) return Taken::wantMore;
    // Whole: the peer waits for the answer, however long the owner takes.
    connection->messageId = nextMessageId_++;
    connection->notifier->setEnabled(false);
    const QByteArray message = std::exchange(connection->received, {});
    emit messageReceived(connection->messageId, message);
    return Taken::handled;
}

// Resetting messageId makes a second answer for the same id do nothing, and lets the idle sweep
// close the peer if writing stalls. An answer "ok" is framed as "2\nok".
void InstanceServer::answer(quint64 id, const QByteArray& answer) {
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [id](const auto& c) { return c->messageId == id; });
    if (it == connections_.end()) return;
    Connection* connection = it->get();
    connection->messageId = 0;
    reply(connection, QByteArray::number(answer.size()) + '\n' + answer);
}

void InstanceServer::reply(Connection* connection, const QByteArray& bytes) {
    // The deadline is renewed so the write gets a full kIdleTimeoutMs. After the direct attempt
    // below, the write notifier resumes writeTo whenever the socket can take more.
    connection->outgoing = bytes;
    connection->idleDeadline = QDeadlineTimer(kIdleTimeoutMs);
    connection->writeNotifier = new QSocketNotifier(connection->fd, QSocketNotifier::Write, this);
    connect(connection->writeNotifier, &QSocketNotifier::activated, this,
            [this, connection] { writeTo(connection); });
    writeTo(connection);
}

void InstanceServer::writeTo(Connection* connection) {
    const auto it = find(connection);
    if (it == connections_.end()) return;
    while (!connection->outgoing.isEmpty()) {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE signal to
        // the process.
        const ssize_t sent = ::send(connection->fd, connection->outgoing.constData(),
                                    static_cast<std::size_t>(connection->outgoing.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // on the next wake-up
        // The loop ends with everything sent or with a failed send; both lead to closing the
        // connection.
        if (sent <= 0) break;
        connection->outgoing.remove(0, sent);
    }
    closeConnection(it);
}

// Notifiers are disabled and deleted later because one of them may be the caller. Erasing the list
// entry destroys the Connection, so no pointer to it may be used afterwards. The sweep timer runs
// only while connections exist.
void InstanceServer::closeConnection(Connections::iterator it) {
    Connection& connection = **it;
    connection.notifier->setEnabled(false);
    connection.notifier->deleteLater();
    if (connection.writeNotifier != nullptr) {
        connection.writeNotifier->setEnabled(false);
        connection.writeNotifier->deleteLater();
    }
    ::close(connection.fd);
    connections_.erase(it);
    if (connections_.empty()) idleTimer_.stop();
}

void InstanceServer::closeIdle() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        // next is taken first because closeConnection erases it. Connections awaiting an answer
        // are never swept.
        const auto next = std::next(it);
        if ((*it)->messageId == 0 && (*it)->idleDeadline.hasExpired()) closeConnection(it);
        it = next;
    }
}
