#pragma once

namespace fimbrel {

// Environment setting naming the packing tool's local datagram socket.
inline constexpr const char* kProgressSocketVariable = "FIMBREL_PROGRESS_SOCKET";

// Receiver of UpgradeProgressMessage values (progress percentages and the silent-mode
// values 10, 100, 200, 520). Posting never blocks and never fails visibly.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void post(int value) = 0;
};

// Sends each value as one datagram holding its decimal digits in ASCII to the AF_UNIX
// SOCK_DGRAM socket named by FIMBREL_PROGRESS_SOCKET, looked up anew for every post.
// Nothing happens when the setting is unset or nobody listens.
class SocketProgressSink final : public ProgressSink {
public:
    void post(int value) override;
};

class NullProgressSink final : public ProgressSink {
public:
    void post(int) override {}
};

}  // namespace fimbrel
