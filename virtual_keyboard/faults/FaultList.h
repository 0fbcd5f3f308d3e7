#pragma once

// Faults a virtual keyboard is told to show, as written on the command line:
//     ff-once            the next command is answered with 0xFF (the boot loader: its 82)
//     ff-always          every command is answered with 0xFF (the boot loader: every 82)
//     fail-set=K         the K-th report sent to the keyboard fails (K from 1)
//     silent-after=CMD   once command CMD (hex, e.g. 85 or 0x85) is taken, nothing is read back
//     refuse-block=N     the boot loader refuses data block N (counted from 0)
//     bad-checksum       the boot loader reports a checksum one above the true one
//     unplug-after=K     the keyboard is unplugged once it has taken its K-th report
//     term-after=K       SIGTERM is sent to the program once the keyboard has taken its K-th report
//     kill-after=K       SIGKILL is sent to the program once the keyboard has taken its K-th report
// Several faults are separated by commas. Which faults a keyboard can show depends on it:
// the configuration keyboard has no data blocks and no checksum; the signals are sent by the
// configuration keyboard only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vkb {

enum class FaultKind {
    RejectOnce,
    RejectAlways,
    FailSet,
    SilentAfter,
    RefuseBlock,
    BadChecksum,
    UnplugAfter,
    TermAfter,
    KillAfter
};

struct Fault {
    FaultKind kind = FaultKind::RejectOnce;
    int value = 0;  // FailSet, UnplugAfter, TermAfter, KillAfter: K; SilentAfter: the command byte;
                    // RefuseBlock: N
    bool operator==(const Fault&) const = default;
};

// The keyboard the faults are meant for.
enum class FaultTarget { ConfigKeyboard, BootKeyboard };

// Largest count or block number taken; more is no meaningful run.
inline constexpr int kMaxFaultNumber = 1'000'000;

// Parses one option value. On a bad item returns nothing and sets `error` to one line that
// names the item and the reason, e.g. "fault \"fail-set=0\": K counts from 1".
std::optional<std::vector<Fault>> parseFaultList(std::string_view text, FaultTarget target,
                                                 std::string& error);

// Parses every option value in order and joins the faults; the first bad value ends it.
std::optional<std::vector<Fault>> parseFaultLists(const std::vector<std::string>& texts,
                                                  FaultTarget target, std::string& error);

}  // namespace vkb
