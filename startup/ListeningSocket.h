#pragma once
// The listening end of a local socket bound to a path, and the peer check every server of the
// one-instance socket makes. POSIX; Qt Core for the path.
#include <QString>

#include <sys/types.h>

// Listens at a path; on destruction closes and removes the socket file, unless another process
// has put its own there since.
class ListeningSocket {
public:
    ListeningSocket() = default;
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    // Listens at `path`, replacing a socket left there (nothing else is removed); the socket is
    // made mode 600 and non-blocking. False, with `error` saying why, when it cannot.
    bool listen(const QString& path, QString& error);
    // Closes the socket and removes its file now (a no-op when not listening).
    void close();
    int fd() const { return fd_; }

private:
    QString path_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// True when the peer at `fd` runs as this process's user.
bool peerIsSameUser(int fd);
