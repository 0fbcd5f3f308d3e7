/*
 * Simulates a keyboard's configuration interface over HID feature reports. Sets on the
 * configuration handle go through Core::set, which sorts each report into a command, a data report
 * of the pending download, or a stray report. Core::get answers the last command with an accepted
 * or refused status. Complete downloads are decoded into KeyboardMemory, malformed sequences are
 * logged as problems, and every report is recorded. All state sits in one Core behind its mutex,
 * shared by VirtualConfigKeyboard and the VirtualInterface handles it makes, each handle tied to
 * the plug-in generation it was made for, and the set and get paths consult the fault countdowns
 * and flags kept there.
 */
#include "VirtualConfigKeyboard.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>

#include "Helper/DeviceComm.h"
#include "hidshared/ReportDescriptor.h"

#include <unistd.h>

namespace vkb {

using namespace protocol;

namespace {

constexpr std::int64_t kLocationId = 0x14100000;
constexpr const char* kProductName = "Quorvane Z4 (virtual)";

// Vendor-page configuration interface: feature report 4 of 64 bytes, input report 4 of 64.
constexpr std::uint8_t kConfigDescriptor[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x04,
                                              0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40,
                                              0x09, 0x01, 0xB1, 0x02, 0x09, 0x02, 0x81, 0x02, 0xC0};
// Boot keyboard interface: 8-byte input, 1-byte LED output, no feature report.
constexpr std::uint8_t kKeyboardDescriptor[] = {
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};

// Commands that carry data, with the data reports each must announce (0: any from 8 to 50).
struct DataCommand {
    std::uint8_t code;
    std::size_t reports;
    // The prepare command that must be in effect in session.prepared when this command arrives:
    // the macro table needs its own prepare, the others share kCmdPrepare.
    std::uint8_t prepare;
};
constexpr DataCommand kDataCommands[] = {
    {kCmdKeyTableTop, kSlotImageReports, kCmdPrepare},
    {kCmdKeyTableFn, kSlotImageReports, kCmdPrepare},
    {kCmdPerKeyColours, kSlotImageReports, kCmdPrepare},
    {kCmdSystemSettings, 1, kCmdPrepare},
    {kCmdLightMode, 1, kCmdPrepare},
    {kCmdMacroTable, 0, kCmdMacroPrepare},
};
// Smallest macro download: enough whole reports to reach kMacroEventsStart, rounded up, plus one
// more report.
constexpr std::size_t kMinMacroReports = (kMacroEventsStart + kReportSize - 1) / kReportSize + 1;  // 8
// Largest macro download: as many whole reports as fit in kMacroTableCapacity, rounded down.
constexpr std::size_t kMaxMacroReports = kMacroTableCapacity / kReportSize;                        // 50

// Linear search of kDataCommands; returns nullptr for the prepare, finish and apply codes as well
// as for unknown codes.
const DataCommand* findDataCommand(std::uint8_t code) {
    for (const auto& c : kDataCommands)
        if (c.code == code) return &c;
    return nullptr;
}

// Known means a data command or one of the four data-less commands; takeCommand logs any other
// code as unknown.
bool isKnownCommand(std::uint8_t code) {
    return findDataCommand(code) || code == kCmdPrepare || code == kCmdMacroPrepare ||
           code == kCmdFinish || code == kCmdApplyLighting;
}

// A report of the command form: marker, a known code, nothing but the flag and the count.
bool looksLikeCommand(const Report& r) {
    if (r[kCommandMarkerOffset] != kCommandMarker || !isKnownCommand(r[kCommandCodeOffset]))
        return false;
    // Past the reply status only the data count may be non-zero, so a data report that happens to
    // begin with the marker and a known code is still read as data if it carries anything else
    // there.
    for (std::size_t i = kCommandReplyStatusOffset; i < kReportSize; ++i)
        if (i != kCommandDataCountOffset && r[i] != 0) return false;
    return true;
}

// Formats a byte for problem messages: 5 gives "0x05", 255 gives "0xFF".
std::string hexByte(std::uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

std::map<std::string, HIDPropertyValue, std::less<>> propertiesFor(
    std::span<const std::uint8_t> descriptor) {
    // The two size properties come from parsing the descriptor; a descriptor that fails to parse
    // yields default-constructed sizes.
    const auto sizes =
        hidshared::parseReportDescriptor(descriptor).value_or(hidshared::ReportDescriptorSizes{});
    return {
        {std::string(kHIDLocationIDKey), kLocationId},
        {std::string(kHIDVendorIDKey), std::int64_t{vendor_id}},
        {std::string(kHIDProductIDKey), std::int64_t{product_id}},
        {std::string(kHIDMaxInputReportSizeKey), std::int64_t(sizes.maxInputReportSize)},
        {std::string(kHIDMaxFeatureReportSizeKey), std::int64_t(sizes.maxFeatureReportSize)},
        {std::string(kHIDProductKey), std::string(kProductName)},
    };
}

}  // namespace

// All mutable keyboard state, guarded by `mutex`; held through a shared pointer, so it stays alive
// as long as any handle made from it does.
struct VirtualConfigKeyboard::Core {
    // A download announced by a command and not yet complete; whole reports are appended to `data`
    // back to back until `expected` of them have arrived.
    struct Pending {
        std::uint8_t code = 0;
        std::size_t expected = 0;
        bool keep = true;  // false: the command was malformed, its data is taken and dropped
        std::vector<std::uint8_t> data;
    };
    // What a command changes; restored when the keyboard refuses that command.
    struct Session {
        std::optional<std::uint8_t> prepared;
        std::optional<Pending> pending;
        int finishCount = 0;
        int applyCount = 0;
        std::optional<LightModeValues> applied;
    };

