/*
 * Sends configuration feature reports to a keyboard and reads their replies, with a sleeper pause
 * before each transfer. The target device sits behind a mutex so it can be replaced at any time.
 * Each command copies it once and uses that copy throughout. A transfer that cannot happen goes
 * through lost(), which counts it and returns false. That covers a quit grace that is over, a zero
 * deviceStatus(), a refusal and a failed read. Sends and successful reads are logged to the
 * instance's log, or to the process report log when none was given.
 */
#include "Helper/DeviceComm.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <string>

#include "Helper/ProcessReportLog.h"
#include "Helper/QuitGrace.h"
#include "Helper/Sleeper.h"

namespace {

// Atomic, so reads and writes from different threads do not race.
std::atomic<bool> gVerboseReportDiagnostics{false};

// A null device gives product id 0.
int productIdOf(const HIDDeviceRef& device) { return device ? HIDDevice(device).productId : 0; }

// "newArr-<i> [b0, b1, ..., b63]" with the byte values in decimal.
void printSliceDiagnostic(std::size_t index, std::span<const std::uint8_t> slice) {
    std::string line = "newArr-" + std::to_string(index) + " [";
    for (std::size_t i = 0; i < slice.size(); ++i) {
        if (i != 0) line += ", ";
        line += std::to_string(slice[i]);
    }
    line += "]\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

void setVerboseReportDiagnostics(bool on) { gVerboseReportDiagnostics.store(on); }

bool verboseReportDiagnostics() { return gVerboseReportDiagnostics.load(); }

DeviceComm::DeviceComm(HIDDeviceRef device) : DeviceComm(std::move(device), Options{}) {}

DeviceComm::DeviceComm(HIDDeviceRef device, Options options)
    : device_(std::move(device)),
      productId_(productIdOf(device_)),
      sleeper_(options.sleeper ? options.sleeper : &MonotonicSleeper::instance()),
      log_(std::move(options.log)) {}

HIDDeviceRef DeviceComm::device() const {
    std::lock_guard lock(deviceMutex_);
    return device_;
}

void DeviceComm::setDevice(HIDDeviceRef device) {
    std::lock_guard lock(deviceMutex_);
    device_ = std::move(device);
    // Counts every replacement, even one with the same device.
    ++connectionChanges_;
}

void DeviceComm::hidSleep() { sleeper_->pause(HID_SLEEP); }

// Returns false so that callers can end a failed transfer with return lost().
bool DeviceComm::lost() {
    ++lostTransfers_;
    return false;
}

bool DeviceComm::setReport(const HIDDeviceRef& device, std::span<const std::uint8_t> payload) {
    if (quitGraceOver()) return lost();
    const auto log = log_ ? log_ : processReportLog();
    // Logged before sending, so a send the device refuses still appears in the log.
    if (log) log->logSet(kConfigReportId, payload);
    return (device && device->setFeatureReport(kConfigReportId, payload)) || lost();
}

std::optional<std::size_t> DeviceComm::getReport(const HIDDeviceRef& device,
                                                 std::span<std::uint8_t> payload) {
    if (quitGraceOver()) {
        lost();
        return std::nullopt;
    }
    const auto got = device ? device->getFeatureReport(kConfigReportId, payload) : std::nullopt;
    if (!got) {
        lost();
        return std::nullopt;
    }
    const auto log = log_ ? log_ : processReportLog();
    if (log) log->logGet(kConfigReportId, payload);
    return got;
}

bool DeviceComm::sendDeviceData(std::span<const std::uint8_t> data) {
    if (deviceStatus() == 0) return lost();
    // Data shorter than one report returns false without being counted as lost.
    if (data.size() < kConfigReportSize) return false;
    const auto report = data.first(kConfigReportSize);
    // One command goes to one interface, even when the keyboard is re-pointed meanwhile.
    const HIDDeviceRef device = this->device();

    hidSleep();
    if (!setReport(device, report)) return false;

    // The reply goes to a buffer of our own that starts as a copy of the report.
    std::array<std::uint8_t, kConfigReportSize> reply{};
    // Prefilling with the report means any bytes the read does not write keep the values that were
    // sent.
    std::copy(report.begin(), report.end(), reply.begin());
    hidSleep();
    const auto replyLength = getReport(device, reply);
    if (!replyLength) return false;
    if (reply[kReplyStatusOffset] != kReplyRejected) return true;

    // Rejected: one resend, with the length the read-back returned; its reply is not examined.
    hidSleep();
    // The resend is cut to the length the read returned, capped at one report. A read of 10 bytes
    // resends only the first 10.
    if (!setReport(device, report.first(std::min(*replyLength, kConfigReportSize)))) return false;
    std::array<std::uint8_t, kConfigReportSize> secondReply{};
    std::copy(report.begin(), report.end(), secondReply.begin());
    hidSleep();
    return getReport(device, secondReply).has_value();
}

bool DeviceComm::sendDeviceData(std::span<const std::uint8_t> data, std::size_t length) {
    if (deviceStatus() == 0) return lost();
    // Only whole reports count, and the last one is not sent. With 64-byte reports, a length of
    // 192 gives 3 reports and sends the slices at bytes 0-63 and 64-127. A length under 128 sends
    // nothing and returns true.
    const std::size_t reports = length / kConfigReportSize;
    if (reports <= 1) return true;
    const std::size_t slices = reports - 1;
    if (data.size() < slices * kConfigReportSize) return false;
    const HIDDeviceRef device = this->device();
    for (std::size_t i = 0; i < slices; ++i) {
        const auto slice = data.subspan(i * kConfigReportSize, kConfigReportSize);
        if (verboseReportDiagnostics()) printSliceDiagnostic(i, slice);
        hidSleep();
        if (!setReport(device, slice)) return false;
    }
    return true;
}

void DeviceComm::sendDataReport(std::span<const std::uint8_t> data) {
    if (deviceStatus() == 0) {
        lost();
        return;
    }
    if (data.size() < kConfigReportSize) return;
    const HIDDeviceRef device = this->device();
    hidSleep();
    // The caller gets no result, but a refusal is still counted by lost().
    setReport(device, data.first(kConfigReportSize));
}
