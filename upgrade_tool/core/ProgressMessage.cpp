/*
 * Implements the socket progress sink. Each post reads the socket path from the environment, opens
 * a new unbound datagram socket, sends the value as text, and closes the socket again. No state is
 * kept between posts.
 */
#include "ProgressMessage.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fimbrel {
namespace {

// Owns one socket descriptor and closes it on every return path of post. Copying is deleted so the
// descriptor is never closed twice, and a failed socket() leaves fd() negative.
class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

void SocketProgressSink::post(int value) {
    const char* path = std::getenv(kProgressSocketVariable);
    if (!path || !*path) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit in sun_path together with its terminating null. A longer path drops the
    // message rather than sending it to a truncated name.
    if (std::strlen(path) >= sizeof address.sun_path) return;
    std::strcpy(address.sun_path, path);
    Socket socket;
    if (socket.fd() < 0) return;
    // 98 is sent as the two bytes "98", with no terminator or newline.
    const std::string text = std::to_string(value);
    // Posted, never waited for: a full or missing receiver drops the message.
    ::sendto(socket.fd(), text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

}  // namespace fimbrel
