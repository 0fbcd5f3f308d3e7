#pragma once
// What starts and the running instance say to each other over the one-instance socket, apart
// from messages (InstanceServer::kMessageWord). A start sends one request line; a window that
// runs confirms it with kConfirmedReply and closes the connection. A program that holds the
// socket while it works but serves no window (korvelinctl) answers every request line with
// kBusyWord, ": " and why, and closes the connection when it ends or after kBusyHoldMs,
// whichever comes first. A peer that closes without a reply has confirmed nothing.

namespace instanceprotocol {

// Asks the instance to bring its window forward.
inline constexpr char kActivateRequest[] = "activate\n";
// Asks only whether an instance runs.
inline constexpr char kProbeRequest[] = "probe\n";
// The running window took the request.
inline constexpr char kConfirmedReply[] = "ok\n";
// Starts the reply of a program that holds the socket for a while and takes no requests.
inline constexpr char kBusyWord[] = "busy";
// Longest reply line, newline included.
inline constexpr int kMaxReplyBytes = 256;
// How long a busy holder keeps a connection it replied to open, in milliseconds: a start that
// waits wakes when the holder ends; one of an older version, which takes the closing as its
// answer, never waits as long as its own limit (SingleInstance::kAnswerTimeoutMs).
inline constexpr int kBusyHoldMs = 1000;

}  // namespace instanceprotocol
