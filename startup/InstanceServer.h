#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <list>
#include <memory>

#include <sys/types.h>

class QSocketNotifier;

// The listening end of a one-instance socket. Each connection may send one request line; the
// server answers it by closing the connection. It stays reachable whatever its peers do:
// connections idle for kIdleTimeoutMs are closed, at most kMaxConnections are open at a time
// (a new one closes the oldest), and a failed accept (no descriptor left, say) only pauses
// accepting for kAcceptPauseMs. Main thread only.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    static constexpr int kIdleTimeoutMs = 2000;
    static constexpr int kMaxConnections = 32;
    static constexpr int kAcceptPauseMs = 100;
    // Longest request line, newline included; a longer one closes the connection unanswered.
    static constexpr int kMaxRequestBytes = 64;

    explicit InstanceServer(QObject* parent = nullptr);
    // Removes the socket file, unless another instance has put its own there since.
    ~InstanceServer() override;
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Listens at `path`, replacing a socket left there (nothing else is removed); the socket is
    // made mode 600. False, with `error` saying why, when it cannot.
    bool listen(const QString& path, QString& error);
    bool isListening() const { return listenFd_ >= 0; }
    int connectionCount() const { return static_cast<int>(connections_.size()); }

signals:
    // A request line arrived (without its newline); its connection is already closed.
    void requestReceived(const QByteArray& request);

private:
    struct Connection;
    using Connections = std::list<std::unique_ptr<Connection>>;

    void acceptPending();
    void addConnection(int fd);
    void readFrom(Connection* connection);
    void closeConnection(Connections::iterator it);
    void closeIdle();

    QString path_;
    int listenFd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    QSocketNotifier* acceptNotifier_ = nullptr;
    Connections connections_;
    QTimer idleTimer_;
};
