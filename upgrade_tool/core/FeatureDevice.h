#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace fimbrel {

// Payload of one feature report exchanged with the keyboard (report ID 0 is added below it).
constexpr std::size_t kPayloadSize = 64;
constexpr std::uint8_t kReportId = 0;
using Payload = std::array<std::uint8_t, kPayloadSize>;

// One keyboard interface reached by feature reports of 64 payload bytes. Used from one
// thread at a time.
class FeatureDevice {
public:
    virtual ~FeatureDevice() = default;

    // Identifiers used by the next open().
    virtual void setIdentifiers(std::uint16_t vendorId, std::uint16_t productId) = 0;
    // Opens the first matching interface whose feature report length is 65 bytes.
    // Precondition: no device is open. Returns whether one is open afterwards.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // False when no device is open or the transfer fails.
    virtual bool sendFeature(const Payload& payload) = 0;
    // Fills payload with bytes 1-64 of the 65-byte report (zero where the device sent less);
    // returns the byte count the system reported, 0 or less on failure (-1: not issued).
    virtual int getFeature(Payload& payload) = 0;
    // USB device release number of the open interface, 0 when none is open.
    virtual std::uint16_t releaseNumber() const = 0;
};

// Source of devices: the hidapi backend or the virtual keyboard. Each device keeps the
// HID library started for as long as it exists (library start at creation, shutdown at
// destruction of the last one).
class HidAccess {
public:
    virtual ~HidAccess() = default;
    virtual std::unique_ptr<FeatureDevice> createDevice() = 0;
};

}  // namespace fimbrel
