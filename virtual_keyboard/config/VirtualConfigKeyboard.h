#pragma once

// A model of the keyboard's configuration interface. It answers every command with a reply
// (byte 3 = 0, or 0xFF when told to refuse), keeps what each complete download delivers, decodes
// it into plain values, and records malformed sequences instead of acting on them. Faults can be
// injected: refused commands, failed sets or gets, unplugging. Thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ConfigDecoders.h"
#include "FaultList.h"
#include "Helper/HIDDevice.h"
#include "Protocol/ReportFormat.h"

namespace vkb {

// What the keyboard keeps from complete downloads.
struct KeyboardMemory {
    std::optional<KeyTable> keyTable[2];  // [0] top layer, [1] Fn layer
    std::optional<protocol::SlotImage> rawKeyTable[2];
    std::optional<std::vector<DecodedMacro>> macros;
    std::vector<std::uint8_t> rawMacroTable;
    std::optional<SystemSettingsValues> systemSettings;
    std::optional<LightModeValues> lightMode;         // last lighting mode received
    std::optional<KeyColours> keyColours;             // last per-key colours received
    std::optional<LightModeValues> appliedLightMode;  // lighting mode at the last apply
    int finishCount = 0;
    int applyCount = 0;
};

// One report the keyboard took, in order.
struct ReceivedReport {
    bool isCommand = false;
    protocol::Report bytes{};
};

class VirtualConfigKeyboard {
public:
    VirtualConfigKeyboard();
    ~VirtualConfigKeyboard();
    VirtualConfigKeyboard(const VirtualConfigKeyboard&) = delete;
    VirtualConfigKeyboard& operator=(const VirtualConfigKeyboard&) = delete;

    // The interfaces of the current plug-in: the configuration interface (64-byte feature
    // reports) and the standard keyboard interface (no feature reports). New handles after
    // every replug; the old ones stay dead.
    HIDDeviceRef configInterface() const;
    HIDDeviceRef keyboardInterface() const;
    std::vector<HIDDeviceRef> interfaces() const;

    // Fault injection.
    void rejectNextCommands(int count = 1);  // reply 0xFF to the next `count` commands
    void setRejectAlways(bool on);
    void failSetNumber(int n);  // the n-th set from now (1 = the next) fails
    void setFailGets(bool on);
    // Once command `code` has been taken, every read-back fails until the next replug.
    void silenceAfterCommand(std::uint8_t code);
    // Once the keyboard has taken its `count`-th set from now, it is unplugged (once) through
    // the unplug handler.
    void unplugAfterSets(int count);
    // Once the keyboard has taken its `count`-th set from now, it sends `signal` to its own
    // process (once): the program is ended, or asked to end, at that point of a download.
    void signalAfterSets(int count, int signal);
    // What unplugging from inside a transfer does; by default unplug(). Whoever reports the
    // keyboard's removal installs its own; an empty handler restores the default. Called on
    // the sending thread with no lock of the keyboard held.
    void setUnplugHandler(std::function<void()> handler);
    // The command-line faults (FaultTarget::ConfigKeyboard).
    void applyFaults(const std::vector<Fault>& faults);
    void unplug();  // every transfer fails until replug
    void replug();  // new interface handles; memory is kept
    bool plugged() const;

    // Observations.
    KeyboardMemory memory() const;
    std::vector<ReceivedReport> received() const;
    std::vector<std::uint8_t> commandCodes() const;  // every command taken, resends included
    std::size_t dataReportCount() const;
    std::size_t setCount() const;
    std::size_t getCount() const;
    std::vector<std::string> problems() const;  // malformed sequences, in order
    void clearObservations();                   // the log, counts and problems; not memory

    struct Core;

private:
    void makeInterfaces(int generation);

    std::shared_ptr<Core> core_;
    mutable std::mutex interfacesMutex_;
    HIDDeviceRef config_;
    HIDDeviceRef keyboard_;
};

}  // namespace vkb
