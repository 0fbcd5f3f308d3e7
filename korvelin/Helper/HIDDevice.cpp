/*
 * Reads typed properties from a handle and fills an HIDDevice from them, turning every missing or
 * wrongly typed property into zero or an empty name.
 */
#include "Helper/HIDDevice.h"

#include <limits>

namespace {

// A value outside int's range gives 0 instead of being narrowed, e.g. 4294967296 becomes 0 rather
// than a wrapped number.
int intOrZero(const HIDDeviceHandle& handle, std::string_view key) {
    const auto value = hidNumberProperty(handle, key);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(*value);
}

}  // namespace

std::optional<std::int64_t> hidNumberProperty(const HIDDeviceHandle& handle, std::string_view key) {
    const auto value = handle.property(key);
    if (!value) return std::nullopt;
    // A property that exists but holds text gives nothing here, the same as an absent one.
    if (const auto* number = std::get_if<std::int64_t>(&*value)) return *number;
    return std::nullopt;
}

std::optional<std::string> hidTextProperty(const HIDDeviceHandle& handle, std::string_view key) {
    const auto value = handle.property(key);
    if (!value) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
    return std::nullopt;
}

HIDDevice::HIDDevice(HIDDeviceRef handle) : device(std::move(handle)) {
    if (!device) return;
    // LocationID keeps all 64 bits, so it skips the int range check that the other numbers go
    // through.
    id = hidNumberProperty(*device, kHIDLocationIDKey).value_or(0);
    vendorId = intOrZero(*device, kHIDVendorIDKey);
    productId = intOrZero(*device, kHIDProductIDKey);
    reportSize = intOrZero(*device, kHIDMaxInputReportSizeKey);
    featureSize = intOrZero(*device, kHIDMaxFeatureReportSizeKey);
    name = hidTextProperty(*device, kHIDProductKey).value_or(std::string{});
}
