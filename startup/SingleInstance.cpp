/*
 * Decides at start-up whether this process is the first instance at the socket path and, when it
 * is not, talks to the one that is. claim and deliver take an exclusive flock on a lock file
 * beside the socket, then connect. A confirming peer means another instance runs. Nobody
 * listening, or a listener that never answers, makes this process listen itself, with
 * InstanceServer or with BusyServer after serveBusy, before the lock is dropped, so a start
 * waiting on the lock finds the new socket. A busy holder's connection is watched outside the lock
 * until it closes, and then claim asks again.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "BusyServer.h"
#include "InstanceProtocol.h"
#include "PrivateFolder.h"

namespace {

constexpr auto kLockSuffix = ".lock";
// How long a start waits for another one that is deciding; past it the other is taken to be
// stuck and the lock is taken over.
constexpr int kDecisionWaitMs = SingleInstance::kAnswerTimeoutMs + 2000;
constexpr unsigned long kRetryPauseMs = 20;
// Hex digits of the hash that names a replacement socket.
constexpr qsizetype kShortNameDigits = 16;
constexpr mode_t kLockMode = 0600;

// True when `path` can carry the socket: short enough, and nothing but a socket stands there.
bool usableSocketPath(const QString& path) {
    if (path.isEmpty() || QFile::encodeName(path).size() > private_folder::maxSocketPathLength())
        return false;
    struct stat info {};
    // A missing file (ENOENT) is usable, and so is an existing socket, which will be replaced; any
    // other lstat error or file type is not.
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 ? errno == ENOENT
                                                                    : S_ISSOCK(info.st_mode);
}

// The lock under which starts decide one at a time; released when it goes out of scope.
class DecisionLock {
public:
    // Tries a non-blocking exclusive flock every 20 ms until waitMs passes. If the file cannot be
    // opened or flock fails for another reason, the object holds no lock and the caller decides
    // anyway. Past the deadline the file is unlinked and a new one is created: the stuck holder's
    // lock stays on the old inode, so the new file can be locked.
    DecisionLock(const QString& path, int waitMs) : name_(QFile::encodeName(path)) {
        const QDeadlineTimer deadline(waitMs);
        open();
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return;  // decide without it
            if (deadline.hasExpired()) {
                // The holder is stuck: a fresh lock file takes over from it.
                ::unlink(name_.constData());
                ::close(fd_);
                open();
                if (fd_ >= 0) ::flock(fd_, LOCK_EX | LOCK_NB);
                return;
            }
            QThread::msleep(kRetryPauseMs);
        }
    }
    // Closing the descriptor releases the flock.
    ~DecisionLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DecisionLock(const DecisionLock&) = delete;
    DecisionLock& operator=(const DecisionLock&) = delete;

    // Notes this process as the winner, for people and tests that look; nothing reads it back.
    void noteWinner() const {
        // Truncating first leaves the file holding only the process id and a newline, such as
        // "4242\n".
        if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return;
        const std::string line = std::to_string(::getpid()) + '\n';
        [[maybe_unused]] const ssize_t written = ::pwrite(fd_, line.data(), line.size(), 0);
    }

private:
    void open() {
        // Never through a link, never blocking on a strange file, and only a plain file counts.
        fd_ =
            ::open(name_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kLockMode);
        struct stat info {};
        // Anything but a regular file is closed and treated as no lock.
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    QByteArray name_;
    int fd_ = -1;
};

}  // namespace

// For name "app" and user id 1000 this gives "<folder>/app-1000"; it is empty when no private
// folder exists.
QString SingleInstance::runtimePath(const QString& name) {
    const QString folder = private_folder::runtimeFolder();
    return folder.isEmpty() ? QString()
                            : QDir(folder).filePath(name + '-' + QString::number(::getuid()));
}

QString SingleInstance::absolutePath(const QString& name) {
    // Absolute names pass unchanged; relative ones resolve in the runtime folder, or to empty when
    // there is none.
    if (QDir::isAbsolutePath(name)) return name;
    const QString folder = private_folder::runtimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

SingleInstance::SingleInstance(const QString& socketPath, QString program, QObject* parent)
    : QObject(parent), program_(std::move(program)) {
    // A requested path that is too long or blocked by a non-socket is replaced by a hashed name in
    // ownFolder(). When that fails too, path_ stays empty and claim and deliver skip the check.
    if (usableSocketPath(socketPath)) {
        path_ = socketPath;
    } else if (const QString own = private_folder::ownFolder();
               !own.isEmpty() && !socketPath.isEmpty()) {
        const QByteArray hash =
            QCryptographicHash::hash(QFile::encodeName(socketPath), QCryptographicHash::Sha256);
        const QString shortPath =
            QDir(own).filePath(QString::fromLatin1(hash.toHex().left(kShortNameDigits)));
        if (usableSocketPath(shortPath)) path_ = shortPath;
    }
    connect(&server_, &InstanceServer::requestReceived, this, [this](const QByteArray& request) {
        // The server strips the newline, so it is added back before comparing with the request
        // constant; other request lines are confirmed but ignored here.
        if (request + '\n' == instanceprotocol::kActivateRequest) emit activationRequested();
    });
    connect(&server_, &InstanceServer::messageReceived, this, &SingleInstance::messageReceived);
}

SingleInstance::~SingleInstance() = default;

// Only recorded here: listen() uses it when this process becomes first.
void SingleInstance::serveBusy(const QByteArray& reason, const QByteArray& messageAnswer) {
    servesBusy_ = true;
    busyReason_ = reason;
    busyAnswer_ = messageAnswer;
}

SingleInstance::Claim SingleInstance::claim(bool askFirst, int answerTimeoutMs, const HolderWait& held) {
    if (path_.isEmpty()) {
        std::cerr << program_.toStdString()
                  << ": no private folder for the one-instance socket; running without the "
                     "one-instance check\n";
        return Claim::First;
    }
    // askFirst sends the activate request, which an instance of this class answers by emitting
    // activationRequested; otherwise a probe only asks whether an instance runs.
    const QByteArray request = askFirst ? instanceprotocol::kActivateRequest
                                        : instanceprotocol::kProbeRequest;
    // One deadline covers all waits on busy holders, across every round.
    const QDeadlineTimer heldDeadline(held.waitMs);
    bool toldWaiting = false;
    // A peer that closes unconfirmed may be a holder that was just ending: it is asked again once.
    int unconfirmed = 0;
    for (;;) {
        // Declared outside the lock's scope so a busy holder's connection is still there after the
        // lock is released.
        UniqueFd holder;
        {
            const DecisionLock decision(path_ + QLatin1String(kLockSuffix), kDecisionWaitMs);
            switch (ask(request, answerTimeoutMs, holder)) {
            // A confirmation means another instance runs: either it was activated, or the probe
            // found it.
            case Answer::answered: return askFirst ? Claim::Forwarded : Claim::Busy;
            case Answer::unconfirmed:
                // continue restarts the outer loop and releases the lock; a second unconfirmed
                // reply ends the claim.
                if (++unconfirmed > 1) return Claim::Unconfirmed;
                continue;
            // The busy holder's connection is now in holder; the lock is released at the end of
            // this scope.
            case Answer::busy: break;
            case Answer::noAnswer:
                std::cerr << program_.toStdString() << ": the instance at "
                          << QDir::toNativeSeparators(path_).toStdString()
                          << " does not answer; this start takes its place\n";
                [[fallthrough]];
            case Answer::nobody:
                // Listening while still under the lock lets the next start find this socket
                // instead of deciding alongside this one.
                listen();
                decision.noteWinner();
                return Claim::First;
            }
        }
        // The holder works: wait, outside the lock, until it lets the connection go.
        if (heldDeadline.hasExpired()) return Claim::Held;
        // The callback runs once, before the first wait.
        if (!toldWaiting && held.waiting) held.waiting();
        toldWaiting = true;
        for (;;) {
            pollfd watch{holder.get(), POLLIN, 0};
            // Bytes from the holder are read and dropped. The loop ends when the holder closes,
            // fails or times out, and the outer loop then asks again.
            const int ready = ::poll(&watch, 1, static_cast<int>(heldDeadline.remainingTime()));
            if (ready < 0 && errno == EINTR) continue;
            char ignored[64];
            if (ready > 0 && ::recv(holder.get(), ignored, sizeof ignored, MSG_DONTWAIT) > 0) continue;
            break;
        }
    }
}

void SingleInstance::listen() {
    QString error;
    // A listen failure is only reported; the process still counts as first.
    if (servesBusy_) {
        busy_ = std::make_unique<BusyServer>(busyReason_, busyAnswer_);
        if (busy_->listen(path_, error)) return;
    } else if (server_.listen(path_, error)) {
        return;
    }
    std::cerr << program_.toStdString()
              << ": later starts cannot reach this one: " << error.toStdString() << '\n';
}

int SingleInstance::connectToInstance(const QDeadlineTimer& deadline, Answer& answer) const {
    const QByteArray name = QFile::encodeName(path_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // path_ was checked against maxSocketPathLength, so it fits sun_path with its ending zero.
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    answer = Answer::nobody;
    if (fd < 0) return -1;
    // A full queue of waiting connections (EAGAIN) is an instance that runs but has not
    // answered yet; anything else that refuses the connection means nobody listens.
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR) continue;
        // On a non-blocking Unix connect, EAGAIN means the listen queue is full; it is retried
        // every 20 ms until the deadline and then reported as noAnswer. Any other error means
        // nobody listens.
        if (errno != EAGAIN || deadline.hasExpired()) {
            if (errno == EAGAIN) answer = Answer::noAnswer;
            ::close(fd);
            return -1;
        }
        QThread::msleep(kRetryPauseMs);
    }
    // answered here means only that the connect succeeded; ask and deliver read the actual reply.
    answer = Answer::answered;
    return fd;
}

namespace {

// Sends all of `bytes` before `deadline`; false when the peer left or time ran out.
bool sendAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        pollfd watch{fd, POLLOUT, 0};
        const int ready =
            ::poll(&watch, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::send(fd, bytes.constData() + sent,
                                 static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        // A send of 0 bytes, or one failing with EAGAIN or EINTR, loops back to poll.
        if (n > 0) sent += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
    return true;
}

// Reads the answer "<bytes>\n<bytes>" until the peer closes; nullopt when it is malformed, too
// long or not whole by `deadline`.
std::optional<QByteArray> receiveAnswer(int fd, qsizetype limit, const QDeadlineTimer& deadline) {
    QByteArray received;
    char buffer[4096];
    for (;;) {
        pollfd watch{fd, POLLIN, 0};
        const int ready =
            ::poll(&watch, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        received.append(buffer, n);
        // The 32 bytes above limit leave room for the size line.
        if (received.size() > limit + 32) return std::nullopt;
    }
    const qsizetype end = received.indexOf('\n');
    bool ok = false;
    const qsizetype size = end > 0 ? received.left(end).toLongLong(&ok) : -1;
    // For "5\nhello", end is 1 and size is 5, and 7 − 1 − 1 = 5 bytes follow, so "hello" is
    // returned. An empty size line (end 0), a size over limit or a count mismatch gives nullopt.
    if (!ok || size < 0 || size > limit || received.size() - end - 1 != size) return std::nullopt;
    return received.mid(end + 1);
}

}  // namespace

SingleInstance::Delivery SingleInstance::deliver(const QByteArray& message, QByteArray& answer,
                                                 int answerTimeoutMs) {
    if (path_.isEmpty()) {
        std::cerr << program_.toStdString()
                  << ": no private folder for the one-instance socket; running without the "
                     "one-instance check\n";
        return Delivery::nobody;
    }
    // This deadline covers sending and receiving; the connect below has its own kAnswerTimeoutMs
    // deadline.
    const QDeadlineTimer deadline(answerTimeoutMs);
    int fd = -1;
    {
        const DecisionLock decision(path_ + QLatin1String(kLockSuffix), kDecisionWaitMs);
        Answer found = Answer::nobody;
        fd = connectToInstance(QDeadlineTimer(kAnswerTimeoutMs), found);
        // An instance that holds the socket but never accepts keeps it; this start neither listens
        // nor delivers.
        if (found == Answer::noAnswer) return Delivery::unanswered;
        if (fd < 0) {
            // Nobody listens, so this process becomes the instance and the message is not sent.
            listen();
            decision.noteWinner();
            return Delivery::nobody;
        }
        // Once the message is in, the instance has it: the lock is not needed for the answer.
        const QByteArray framed = QByteArray(InstanceServer::kMessageWord) + ' ' +
                                  QByteArray::number(message.size()) + '\n' + message;
        if (!sendAll(fd, framed, deadline)) {
            ::close(fd);
            return Delivery::unanswered;
        }
    }
    const std::optional<QByteArray> received = receiveAnswer(fd, kMaxAnswerBytes, deadline);
    ::close(fd);
    // The connection is closed either way; a malformed, oversized or late answer counts as
    // unanswered.
    if (!received) return Delivery::unanswered;
    answer = *received;
    return Delivery::answered;
}

SingleInstance::Answer SingleInstance::ask(const QByteArray& request, int answerTimeoutMs,
                                           UniqueFd& held) const {
    const QDeadlineTimer deadline(answerTimeoutMs);
    Answer found = Answer::nobody;
    UniqueFd connection(connectToInstance(deadline, found));
    const int fd = connection.get();
    // Without a connection, the connect result (nobody or noAnswer) is the answer.
    if (fd < 0) return found;
    if (!sendAll(fd, request, deadline)) {
        // A send that ran out of time means no answer; one that failed earlier means the peer
        // closed.
        return deadline.hasExpired() ? Answer::noAnswer : Answer::unconfirmed;
    }
    QByteArray reply;
    // Reads until a newline arrives or kMaxReplyBytes bytes have been gathered. A poll timeout
    // gives noAnswer, and a close before then gives unconfirmed.
    while (!reply.contains('\n') && reply.size() < instanceprotocol::kMaxReplyBytes) {
        pollfd watch{fd, POLLIN, 0};
        const int ready =
            ::poll(&watch, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return Answer::noAnswer;
        char buffer[instanceprotocol::kMaxReplyBytes];
        const ssize_t n = ready < 0 ? -1 : ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return Answer::unconfirmed;  // closed (or failed) without a reply
        reply.append(buffer, n);
    }
    if (reply.startsWith(instanceprotocol::kConfirmedReply)) return Answer::answered;
    // A busy reply moves the connection out to held, so the caller can wait for that holder to let
    // it go.
    if (reply.startsWith(QByteArray(instanceprotocol::kBusyWord) + ':')) {
        held = std::move(connection);
        return Answer::busy;
    }
    // Any other reply, including a truncated one, is unconfirmed.
    return Answer::unconfirmed;
}
