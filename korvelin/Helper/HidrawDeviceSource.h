#pragma once

// The system's HID interfaces on Linux: hidraw nodes found by hidapi enumeration at start and
// followed by a udev monitor afterwards. Properties come from sysfs (the report descriptor
// gives the report sizes); transfers go through hidapi.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Helper/HIDDevice.h"
#include "Helper/HIDDeviceSource.h"

struct hid_device_;

// One hidraw interface. Properties are read once when it is found, so they stay readable
// after the interface went away. The node is opened on first use.
class HidrawDevice final : public HIDDeviceHandle {
public:
    HidrawDevice(std::string devnode, std::map<std::string, HIDPropertyValue, std::less<>> properties);
    ~HidrawDevice() override;

    std::optional<HIDPropertyValue> property(std::string_view key) const override;
    bool open() override;
    bool setFeatureReport(std::uint8_t reportId, std::span<const std::uint8_t> payload) override;
    std::optional<std::size_t> getFeatureReport(std::uint8_t reportId,
                                                std::span<std::uint8_t> payload) override;

    const std::string& devnode() const { return devnode_; }

private:
    bool openLocked();

    struct Closer {
        void operator()(hid_device_* device) const;
    };
    std::string devnode_;
    std::map<std::string, HIDPropertyValue, std::less<>> properties_;
    std::mutex mutex_;
    std::unique_ptr<hid_device_, Closer> handle_;
    bool diagnosed_ = false;
};

// Builds the location number the way the system reports USB locations: the bus number in the
// top byte, then one hex digit per port of the device path ("1.4.2" -> 0x142), left-aligned.
std::int64_t usbLocationId(int busNumber, std::string_view portPath);

// The diagnostic printed when the keyboard's node exists but cannot be opened for lack of
// permission; it names the udev rule that grants access.
std::string hidrawPermissionDiagnostic(const std::string& devnode);
