/*
 * Emulates an upgradable keyboard on the device side, both in normal mode and as its boot loader,
 * so upgrade code can run without hardware. Each FeatureDevice from createDevice forwards opens,
 * sends and gets to the keyboard under a vendor/product pair, and all of them share one
 * mutex-guarded State. receive checks the counted faults and then hands the report to the handler
 * for the current mode. A handler may set a pending reply, which reply returns until it is
 * replaced. Sending 82 in normal mode takes the keyboard off the bus until the injected Timing
 * reaches the restart delay; the next locked call then finds it under the boot identifiers.
 */
#include "VirtualUpgradeKeyboard.h"

#include "IspProtocol.h"
#include "Timing.h"

#include <algorithm>

namespace vkb {

using namespace fimbrel;

namespace {

// One byte more than a payload; reply returns this count for every successful get.
constexpr int kReportBytes = static_cast<int>(kPayloadSize) + 1;  // count of a full report
constexpr std::uint8_t kBootAccepted = 0x00;
constexpr std::uint8_t kChecksumFaultOffset = 1;
constexpr std::uint8_t kEchoSeed = 0x3B;  // fills bytes 12-63 of the reply to 85

// A command is accepted only if it starts with the ISP header and carries, at the guard offset,
// the guard computed for its own command byte.
bool headerAndGuardValid(const Payload& p) {
    if (!std::equal(kIspHeader.begin(), kIspHeader.end(), p.begin())) return false;
    const auto guard = GuardFor(p[kIspCommandOffset]);
    return std::equal(guard.begin(), guard.end(), p.begin() + kIspGuardOffset);
}

// Zero-filled reply that repeats the header and the command, so every answer names the command it
// belongs to.
Payload replyFor(std::uint8_t command) {
    Payload reply{};
    std::copy(kIspHeader.begin(), kIspHeader.end(), reply.begin());
    reply[kIspCommandOffset] = command;
    return reply;
}

// Adapter handed to callers: it owns no protocol state and forwards each call, with the
// identifiers it was given, to the shared keyboard.
class VirtualDevice final : public FeatureDevice {
public:
    explicit VirtualDevice(VirtualUpgradeKeyboard& keyboard) : keyboard_(keyboard) {}
    void setIdentifiers(std::uint16_t vid, std::uint16_t pid) override {
        vid_ = vid;
        pid_ = pid;
    }
    bool open() override {
        // Presence is checked only on the first open; after that the device stays open even if the
        // keyboard leaves, and transfers fail in receive or reply instead.
        if (!open_) open_ = keyboard_.present(vid_, pid_);
        // The release number is read again on every successful open, so a setReleaseNumber call
        // shows up after a reopen.
        if (open_) release_ = keyboard_.releaseFor(vid_, pid_);
        return open_;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool sendFeature(const Payload& payload) override {
        return open_ && keyboard_.receive(vid_, pid_, payload);
    }
    int getFeature(Payload& payload) override {
        // A closed device reports a failed get as -1, the same value reply uses for absent or
        // silent keyboards.
        return open_ ? keyboard_.reply(vid_, pid_, payload) : -1;
    }
    std::uint16_t releaseNumber() const override { return open_ ? release_ : 0; }

private:
    VirtualUpgradeKeyboard& keyboard_;
    std::uint16_t vid_ = 0;
    std::uint16_t pid_ = 0;
    std::uint16_t release_ = 0;
    bool open_ = false;
};

}  // namespace

struct VirtualUpgradeKeyboard::State {
    BootKeyboardConfig config;
    BootMode mode = BootMode::Normal;
    std::uint64_t reappearAtMs = 0;
    // Flash starts erased: kFirmwareImageSize bytes of 0xFF, so bytes no block writes stay 0xFF.
    std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(kFirmwareImageSize, 0xFF);
    std::vector<std::pair<BootMode, int>> log;
    std::optional<Payload> pendingReply;
    // -1 means nothing has been accepted yet.
    int lastCommand = -1;  // last accepted command, for the no-reply fault
    std::uint32_t checksum = 0;
    std::size_t writeAddress = 0;
    int blocksExpected = 0;
    int blocksReceived = 0;
    Payload lastChecksumReply{};
    // receive increments this only after the presence check, so reports sent while restarting or
    // unplugged do not move the counted faults.
    int sends = 0;  // reports taken while present, for the counted faults
    bool refusedBoot = false;
    bool silent = false;
    // Empty until a command 86 arrives; each later 86 overwrites it.
    std::optional<std::uint32_t> verdict;
    bool verdictEchoed = false;
};

// Several faults of the same kind overwrite one another, so the last one in the list wins.
BootFaults BootFaultsFor(const std::vector<Fault>& faults) {
    BootFaults boot;
    for (const Fault& fault : faults) {
        switch (fault.kind) {
        case FaultKind::RejectOnce: boot.refuseBootOnce = true; break;
        case FaultKind::RejectAlways: boot.refuseBoot = true; break;
        case FaultKind::FailSet: boot.failSendNumber = fault.value; break;
        case FaultKind::SilentAfter: boot.silentAfter = fault.value; break;
        case FaultKind::RefuseBlock:
            // A refused block is a data-block fault point in boot-loader mode, with the fault's
            // value as the block index.
            boot.failSend = FaultPoint{BootMode::BootLoader, kDataBlock, fault.value};
            break;
        case FaultKind::BadChecksum: boot.badChecksum = true; break;
        case FaultKind::UnplugAfter: boot.unplugAfterSends = fault.value; break;
        case FaultKind::TermAfter:
        case FaultKind::KillAfter: break;  // the configuration keyboard's only
        }
    }
    return boot;
}

BootKeyboardConfig ConfigFor(const DeviceEntry& entry) {
    BootKeyboardConfig config;
    config.vid = entry.vid;
    config.pid = entry.pid;
    config.bootVid = entry.bootVid;
    config.bootPid = entry.bootPid;
    config.codeSecurity = entry.codeSecurity;
    // The boot loader reports the same code-security value as the normal firmware.
    config.bootCodeSecurity = entry.codeSecurity;
    return config;
}

VirtualUpgradeKeyboard::VirtualUpgradeKeyboard(BootKeyboardConfig config, Timing& timing)
    : timing_(timing), state_(std::make_unique<State>()) {
    state_->config = config;
    // startInBootLoader lets a test begin with the keyboard already enumerated under its boot
    // identifiers.
    state_->mode = config.startInBootLoader ? BootMode::BootLoader : BootMode::Normal;
}

VirtualUpgradeKeyboard::~VirtualUpgradeKeyboard() = default;

std::unique_ptr<FeatureDevice> VirtualUpgradeKeyboard::createDevice() {
    return std::make_unique<VirtualDevice>(*this);
}

void VirtualUpgradeKeyboard::setReleaseNumber(std::uint16_t release) {
    std::lock_guard lock(mutex_);
    state_->config.releaseNumber = release;
}

void VirtualUpgradeKeyboard::setFaults(const BootFaults& faults) {
    std::lock_guard lock(mutex_);
    state_->config.faults = faults;
}

void VirtualUpgradeKeyboard::unplug() {
    std::lock_guard lock(mutex_);
    state_->mode = BootMode::Unplugged;
}

// Const but changes State through the pointer; callers must hold mutex_. Only Restarting changes
// here: with a delay of 300 ms set at 1000 ms, the keyboard becomes the boot loader on the first
// call at or after 1300 ms. With neverReappear it stays Restarting.
void VirtualUpgradeKeyboard::updateLocked() const {
    State& s = *state_;
    if (s.mode == BootMode::Restarting && !s.config.faults.neverReappear &&
        timing_.nowMs() >= s.reappearAtMs) {
        s.mode = BootMode::BootLoader;
        // Drops any reply left from normal mode, so the boot loader's first get does not return
        // it.
        s.pendingReply.reset();
    }
}

bool VirtualUpgradeKeyboard::presentLocked(std::uint16_t vid, std::uint16_t pid) const {
    updateLocked();
    const State& s = *state_;
    if (s.mode == BootMode::Normal) return vid == s.config.vid && pid == s.config.pid;
    if (s.mode == BootMode::BootLoader) return vid == s.config.bootVid && pid == s.config.bootPid;
    // Restarting and Unplugged answer to no identifiers, so opens, sends and gets fail in those
    // modes.
    return false;
}

bool VirtualUpgradeKeyboard::present(std::uint16_t vid, std::uint16_t pid) const {
    std::lock_guard lock(mutex_);
    return presentLocked(vid, pid);
}

std::uint16_t VirtualUpgradeKeyboard::releaseFor(std::uint16_t vid, std::uint16_t pid) const {
    std::lock_guard lock(mutex_);
    return presentLocked(vid, pid) ? state_->config.releaseNumber : 0;
}

// A fault matches only in its own mode and for its own command. For data blocks the block index
// must match too; for other commands the index is ignored.
bool VirtualUpgradeKeyboard::faultHere(const std::optional<FaultPoint>& point, int command,
                                       int block) const {
    return point && point->mode == state_->mode && point->command == command &&
           (command != kDataBlock || point->blockIndex == block);
}

bool VirtualUpgradeKeyboard::receive(std::uint16_t vid, std::uint16_t pid, const Payload& payload) {
    std::lock_guard lock(mutex_);
    if (!presentLocked(vid, pid)) return false;
    State& s = *state_;
    const BootFaults& faults = s.config.faults;
    ++s.sends;
    bool taken = false;
    // failSendNumber counts from 1 and sends is already incremented, so 0 never matches. With 3,
    // the third report is refused without reaching a handler and is not logged.
    if (s.sends != faults.failSendNumber) {
        taken = takeReport(payload);
    } else if (s.mode == BootMode::BootLoader) {
        s.blocksExpected = 0;  // a refused block abandons the write
    }
    // The report is taken; the keyboard is gone before the next transfer.
    if (s.sends == faults.unplugAfterSends) s.mode = BootMode::Unplugged;
    return taken;
}

bool VirtualUpgradeKeyboard::takeReport(const Payload& payload) {
    State& s = *state_;
    const std::size_t logged = s.log.size();
    // Only Normal and BootLoader get here, because presentLocked refused the other modes in
    // receive.
    const bool taken = s.mode == BootMode::Normal ? receiveNormal(payload) : receiveBoot(payload);
    // Silence starts only when this report added a log entry whose command equals silentAfter.
    // Reports that are accepted but not logged, and refused ones, never set it.
    if (taken && s.log.size() > logged && s.config.faults.silentAfter == s.log.back().second)
        s.silent = true;
    return taken;
}

bool VirtualUpgradeKeyboard::receiveNormal(const Payload& p) {
    State& s = *state_;
    const std::uint8_t command = p[kIspCommandOffset];
    // Commands pass through failSend with block 0; because the mode is compared, a boot-loader
    // fault point never matches here.
    if (!headerAndGuardValid(p) || faultHere(s.config.faults.failSend, command, 0)) return false;
    switch (command) {
    // Hello is accepted without a new reply, so a get returns whatever reply is still pending.
    case kCmdHello: break;
    case kCmdQuerySecurity: {
        Payload reply = replyFor(command);
        // Code security is sent high byte first, for example 0x1234 as 12 34.
        reply[kIspParamOffset] = static_cast<std::uint8_t>(s.config.codeSecurity >> 8);
        reply[kIspParamOffset + 1] = static_cast<std::uint8_t>(s.config.codeSecurity & 0xFF);
        s.pendingReply = reply;
        break;
    }
    case kCmdEnterBoot:
        // Logged before the mode change so the entry records Normal. The early return leaves
        // lastCommand as it was.
        s.log.emplace_back(s.mode, command);
        s.mode = BootMode::Restarting;
        s.reappearAtMs = timing_.nowMs() +
                         static_cast<std::uint64_t>(std::max(0, s.config.restartDelayMs));
        s.pendingReply.reset();
        return true;
    default: return false;
    }
    s.log.emplace_back(s.mode, command);
    s.lastCommand = command;
    return true;
}

bool VirtualUpgradeKeyboard::receiveBoot(const Payload& p) {
    State& s = *state_;
    // While a write is open, every report is raw block data: header and guard are not checked, and
    // the write ends only after blocksExpected reports.
    if (s.blocksExpected > 0) {
        const int index = s.blocksReceived;
        if (faultHere(s.config.faults.failSend, kDataBlock, index)) {
            s.blocksExpected = 0;  // a refused block abandons the write
            return false;
        }
        // The checksum sums all payload bytes as sent, before TransformBlock.
        for (std::uint8_t b : p) s.checksum += b;
        Payload block = p;
        TransformBlock(block);
        // Block n lands at writeAddress + n * kBlockSize; bytes past the end of flash are dropped
        // rather than written.
        const std::size_t at = s.writeAddress + static_cast<std::size_t>(index) * kBlockSize;
        for (std::size_t i = 0; i < kBlockSize && at + i < s.flash.size(); ++i)
            s.flash[at + i] = block[i];
        ++s.blocksReceived;
        --s.blocksExpected;
        s.log.emplace_back(s.mode, kDataBlock);
        s.lastCommand = kDataBlock;
        return true;
    }
    const std::uint8_t command = p[kIspCommandOffset];
    if (!headerAndGuardValid(p) || faultHere(s.config.faults.failSend, command, 0)) return false;
    Payload reply = replyFor(command);
    switch (command) {
    case kCmdHello: break;
    case kCmdQuerySecurity:
        reply[kIspParamOffset] = static_cast<std::uint8_t>(s.config.bootCodeSecurity >> 8);
        reply[kIspParamOffset + 1] = static_cast<std::uint8_t>(s.config.bootCodeSecurity & 0xFF);
        s.pendingReply = reply;
        break;
    case kCmdEnterBoot: {
        const bool refuse = s.config.faults.refuseBoot ||
                            (s.config.faults.refuseBootOnce && !s.refusedBoot);
        s.refusedBoot = s.refusedBoot || refuse;
        // refusedBoot latches on the first refusal, so with refuseBootOnce only the first 82 gets
        // kBootRefusal and later ones get kBootAccepted.
        reply[kIspParamOffset] = refuse ? kBootRefusal : kBootAccepted;
        s.pendingReply = reply;
        break;
    }
    case kCmdWriteStart:
        // Address and block count are little-endian: parameters 00 10 04 00 give address 0x1000
        // and 4 blocks. No reply is set, and the checksum restarts from 0.
        s.writeAddress = static_cast<std::size_t>(p[kIspParamOffset] | p[kIspParamOffset + 1] << 8);
        s.blocksExpected = p[kIspParamOffset + 2] | p[kIspParamOffset + 3] << 8;
        s.blocksReceived = 0;
        s.checksum = 0;
        break;
    case kCmdChecksum: {
        // Only the low byte of the running sum is reported. The bad-checksum fault adds 1 in 8-bit
        // arithmetic, so 0xFF becomes 0x00.
        const auto low = static_cast<std::uint8_t>(s.checksum & 0xFF);
        reply[kIspParamOffset] =
            static_cast<std::uint8_t>(s.config.faults.badChecksum ? low + kChecksumFaultOffset : low);
        // Bytes from the echo offset to the end get a fixed pattern. The reply is kept in
        // lastChecksumReply so a later 86 can be compared with it.
        for (std::size_t i = kIspVerdictEchoOffset; i < kPayloadSize; ++i)
            reply[i] = static_cast<std::uint8_t>(kEchoSeed + i);
        s.lastChecksumReply = reply;
        s.pendingReply = reply;
        break;
    }
    case kCmdVerdict: {
        std::uint32_t verdict = 0;
        // The verdict is four little-endian parameter bytes: 01 00 00 00 gives 1.
        for (std::size_t i = 0; i < 4; ++i)
            verdict |= static_cast<std::uint32_t>(p[kIspParamOffset + i]) << (8 * i);
        s.verdict = verdict;
        // Compares only the tail from the echo offset, against the most recent checksum reply.
        s.verdictEchoed = std::equal(p.begin() + kIspVerdictEchoOffset, p.end(),
                                     s.lastChecksumReply.begin() + kIspVerdictEchoOffset);
        break;
    }
    default: return false;
    }
    s.log.emplace_back(s.mode, command);
    s.lastCommand = command;
    return true;
}

int VirtualUpgradeKeyboard::reply(std::uint16_t vid, std::uint16_t pid, Payload& payload) {
    std::lock_guard lock(mutex_);
    // noReply is checked against the last accepted command with block 0, so a data-block fault
    // point matches only block index 0.
    if (!presentLocked(vid, pid) || state_->silent ||
        faultHere(state_->config.faults.noReply, state_->lastCommand, 0))
        return -1;
    // The pending reply is not consumed: repeated gets return the same bytes, and all zeros when
    // nothing is pending.
    payload = state_->pendingReply.value_or(Payload{});
    return kReportBytes;
}

BootMode VirtualUpgradeKeyboard::mode() const {
    std::lock_guard lock(mutex_);
    // Runs the restart clock too, so polling mode() alone shows the change from Restarting to
    // BootLoader.
    updateLocked();
    return state_->mode;
}

std::vector<std::uint8_t> VirtualUpgradeKeyboard::flash() const {
    std::lock_guard lock(mutex_);
    // Each getter copies under the lock, so callers get a consistent snapshot while another thread
    // keeps sending.
    return state_->flash;
}

std::vector<std::pair<BootMode, int>> VirtualUpgradeKeyboard::commandLog() const {
    std::lock_guard lock(mutex_);
    return state_->log;
}

std::optional<std::uint32_t> VirtualUpgradeKeyboard::verdict() const {
    std::lock_guard lock(mutex_);
    return state_->verdict;
}

bool VirtualUpgradeKeyboard::verdictEchoed() const {
    std::lock_guard lock(mutex_);
    return state_->verdictEchoed;
}

std::uint32_t VirtualUpgradeKeyboard::checksum() const {
    std::lock_guard lock(mutex_);
    return state_->checksum;
}

int VirtualUpgradeKeyboard::blocksReceived() const {
    std::lock_guard lock(mutex_);
    return state_->blocksReceived;
}

}  // namespace vkb