    mutable std::mutex mutex;
    bool plugged = true;
    // Bumped on each replug; handles keep the value they were made with, so handles from an
    // earlier plug-in stay dead after a replug.
    int generation = 0;
    // How many of the coming command replies to refuse; rejectAlways refuses all of them.
    int rejectNext = 0;
    bool rejectAlways = false;
    // Counts live sets down; the set that takes it from 1 to 0 fails, and 0 means off. The unplug
    // and signal countdowns work the same way.
    int failSetCountdown = 0;
    bool failGets = false;
    // Not cleared by a replug, so taking the same command again silences the keyboard again.
    std::optional<std::uint8_t> silentAfter;
    bool silent = false;  // silentAfter was taken; until the next replug
    int unplugCountdown = 0;
    std::function<void()> unplugHandler;  // empty: the keyboard unplugs itself
    int signalCountdown = 0;
    int signalNumber = 0;  // sent to the own process when signalCountdown runs out

    KeyboardMemory memory;
    Session session;
    std::optional<Session> beforeLastCommand;  // set until the command's reply is read
    // Echoed back by every get, with only the status byte overwritten; all zeros until a first
    // command is taken.
    Report lastCommand{};

    std::vector<ReceivedReport> received;
    std::vector<std::uint8_t> commandCodes;
    // sets and gets count every call that reaches Core, dead handle or not; dataReports counts
    // both download reports and stray ones.
    std::size_t dataReports = 0, sets = 0, gets = 0;
    std::vector<std::string> problems;

    // A handle is live only while plugged and made for the current generation.
    bool live(int gen) const { return plugged && gen == generation; }

    // Returns what the set returns; `unplugNow` tells the caller to unplug and `signalNow` (when
    // not 0) to send that signal to the process, once the lock is gone.
    bool setLocked(int gen, std::uint8_t reportId, std::span<const std::uint8_t> payload,
                   bool& unplugNow, int& signalNow) {
        // Counted before any check, so dead-handle and failing sets show in setCount too.
        ++sets;
        if (!live(gen)) return false;
        // The unplug and signal countdowns advance before the fail and report-id checks, so they
        // count sets that then return false, while a set that is then taken still has its report
        // processed before the unplug.
        unplugNow = unplugCountdown > 0 && --unplugCountdown == 0;
        if (signalCountdown > 0 && --signalCountdown == 0) signalNow = signalNumber;
        if (failSetCountdown > 0 && --failSetCountdown == 0) return false;
        if (reportId != kConfigReportId) return false;
        // Zero-padded to a full report, so a short payload reads as if its tail were zeros; a
        // longer one is cut at kReportSize.
        Report report{};
        std::copy_n(payload.begin(), std::min(payload.size(), kReportSize), report.begin());

        // While a download is pending, anything not of the exact command form is its data, and a
        // command-form report cuts the download off in takeCommand. With nothing pending, a report
        // without the marker is only logged as stray, and one with the marker goes to takeCommand
        // even when its code is unknown.
        if (session.pending && !looksLikeCommand(report)) {
            takeData(report);
        } else if (!session.pending && report[kCommandMarkerOffset] != kCommandMarker) {
            received.push_back({false, report});
            ++dataReports;
            problems.push_back("data report without a command (first byte " + hexByte(report[0]) + ")");
        } else {
            takeCommand(report);
        }
        // True means the report was taken at transport level, whatever problems it raised.
        return true;
    }

