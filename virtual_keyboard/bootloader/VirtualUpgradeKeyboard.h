#pragma once

#include "FaultList.h"
#include "FeatureDevice.h"
#include "UpgradeSettings.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace fimbrel {
class Timing;
}

namespace vkb {

using fimbrel::Payload;

// Where the keyboard is: enumerated under its normal identifiers, off the bus while it
// restarts, enumerated under its boot identifiers, or unplugged.
enum class BootMode { Normal, Restarting, BootLoader, Unplugged };

// Marks data blocks in FaultPoint and in the command log.
constexpr int kDataBlock = 0x100;

struct FaultPoint {
    BootMode mode = BootMode::BootLoader;
    int command = 0;     // an IspCommand value or kDataBlock
    int blockIndex = 0;  // for kDataBlock: which block, counted from 0
};

struct BootFaults {
    std::optional<FaultPoint> failSend;  // that transfer is refused
    std::optional<FaultPoint> noReply;   // gets fail while that was the last command
    bool refuseBoot = false;             // boot loader answers 82 with FF
    bool neverReappear = false;          // stays off the bus after 82
    bool badChecksum = false;            // reply to 85 carries a wrong checksum byte
    bool refuseBootOnce = false;         // boot loader answers its first 82 with FF
    int failSendNumber = 0;              // the n-th report sent (from 1) is refused; 0: none
    std::optional<int> silentAfter;      // once this command is taken, gets fail for good
    int unplugAfterSends = 0;            // unplugged once the n-th report is taken; 0: never
};

// The command-line faults (FaultTarget::BootKeyboard) as faults of the keyboard.
BootFaults BootFaultsFor(const std::vector<Fault>& faults);

struct BootKeyboardConfig {
    std::uint16_t vid = 0x05AC;
    std::uint16_t pid = 0x0256;
    std::uint16_t bootVid = 0x05AC;
    std::uint16_t bootPid = 0x0257;
    std::uint16_t codeSecurity = 0;      // reported by the keyboard in normal mode
    std::uint16_t bootCodeSecurity = 0;  // reported by the boot loader
    std::uint16_t releaseNumber = 0x0100;
    int restartDelayMs = 300;  // off the bus between 82 and the boot loader
    bool startInBootLoader = false;
    BootFaults faults;
};

// Configuration matching a device table entry (same identifiers and code-security value).
BootKeyboardConfig ConfigFor(const fimbrel::DeviceEntry& entry);

// Device side of the upgrade protocol: the keyboard in normal mode and its boot loader,
// behind the same device interface as the hidapi backend. Commands are checked for their
// header and guard; data blocks are un-transformed into flash memory and summed as sent.
// Time (the restart delay) follows the Timing it is given. Thread-safe.
class VirtualUpgradeKeyboard final : public fimbrel::HidAccess {
public:
    VirtualUpgradeKeyboard(BootKeyboardConfig config, fimbrel::Timing& timing);
    ~VirtualUpgradeKeyboard() override;

    std::unique_ptr<fimbrel::FeatureDevice> createDevice() override;

    void setReleaseNumber(std::uint16_t release);
    void setFaults(const BootFaults& faults);
    void unplug();

    BootMode mode() const;
    // Flash memory of the boot loader: kFirmwareImageSize bytes, image offsets.
    std::vector<std::uint8_t> flash() const;
    // Every accepted command in arrival order, with the mode that received it.
    std::vector<std::pair<BootMode, int>> commandLog() const;
    // Verdict of the last command 86, and whether it repeated the 85 reply's bytes 12-63.
    std::optional<std::uint32_t> verdict() const;
    bool verdictEchoed() const;
    std::uint32_t checksum() const;
    int blocksReceived() const;

    // Device-side entry points used by the devices handed out.
    bool present(std::uint16_t vid, std::uint16_t pid) const;
    std::uint16_t releaseFor(std::uint16_t vid, std::uint16_t pid) const;
    bool receive(std::uint16_t vid, std::uint16_t pid, const Payload& payload);
    int reply(std::uint16_t vid, std::uint16_t pid, Payload& payload);

private:
    struct State;
    void updateLocked() const;
    bool presentLocked(std::uint16_t vid, std::uint16_t pid) const;
    bool faultHere(const std::optional<FaultPoint>& point, int command, int block) const;
    bool takeReport(const Payload& payload);
    bool receiveNormal(const Payload& payload);
    bool receiveBoot(const Payload& payload);

    fimbrel::Timing& timing_;
    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
};

}  // namespace vkb
