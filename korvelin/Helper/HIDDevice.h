#pragma once

// Description of one HID interface of a matched device, and the handle through which the
// interface is reached. Plain std only: the transport and the download sequences use these
// without any GUI toolkit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// Names of the device properties an HIDDevice is filled from.
inline constexpr std::string_view kHIDLocationIDKey = "LocationID";
inline constexpr std::string_view kHIDVendorIDKey = "VendorID";
inline constexpr std::string_view kHIDProductIDKey = "ProductID";
inline constexpr std::string_view kHIDMaxInputReportSizeKey = "MaxInputReportSize";
inline constexpr std::string_view kHIDMaxFeatureReportSizeKey = "MaxFeatureReportSize";
inline constexpr std::string_view kHIDProductKey = "Product";

// The keyboard's identifiers and the feature report size of its configuration interface.
inline constexpr int vendor_id = 0x05AC;
inline constexpr int product_id = 0x0256;
inline constexpr int kConfigFeatureReportSize = 64;

// A device property is a number or a text; a property of the wrong kind counts as missing.
using HIDPropertyValue = std::variant<std::int64_t, std::string>;

// The small interface every feature-report transfer goes through: the hidapi backend and the
// virtual keyboard both implement it. Report sizes are payload sizes (the report ID travels
// as a separate argument).
class FeatureReportPort {
public:
    virtual ~FeatureReportPort() = default;
    // Sets one feature report with the given ID and payload; true when the device took it.
    virtual bool setFeatureReport(std::uint8_t reportId, std::span<const std::uint8_t> payload) = 0;
    // Gets one feature report with the given ID into `payload` (at most payload.size() bytes).
    // Returns the number of payload bytes received, or nothing when the transfer failed.
    virtual std::optional<std::size_t> getFeatureReport(std::uint8_t reportId,
                                                        std::span<std::uint8_t> payload) = 0;
};

// One HID interface as the system (or the virtual keyboard) presents it. Shared by everyone
// who keeps an HIDDevice; two HIDDevice values describe the same interface exactly when their
// handles are the same object.
class HIDDeviceHandle : public FeatureReportPort {
public:
    // Value of a device property, nothing when the interface does not have it.
    virtual std::optional<HIDPropertyValue> property(std::string_view key) const = 0;
    // Prepares the interface for transfers (opens it). Returns false, after printing one
    // diagnostic line saying why, when it cannot be opened. Transfers open on demand anyway.
    virtual bool open() { return true; }
};

using HIDDeviceRef = std::shared_ptr<HIDDeviceHandle>;

// One identifier pair to match.
struct HIDMonitorData {
    int vendorId = 0;
    int productId = 0;
};

// Description of one matched HID interface, a plain value copied freely.
struct HIDDevice {
    std::int64_t id = 0;  // "LocationID", 0 when missing
    int vendorId = 0;     // "VendorID", 0 when missing
    int productId = 0;    // "ProductID", 0 when missing
    int reportSize = 0;   // "MaxInputReportSize" in bytes, 0 when missing
    int featureSize = 0;  // "MaxFeatureReportSize" in bytes, 0 when missing
    HIDDeviceRef device;  // the interface itself
    std::string name;     // "Product", empty when missing

    HIDDevice() = default;
    // Fills every field from the handle's properties; a null handle gives an empty value.
    explicit HIDDevice(HIDDeviceRef handle);

    // True when both describe the same interface (the same handle).
    bool sameDevice(const HIDDevice& other) const { return device && device == other.device; }
};

// Reads one number property; nothing when missing or not a number.
std::optional<std::int64_t> hidNumberProperty(const HIDDeviceHandle& handle, std::string_view key);
// Reads one text property; nothing when missing or not a text.
std::optional<std::string> hidTextProperty(const HIDDeviceHandle& handle, std::string_view key);