    bool set(int gen, std::uint8_t reportId, std::span<const std::uint8_t> payload) {
        bool unplugNow = false;
        int signalNow = 0;
        bool done = false;
        // The handler and the signal are acted on only after the block below has released the
        // mutex: either may call back into the keyboard, and std::mutex cannot be locked again by
        // the thread that holds it.
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex);
            done = setLocked(gen, reportId, payload, unplugNow, signalNow);
            // Without an installed handler the keyboard unplugs itself while still locked; with
            // one, only a copy of the handler is called, after unlocking, and it does the
            // unplugging.
            if (unplugNow && !unplugHandler) unplugLocked();
            if (unplugNow) handler = unplugHandler;
        }
        if (handler) handler();
        if (signalNow != 0) ::kill(::getpid(), signalNow);
        return done;
    }

    void unplugLocked() {
        plugged = false;
        // A download cut off by the unplugging is lost; the keyboard keeps what it had.
        session = {};
        // takeCommand writes these three back into memory from the session after every command, so
        // they are carried over here to keep memory's counts from falling back to zero at the next
        // command.
        session.finishCount = memory.finishCount;
        session.applyCount = memory.applyCount;
        session.applied = memory.appliedLightMode;
        // Forgets an unanswered command, so the first get after a replug cannot refuse it and roll
        // back the session cleared above.
        beforeLastCommand.reset();
    }

    // The first get after a command settles it: if a refusal is due, the status becomes rejected
    // and the session returns to its state from just before that command. Later gets echo the same
    // command as accepted.
    std::optional<std::size_t> get(int gen, std::uint8_t reportId, std::span<std::uint8_t> payload) {
        std::lock_guard lock(mutex);
        ++gets;
        if (!live(gen) || failGets || silent || reportId != kConfigReportId) return std::nullopt;
        Report reply = lastCommand;
        reply[kCommandReplyStatusOffset] = kReplyAccepted;
        if (beforeLastCommand) {
            if (rejectAlways || rejectNext > 0) {
                // rejectNext is spent before rejectAlways is relied on, so turning rejectAlways
                // off later leaves no stored refusals.
                if (rejectNext > 0) --rejectNext;
                reply[kCommandReplyStatusOffset] = protocol::kReplyRejected;
                session = *beforeLastCommand;  // the refused command has no effect
            }
            beforeLastCommand.reset();
        }
        // Returns the number of bytes copied, at most one report; a shorter buffer gets the head
        // of the reply.
        const std::size_t length = std::min(payload.size(), kReportSize);
        std::copy_n(reply.begin(), length, payload.begin());
        return length;
    }

