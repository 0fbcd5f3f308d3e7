#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <iostream>

#include <unistd.h>

namespace {

constexpr auto kLockSuffix = ".lock";
// What a later start sends; the first one answers by closing the connection.
constexpr char kActivateRequest[] = "activate\n";
constexpr int kConnectAttemptMs = 100;
constexpr unsigned long kRetryPauseMs = 50;

}  // namespace

QString SingleInstance::runtimePath(const QString& name) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(name + '-' + QString::number(::getuid()));
}

QString SingleInstance::absolutePath(const QString& name) {
    return QDir::isAbsolutePath(name) ? name : QDir(QDir::tempPath()).filePath(name);
}

SingleInstance::SingleInstance(QString socketPath, QString program, QObject* parent)
    : QObject(parent),
      path_(std::move(socketPath)),
      program_(std::move(program)),
      lock_(path_ + QLatin1String(kLockSuffix)) {
    // Held for the life of the process: never stale by age, only when its holder has died.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = server_.nextPendingConnection()) {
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

SingleInstance::Claim SingleInstance::claim(bool askFirst, int answerTimeoutMs) {
    if (lock_.tryLock(0)) {
        // A socket left by an instance that died would make listening fail.
        QLocalServer::removeServer(path_);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(path_)) {
            std::cerr << program_.toStdString()
                      << ": later starts cannot reach this one: " << server_.errorString().toStdString()
                      << '\n';
        }
        return Claim::First;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
        std::cerr << program_.toStdString() << ": cannot make the lock "
                  << QDir::toNativeSeparators(path_ + QLatin1String(kLockSuffix)).toStdString()
                  << "; running without the one-instance check\n";
        return Claim::First;
    }
    return askFirst && askFirstInstance(answerTimeoutMs) ? Claim::Forwarded : Claim::Busy;
}

bool SingleInstance::askFirstInstance(int answerTimeoutMs) {
    const QDeadlineTimer deadline(answerTimeoutMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(path_);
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
