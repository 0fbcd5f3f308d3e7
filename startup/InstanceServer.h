#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <list>
#include <memory>

#include "ListeningSocket.h"

class QSocketNotifier;

// The listening end of a one-instance socket. Each connection may send one request line; the
// server confirms it (instanceprotocol::kConfirmedReply) and closes the connection. A connection may
// instead send one message, "message <bytes>\n" followed by that many bytes (at most kMaxMessageBytes);
// its answer,
// "<bytes>\n" followed by that many bytes, is written when the owner gives it (answer()),
// and then the connection is closed. A malformed or oversized message closes the connection
// unanswered. Only peers of this process's own user are served: others are closed at once.
// It stays reachable whatever its peers do: connections idle for kIdleTimeoutMs are closed
// (not those whose message waits for its answer), at most kMaxConnections are open at a time
// (a new one closes the oldest, those waiting for an answer last), and a failed accept (no
// descriptor left, say) only pauses accepting for kAcceptPauseMs. Main thread only.
class InstanceServer : public QObject {
    Q_OBJECT

public:
    static constexpr int kIdleTimeoutMs = 2000;
    static constexpr int kMaxConnections = 32;
    static constexpr int kAcceptPauseMs = 100;
    // Longest request line, newline included; a longer one closes the connection unanswered.
    static constexpr int kMaxRequestBytes = 64;
    // Largest message, its header not counted.
    static constexpr int kMaxMessageBytes = 64 * 1024;
    // The header that starts a message: this word, a space, the message's size in decimal.
    static constexpr char kMessageWord[] = "message";

    // The size a message header line (without its newline) announces, or -1 when the line is
    // not one or announces more than `limit`.
    static qsizetype announcedSize(const QByteArray& line, qsizetype limit);

    explicit InstanceServer(QObject* parent = nullptr);
    // Removes the socket file, unless another instance has put its own there since.
    ~InstanceServer() override;
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Listens at `path`, replacing a socket left there (nothing else is removed); the socket is
    // made mode 600. False, with `error` saying why, when it cannot.
    bool listen(const QString& path, QString& error);
    bool isListening() const { return socket_.fd() >= 0; }
    int connectionCount() const { return static_cast<int>(connections_.size()); }

    // Writes `answer` to the peer whose message was `id`, then closes its connection. Nothing
    // happens when that peer has gone.
    void answer(quint64 id, const QByteArray& answer);

signals:
    // A request line arrived (without its newline); its confirmation is on its way.
    void requestReceived(const QByteArray& request);
    // A whole message arrived; its connection waits for answer(id, ...).
    void messageReceived(quint64 id, const QByteArray& message);

private:
    struct Connection;
    using Connections = std::list<std::unique_ptr<Connection>>;

    void acceptPending();
    void addConnection(int fd);
    void readFrom(Connection* connection);
    enum class Taken {
        wantMore,  // the request or message is not whole yet
        handled,   // confirming its request line, or waiting for its message's answer
        refused,   // malformed or too long: to be closed unanswered
    };
    // Takes the bytes received so far.
    Taken takeReceived(Connection* connection);
    // Writes `bytes` to the peer, then closes its connection.
    void reply(Connection* connection, const QByteArray& bytes);
    void writeTo(Connection* connection);
    Connections::iterator find(Connection* connection);
    void closeConnection(Connections::iterator it);
    void closeIdle();

    ListeningSocket socket_;
    QSocketNotifier* acceptNotifier_ = nullptr;
    Connections connections_;
    quint64 nextMessageId_ = 1;
    QTimer idleTimer_;
};