    // Records the command, snapshots the session for a possible refusal, applies the command's
    // effect to the session, then mirrors the counts into memory. Problems are logged, but the
    // command is still taken.
    void takeCommand(const Report& r) {
        received.push_back({true, r});
        const std::uint8_t code = r[kCommandCodeOffset];
        commandCodes.push_back(code);
        // Compared as an optional, so when silentAfter is unset no code matches; the command's own
        // reply already fails.
        if (silentAfter == code) silent = true;
        lastCommand = r;
        beforeLastCommand = session;

        // A command arriving mid-download discards the data collected so far; the message gives
        // received against announced reports, for example 2 of 5.
        if (session.pending) {
            problems.push_back("command " + hexByte(code) + " after " +
                               std::to_string(session.pending->data.size() / kReportSize) + " of " +
                               std::to_string(session.pending->expected) + " data reports for " +
                               hexByte(session.pending->code));
            session.pending.reset();
        }
        const std::size_t count = r[kCommandDataCountOffset];
        if (code == kCmdPrepare || code == kCmdMacroPrepare) {
            session.prepared = code;
        } else if (code == kCmdFinish) {
            if (!session.prepared) problems.push_back("finish command without a prepare command");
            // Finish clears the prepare, so the next data command needs a new one; data commands
            // leave it set, so several may follow one prepare.
            session.prepared.reset();
            ++session.finishCount;
        } else if (code == kCmdApplyLighting) {
            ++session.applyCount;
            // Takes the last received lighting mode, so a mode downloaded after this command is
            // not applied until the next apply command.
            session.applied = memory.lightMode;
        } else if (const DataCommand* command = findDataCommand(code)) {
            bool wellFormed = true;
            if (session.prepared != command->prepare) {
                problems.push_back("command " + hexByte(code) + " without its prepare command " +
                                   hexByte(command->prepare));
                wellFormed = false;
            }
            // System settings and lighting mode must announce exactly 1, the key tables and
            // per-key colours kSlotImageReports; a macro table passes with any count from
            // kMinMacroReports to kMaxMacroReports.
            const bool countOk = command->reports
                                     ? count == command->reports
                                     : count >= kMinMacroReports && count <= kMaxMacroReports;
            if (!countOk) {
                problems.push_back("command " + hexByte(code) + " announces " + std::to_string(count) +
                                   " data reports");
                wellFormed = false;
            }
            if (code == kCmdSystemSettings && r[kCommandFlagOffset] != kSystemSettingsFlag) {
                problems.push_back("system settings command without its flag");
                wellFormed = false;
            }
            // A malformed command still opens a download, with keep false, so its data reports are
            // swallowed instead of logged as stray; a count of 0 opens nothing, and any data that
            // follows is stray.
            if (count > 0) session.pending = Pending{code, count, wellFormed, {}};
        } else {
            problems.push_back("unknown command " + hexByte(code));
        }
        // These commands open no download, so the reports they announce arrive later as stray
        // data.
        if (count != 0 && isKnownCommand(code) && !findDataCommand(code))
            problems.push_back("command " + hexByte(code) + " announces data it cannot take");
        // Finish and apply counts and the applied lighting are kept in the memory view.
        memory.finishCount = session.finishCount;
        memory.applyCount = session.applyCount;
        memory.appliedLightMode = session.applied;
    }

    // Precondition: a download is pending. Taking data closes the window in which the last command
    // could still be refused, so the next get answers accepted.
    void takeData(const Report& r) {
        received.push_back({false, r});
        ++dataReports;
        beforeLastCommand.reset();
        Pending& p = *session.pending;
        p.data.insert(p.data.end(), r.begin(), r.end());
        // Complete once the whole reports received reach the announced count; a download expecting
        // 1 finishes on its first data report.
        if (p.data.size() / kReportSize < p.expected) return;
        // Moved out before the reset, which destroys the Pending that p refers to.
        const Pending done = std::move(p);
        session.pending.reset();
        if (done.keep) store(done);
    }

    template <typename T>
    bool keep(const Decoded<T>& decoded) {
        problems.insert(problems.end(), decoded.problems.begin(), decoded.problems.end());
        return decoded.value.has_value();
    }

    // When decoding fails, memory is left as it was; on success the decoded value replaces the old
    // one, and the key and macro tables also keep their raw bytes.
    void store(const Pending& done) {
        const std::span<const std::uint8_t> bytes(done.data);
        switch (done.code) {
        case kCmdKeyTableTop:
        case kCmdKeyTableFn: {
            const auto table = decodeKeyTable(bytes);
            if (!keep(table)) return;
            // The top table goes to slot 0 and the Fn table to slot 1, as KeyboardMemory lays them
            // out.
            const int layer = done.code == kCmdKeyTableTop ? 0 : 1;
            memory.keyTable[layer] = table.value;
            SlotImage raw{};
            std::copy(bytes.begin(), bytes.end(), raw.begin());
            memory.rawKeyTable[layer] = raw;
            break;
        }
        case kCmdMacroTable: {
            const auto macros = decodeMacroTable(bytes);
            if (!keep(macros)) return;
            memory.macros = macros.value;
            memory.rawMacroTable = done.data;
            break;
        }
        case kCmdSystemSettings: {
            const auto settings = decodeSystemSettings(bytes);
            if (keep(settings)) memory.systemSettings = settings.value;
            break;
        }
        case kCmdLightMode: {
            const auto mode = decodeLightMode(bytes);
            if (keep(mode)) memory.lightMode = mode.value;
            break;
        }
        case kCmdPerKeyColours: {
            const auto colours = decodePerKeyColours(bytes);
            if (keep(colours)) memory.keyColours = colours.value;
            break;
        }
        default: break;
        }
    }
};

