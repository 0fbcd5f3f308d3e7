#pragma once

#include <QByteArray>
#include <QString>

#include <thread>

#include "ListeningSocket.h"
#include "UniqueFd.h"

// The one-instance socket served from a thread of its own, for a program that holds it while it
// works and has no event loop to serve it from (korvelinctl without a window). Every request
// line gets the busy reply (instanceprotocol::kBusyWord, ": ", the reason), and its connection
// stays open until the server ends or kBusyHoldMs has passed, so that a start waiting on it
// wakes when the holder ends. Every whole message gets `messageAnswer`, framed as
// InstanceServer frames answers, and its connection is closed. Peers of another user are closed
// at once; connections that send nothing whole within InstanceServer::kIdleTimeoutMs are closed;
// at most InstanceServer::kMaxConnections are open (a new one closes the oldest).
class BusyServer {
public:
    BusyServer(const QByteArray& reason, const QByteArray& messageAnswer);
    // Stops the thread, closes the socket and removes its file, and only then lets the peers it
    // holds go, so that they find the socket free when they try again.
    ~BusyServer();
    BusyServer(const BusyServer&) = delete;
    BusyServer& operator=(const BusyServer&) = delete;

    // Listens at `path` (as ListeningSocket::listen) and starts serving. False, with `error`
    // saying why, when it cannot; call once.
    bool listen(const QString& path, QString& error);

private:
    struct Connection;
    void serve();
    // Takes the next step on a connection that is ready; false when it is to be closed.
    bool advance(Connection& connection) const;

    QByteArray lineReply_;
    QByteArray framedAnswer_;
    ListeningSocket socket_;
    UniqueFd wakeRead_;  // readable (a byte written to wakeWrite_) ends serve()
    UniqueFd wakeWrite_;
    std::thread thread_;
};
