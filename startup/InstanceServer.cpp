#include "InstanceServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connections taken per wake-up, so that requests already read are answered between batches.
constexpr int kAcceptBatch = 64;
// How often idle connections are looked for; a connection may live this much past its limit.
constexpr int kIdleSweepMs = 200;
constexpr mode_t kSocketMode = 0600;

}  // namespace

struct InstanceServer::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;  // deleted later: it may be the one calling
    QDeadlineTimer idleDeadline;
    QByteArray received;
};

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
    idleTimer_.setInterval(kIdleSweepMs);
    connect(&idleTimer_, &QTimer::timeout, this, &InstanceServer::closeIdle);
}

InstanceServer::~InstanceServer() {
    while (!connections_.empty()) closeConnection(connections_.begin());
    if (listenFd_ < 0) return;
    ::close(listenFd_);
    // A later start that took over has put its own socket at the path: that one stays.
    struct stat info {};
    const QByteArray name = QFile::encodeName(path_);
    if (::lstat(name.constData(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) {
        ::unlink(name.constData());
    }
}

bool InstanceServer::listen(const QString& path, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        error = QStringLiteral("the socket path is empty or too long");
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            error = QStringLiteral("something other than a socket is in the way");
            return false;
        }
        ::unlink(name.constData());  // left by an instance that died or did not answer
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), kSocketMode) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::lstat(name.constData(), &info) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    path_ = path;
    listenFd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    acceptNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, &InstanceServer::acceptPending);
    return true;
}

void InstanceServer::acceptPending() {
    for (int taken = 0; taken < kAcceptBatch; ++taken) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            addConnection(fd);
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
        // Out of descriptors or memory: free what idle peers hold and try again shortly. The
        // server itself stays open.
        if (!connections_.empty()) closeConnection(connections_.begin());
        acceptNotifier_->setEnabled(false);
        QTimer::singleShot(kAcceptPauseMs, this, [this] { acceptNotifier_->setEnabled(true); });
        return;
    }
}

void InstanceServer::addConnection(int fd) {
    if (static_cast<int>(connections_.size()) >= kMaxConnections) closeConnection(connections_.begin());
    auto connection = std::make_unique<Connection>();
    Connection* raw = connection.get();
    raw->fd = fd;
    raw->idleDeadline = QDeadlineTimer(kIdleTimeoutMs);
    raw->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(raw->notifier, &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
    connections_.push_back(std::move(connection));
    if (!idleTimer_.isActive()) idleTimer_.start();
    readFrom(raw);  // a request sent with the connection is answered at once
}

void InstanceServer::readFrom(Connection* connection) {
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [connection](const auto& c) { return c.get() == connection; });
    if (it == connections_.end()) return;
    char buffer[kMaxRequestBytes];
    for (;;) {
        const auto room = static_cast<std::size_t>(kMaxRequestBytes - connection->received.size());
        const ssize_t got = ::recv(connection->fd, buffer, room, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) break;  // the peer left, or the connection failed
        connection->received.append(buffer, got);
        if (const qsizetype end = connection->received.indexOf('\n'); end >= 0) {
            const QByteArray request = connection->received.left(end);
            closeConnection(it);
            emit requestReceived(request);
            return;
        }
        if (connection->received.size() >= kMaxRequestBytes) break;
    }
    closeConnection(it);
}

void InstanceServer::closeConnection(Connections::iterator it) {
    Connection& connection = **it;
    connection.notifier->setEnabled(false);
    connection.notifier->deleteLater();
    ::close(connection.fd);
    connections_.erase(it);
    if (connections_.empty()) idleTimer_.stop();
}

void InstanceServer::closeIdle() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        const auto next = std::next(it);
        if ((*it)->idleDeadline.hasExpired()) closeConnection(it);
        it = next;
    }
}