namespace {

// One HID handle onto the shared Core, bound to one generation and one report descriptor.
class VirtualInterface final : public HIDDeviceHandle {
public:
    VirtualInterface(std::shared_ptr<VirtualConfigKeyboard::Core> core, int generation,
                     std::span<const std::uint8_t> descriptor)
        : core_(std::move(core)),
          generation_(generation),
          properties_(propertiesFor(descriptor)),
          hasFeatureReports_(hidNumberProperty(*this, kHIDMaxFeatureReportSizeKey).value_or(0) > 0) {}

    std::optional<HIDPropertyValue> property(std::string_view key) const override {
        const auto it = properties_.find(key);
        return it == properties_.end() ? std::nullopt : std::optional<HIDPropertyValue>(it->second);
    }

    bool setFeatureReport(std::uint8_t reportId, std::span<const std::uint8_t> payload) override {
        // A handle whose descriptor declares no feature report, such as the keyboard interface,
        // fails every transfer without reaching Core, so nothing is counted.
        return hasFeatureReports_ && core_->set(generation_, reportId, payload);
    }

    std::optional<std::size_t> getFeatureReport(std::uint8_t reportId,
                                                std::span<std::uint8_t> payload) override {
        if (!hasFeatureReports_) return std::nullopt;
        return core_->get(generation_, reportId, payload);
    }

private:
    std::shared_ptr<VirtualConfigKeyboard::Core> core_;
    int generation_;
    std::map<std::string, HIDPropertyValue, std::less<>> properties_;
    bool hasFeatureReports_;
};

}  // namespace

// Generation 0 matches Core's initial generation, so the first handles are live.
VirtualConfigKeyboard::VirtualConfigKeyboard() : core_(std::make_shared<Core>()) { makeInterfaces(0); }

VirtualConfigKeyboard::~VirtualConfigKeyboard() = default;

void VirtualConfigKeyboard::makeInterfaces(int generation) {
    // Guarded by interfacesMutex_, not the core mutex, so fetching handles never waits on a
    // transfer in progress.
    std::lock_guard lock(interfacesMutex_);
    config_ = std::make_shared<VirtualInterface>(core_, generation, kConfigDescriptor);
    keyboard_ = std::make_shared<VirtualInterface>(core_, generation, kKeyboardDescriptor);
}

HIDDeviceRef VirtualConfigKeyboard::configInterface() const {
    std::lock_guard lock(interfacesMutex_);
    return config_;
}

HIDDeviceRef VirtualConfigKeyboard::keyboardInterface() const {
    std::lock_guard lock(interfacesMutex_);
    return keyboard_;
}

std::vector<HIDDeviceRef> VirtualConfigKeyboard::interfaces() const {
    std::lock_guard lock(interfacesMutex_);
    // Keyboard interface first, configuration interface second.
    return {keyboard_, config_};
}

void VirtualConfigKeyboard::rejectNextCommands(int count) {
    std::lock_guard lock(core_->mutex);
    // Sets the count rather than adding to it; a negative count becomes 0, which turns refusal
    // off.
    core_->rejectNext = std::max(count, 0);
}

void VirtualConfigKeyboard::setRejectAlways(bool on) {
    std::lock_guard lock(core_->mutex);
    core_->rejectAlways = on;
}

