#pragma once

#include "FeatureDevice.h"

#include <cstdint>
#include <span>
#include <string>

struct hid_device_;

namespace fimbrel {

// Feature report length (report-ID byte included) of the interface the upgrade talks to.
constexpr std::size_t kIspFeatureReportLength = kPayloadSize + 1;

// A keyboard interface reached through hidapi (hidraw). Opening walks the enumeration in
// order and keeps the first interface with the wanted identifiers whose feature report
// length, computed from its report descriptor, is exactly 65 bytes.
class HidFeatureDevice final : public FeatureDevice {
public:
    HidFeatureDevice();            // starts the HID library
    ~HidFeatureDevice() override;  // closes, shuts the library down with the last device
    HidFeatureDevice(const HidFeatureDevice&) = delete;
    HidFeatureDevice& operator=(const HidFeatureDevice&) = delete;

    void setIdentifiers(std::uint16_t vendorId, std::uint16_t productId) override;
    bool open() override;
    void close() override;
    bool isOpen() const override { return device_ != nullptr; }
    bool sendFeature(const Payload& payload) override;
    int getFeature(Payload& payload) override;
    std::uint16_t releaseNumber() const override { return device_ ? release_ : 0; }
    // hidapi's text for the last failed transfer (never shown to the user).
    const std::string& lastError() const { return lastError_; }

private:
    void recordError();

    std::uint16_t vendorId_ = 0;
    std::uint16_t productId_ = 0;
    hid_device_* device_ = nullptr;
    std::uint16_t release_ = 0;
    std::string lastError_;
};

class HidapiAccess final : public HidAccess {
public:
    std::unique_ptr<FeatureDevice> createDevice() override;
};

// Feature report length of an interface as the HID capabilities give it: the longest feature
// report in bytes plus one byte for the report ID (counted whether or not the interface uses
// report IDs); 0 when the descriptor declares no feature report or is malformed.
std::size_t FeatureReportLength(std::span<const std::uint8_t> descriptor);

// Feature report length of a hidraw node ("/dev/hidrawN"), from its sysfs report descriptor.
std::size_t HidrawFeatureReportLength(const std::string& devicePath);

}  // namespace fimbrel
