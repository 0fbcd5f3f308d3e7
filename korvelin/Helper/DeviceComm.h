#pragma once

// Transport to the keyboard's configuration interface: 64-byte feature reports with report
// ID 4, each preceded by the protocol's 5 ms pause. Three ways to send: a command report with
// a read-back of the keyboard's reply (and one resend when it answers 0xFF in byte 3), a
// series of data reports cut from a longer buffer, and a single data report without reply.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "Helper/HIDDevice.h"

class Sleeper;
namespace hidshared {
class ReportLog;
}

// The protocol's pause before every set and between a set and its read-back.
inline constexpr std::chrono::microseconds HID_SLEEP{5000};
// Report ID of every configuration report.
inline constexpr std::uint8_t kConfigReportId = 4;
// Bytes of one report sent from the start of the caller's buffer.
inline constexpr std::size_t kConfigReportSize = 64;
// Byte of a command reply that tells whether the keyboard accepted the command.
inline constexpr std::size_t kReplyStatusOffset = 3;
inline constexpr std::uint8_t kReplyRejected = 0xFF;

// Whether the per-report "newArr-" diagnostic is printed (off unless the program runs with
// --verbose). Process-wide.
void setVerboseReportDiagnostics(bool on);
bool verboseReportDiagnostics();

class DeviceComm {
public:
    struct Options {
        Sleeper* sleeper = nullptr;                 // nullptr: the precise monotonic sleeper
        std::shared_ptr<hidshared::ReportLog> log;  // nullptr: the process-wide report log, if any
    };

    // Takes the handle of the configuration interface; deviceStatus starts at 1 and productId
    // is the device's "ProductID" property (0 when missing).
    explicit DeviceComm(HIDDeviceRef device);
    DeviceComm(HIDDeviceRef device, Options options);

    DeviceComm(const DeviceComm&) = delete;
    DeviceComm& operator=(const DeviceComm&) = delete;

    // Sends one command report (the first 64 bytes of `data`) and checks the reply. False when
    // the keyboard is absent (nothing sent), when the buffer holds fewer than 64 bytes, or when
    // the last set or get made failed. The caller's buffer is never changed.
    bool sendDeviceData(std::span<const std::uint8_t> data);

    // Sends the first length/64 - 1 slices of 64 bytes of `data` as data reports, stopping at
    // the first failed set. True when every slice went out; false when the keyboard is absent,
    // a set failed, or `data` is shorter than the slices asked for (then nothing is sent).
    // length 64 sends nothing and returns true.
    bool sendDeviceData(std::span<const std::uint8_t> data, std::size_t length);

    // Sends one data report (the first 64 bytes of `data`) without reading a reply. Does
    // nothing while the keyboard is absent or when the buffer holds fewer than 64 bytes.
    void sendDataReport(std::span<const std::uint8_t> data);

    // The protocol pause (HID_SLEEP) on this transport's sleeper, for sequences that pause
    // between their own steps.
    void hidSleep();

    // The interface reports go to.
    HIDDeviceRef device() const;
    // Re-points the transport at a new interface (the keyboard came back). May be called from
    // another thread than the one sending; a send in progress (one command with its read-back,
    // or one series) finishes on the old interface.
    void setDevice(HIDDeviceRef device);
    // 1 while the keyboard is present, 0 after it was removed; every send refuses while 0.
    int deviceStatus() const { return deviceStatus_.load(); }
    void setDeviceStatus(int status) {
        if (status == 0) ++connectionChanges_;
        deviceStatus_.store(status);
    }
    // Counts the removals and re-pointings: a download during which it changed did not reach
    // one keyboard whole, even when every transfer went through.
    std::uint64_t connectionChanges() const { return connectionChanges_.load(); }
    // Transfers that did not happen: sends refused while the keyboard is absent or once the
    // grace time of a quit has run out (Helper/QuitGrace.h), and sets or read-backs that failed. Only
    // grows; callers compare it before and after a download.
    std::uint64_t lostTransfers() const { return lostTransfers_.load(); }
    // The device's "ProductID" read at creation, for information only.
    int productId() const { return productId_; }

private:
    // Counts a transfer that did not happen; returns false for the caller to pass on.
    bool lost();
    bool setReport(const HIDDeviceRef& device, std::span<const std::uint8_t> payload);
    std::optional<std::size_t> getReport(const HIDDeviceRef& device, std::span<std::uint8_t> payload);

    mutable std::mutex deviceMutex_;
    HIDDeviceRef device_;
    std::atomic<int> deviceStatus_{1};
    std::atomic<std::uint64_t> connectionChanges_{0};
    std::atomic<std::uint64_t> lostTransfers_{0};
    int productId_ = 0;
    Sleeper* sleeper_;
    std::shared_ptr<hidshared::ReportLog> log_;
};