void VirtualConfigKeyboard::failSetNumber(int n) {
    std::lock_guard lock(core_->mutex);
    // failSetNumber(2): the next live set counts down to 1 and passes, the one after reaches 0 and
    // fails; 0 or less turns it off.
    core_->failSetCountdown = std::max(n, 0);
}

void VirtualConfigKeyboard::setFailGets(bool on) {
    std::lock_guard lock(core_->mutex);
    core_->failGets = on;
}

void VirtualConfigKeyboard::silenceAfterCommand(std::uint8_t code) {
    std::lock_guard lock(core_->mutex);
    core_->silentAfter = code;
}

void VirtualConfigKeyboard::unplugAfterSets(int count) {
    std::lock_guard lock(core_->mutex);
    core_->unplugCountdown = std::max(count, 0);
}

void VirtualConfigKeyboard::signalAfterSets(int count, int signal) {
    std::lock_guard lock(core_->mutex);
    core_->signalCountdown = std::max(count, 0);
    core_->signalNumber = signal;
}

void VirtualConfigKeyboard::setUnplugHandler(std::function<void()> handler) {
    std::lock_guard lock(core_->mutex);
    core_->unplugHandler = std::move(handler);
}

void VirtualConfigKeyboard::applyFaults(const std::vector<Fault>& faults) {
    for (const Fault& fault : faults) {
        switch (fault.kind) {
        // Each fault sets rather than adds, so two ff-once items still refuse a single command,
        // and a later fail-set replaces an earlier one.
        case FaultKind::RejectOnce: rejectNextCommands(1); break;
        case FaultKind::RejectAlways: setRejectAlways(true); break;
        case FaultKind::FailSet: failSetNumber(fault.value); break;
        case FaultKind::SilentAfter: silenceAfterCommand(static_cast<std::uint8_t>(fault.value)); break;
        case FaultKind::UnplugAfter: unplugAfterSets(fault.value); break;
        case FaultKind::TermAfter: signalAfterSets(fault.value, SIGTERM); break;
        case FaultKind::KillAfter: signalAfterSets(fault.value, SIGKILL); break;
        case FaultKind::RefuseBlock:
        case FaultKind::BadChecksum: break;  // nothing of the kind here
        }
    }
}

void VirtualConfigKeyboard::unplug() {
    std::lock_guard lock(core_->mutex);
    // Calls no unplug handler, so no removal is reported from here.
    core_->unplugLocked();
}

void VirtualConfigKeyboard::replug() {
    int generation = 0;
    {
        std::lock_guard lock(core_->mutex);
        // Already plugged: nothing changes, and the current handles stay live.
        if (core_->plugged) return;
        core_->plugged = true;
        // Silence ends with the replug, but silentAfter stays set.
        core_->silent = false;
        generation = ++core_->generation;
    }
    // Built after the lock is released; in between, interfaces() still returns the old handles,
    // which the new generation has already made dead.
    makeInterfaces(generation);
}

bool VirtualConfigKeyboard::plugged() const {
    std::lock_guard lock(core_->mutex);
    return core_->plugged;
}

KeyboardMemory VirtualConfigKeyboard::memory() const {
    std::lock_guard lock(core_->mutex);
    return core_->memory;
}

std::vector<ReceivedReport> VirtualConfigKeyboard::received() const {
    std::lock_guard lock(core_->mutex);
    return core_->received;
}

std::vector<std::uint8_t> VirtualConfigKeyboard::commandCodes() const {
    std::lock_guard lock(core_->mutex);
    return core_->commandCodes;
}

std::size_t VirtualConfigKeyboard::dataReportCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->dataReports;
}

std::size_t VirtualConfigKeyboard::setCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->sets;
}

std::size_t VirtualConfigKeyboard::getCount() const {
    std::lock_guard lock(core_->mutex);
    return core_->gets;
}

std::vector<std::string> VirtualConfigKeyboard::problems() const {
    std::lock_guard lock(core_->mutex);
    return core_->problems;
}

void VirtualConfigKeyboard::clearObservations() {
    std::lock_guard lock(core_->mutex);
    core_->received.clear();
    core_->commandCodes.clear();
    core_->problems.clear();
    // Fault settings, memory and the plug state are left untouched.
    core_->dataReports = core_->sets = core_->gets = 0;
}

}  // namespace vkb
