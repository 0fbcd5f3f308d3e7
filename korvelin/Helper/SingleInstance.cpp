/*
 * Decides which process is the single running instance. claim takes a QLockFile beside the socket
 * path and, on success, listens on a local socket there. Otherwise askFirstInstance connects to
 * that socket, sends a request line and waits for the first instance to close the connection. The
 * first instance answers each readable connection by reading it, disconnecting and emitting
 * activationRequested. socketPath builds the per-user name, which an environment variable may
 * override.
 */
#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <iostream>

#include <unistd.h>

namespace {

constexpr auto kBaseName = "korvelin";
constexpr auto kVirtualPart = "-virtual";
constexpr auto kLockSuffix = ".lock";
// What a later start sends; the first one answers by closing the connection.
constexpr char kActivateRequest[] = "activate\n";
constexpr int kConnectAttemptMs = 100;
constexpr unsigned long kRetryPauseMs = 50;

QString absoluteSocketPath(const QString& name) {
    return QDir::isAbsolutePath(name) ? name : QDir(QDir::tempPath()).filePath(name);
}

}  // namespace

QString SingleInstance::socketPath(bool virtualKeyboard) {
    if (const QString fromEnvironment = qEnvironmentVariable(kNameVariable);
        !fromEnvironment.isEmpty()) {
        return absoluteSocketPath(fromEnvironment);
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    const QString name = QLatin1String(kBaseName) +
                         (virtualKeyboard ? QLatin1String(kVirtualPart) : QLatin1String()) + '-' +
                         QString::number(::getuid());
    return QDir(folder).filePath(name);
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), lock_(path_ + QLatin1String(kLockSuffix)) {
    // Held for the life of the process: never stale by age, only when its holder has died.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = server_.nextPendingConnection()) {
            // Each connection deletes itself once it disconnects, whichever side closed it.
            connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            // The request is answered by closing the connection.
            connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
                connection->readAll();
                connection->disconnectFromServer();
                emit activationRequested();
            });
        }
    });
}

SingleInstance::Claim SingleInstance::claim(int answerTimeoutMs) {
    // A zero timeout tries the lock once without waiting.
    if (lock_.tryLock(0)) {
        // A socket left by an instance that died would make listening fail.
        QLocalServer::removeServer(path_);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(path_)) {
            // The process is still First because it holds the lock; only activation requests from
            // later starts are lost.
            std::cerr << "korvelin: later starts cannot reach this one: "
                      << server_.errorString().toStdString() << '\n';
        }
        return Claim::First;
    }
    // LockFailedError means another process holds the lock; any other error means the lock could
    // not be made at all.
    if (lock_.error() != QLockFile::LockFailedError) {
        std::cerr << "korvelin: cannot make the lock "
                  << QDir::toNativeSeparators(path_ + QLatin1String(kLockSuffix)).toStdString()
                  << "; running without the one-instance check\n";
        return Claim::First;
    }
    return askFirstInstance(answerTimeoutMs) ? Claim::Forwarded : Claim::NoAnswer;
}

bool SingleInstance::askFirstInstance(int answerTimeoutMs) {
    // One deadline covers every attempt, so retries stop once answerTimeoutMs has passed since the
    // first attempt.
    const QDeadlineTimer deadline(answerTimeoutMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(path_);
        // Each try waits at most 100 ms to connect, then pauses 50 ms before the next, because the
        // first instance may not be listening yet.
        if (socket.waitForConnected(kConnectAttemptMs)) {
            socket.write(kActivateRequest, sizeof kActivateRequest - 1);
            if (socket.waitForBytesWritten(kConnectAttemptMs) &&
                (socket.state() == QLocalSocket::UnconnectedState ||
                 socket.waitForDisconnected(deadline.remainingTime()))) {
                return true;
            }
        }
        QThread::msleep(kRetryPauseMs);
    } while (!deadline.hasExpired());
    return false;
}
