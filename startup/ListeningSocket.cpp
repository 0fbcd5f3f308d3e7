/*
 * Binds a non-blocking Unix stream socket to a path for its owner only. On close it removes the
 * file only while that file is still the one it bound, judged by device and inode. peerIsSameUser
 * compares a connected peer's user with this process's effective user.
 */
#include "ListeningSocket.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr mode_t kSocketMode = 0600;

}  // namespace

ListeningSocket::~ListeningSocket() { close(); }

bool ListeningSocket::listen(const QString& path, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must keep room for its ending zero; address was zeroed, so the memcpy below leaves
    // it terminated.
    if (name.isEmpty() || name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        error = QStringLiteral("the socket path is empty or too long");
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    struct stat info {};
    // lstat does not follow links, so a link at the path is refused as not a socket.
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
    // An earlier socket is closed only after the new one listens, so a failure leaves it in place.
    close();
    path_ = path;
    fd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}

void ListeningSocket::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    // A later start that took over has put its own socket at the path: that one stays.
    struct stat info {};
    const QByteArray name = QFile::encodeName(path_);
    if (::lstat(name.constData(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_) {
        ::unlink(name.constData());
    }
}

bool peerIsSameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the credentials the peer had when it connected; a failed call or a short
    // result counts as a foreign peer.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}
