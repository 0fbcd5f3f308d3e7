/*
 * Implements FeatureDevice over hidapi. A process-wide count shared by all devices runs hid_init
 * when the first device is created and hid_exit when the last is destroyed. open() enumerates
 * every HID device and, for those matching the identifiers, reads the hidraw report descriptor
 * from sysfs to get the feature report length, keeping the first with length 65 that opens.
 * Transfers put report ID 0 before the 64-byte payload, and failed transfers record hidapi's error
 * text.
 */
#include "HidFeatureDevice.h"

#include "hidshared/ReportDescriptor.h"

#include <cwchar>
#include <fstream>
#include <hidapi/hidapi.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace fimbrel {
namespace {

constexpr std::size_t kReportBufferSize = kPayloadSize + 1;

// Guards the counters so devices made on different threads share one library start.
std::mutex libraryMutex;
int libraryUsers = 0;
bool libraryUsable = false;

void startLibrary() {
    std::lock_guard lock(libraryMutex);
    if (libraryUsers++ == 0) {
        libraryUsable = hid_init() == 0;
        // A failed start is not retried until the count falls back to zero; meanwhile open()
        // fails.
        if (!libraryUsable) hid_exit();
    }
}

void stopLibrary() {
    std::lock_guard lock(libraryMutex);
    if (--libraryUsers == 0 && libraryUsable) {
        hid_exit();
        libraryUsable = false;
    }
}

bool libraryReady() {
    std::lock_guard lock(libraryMutex);
    return libraryUsable;
}

struct EnumerationFree {
    void operator()(hid_device_info* list) const { hid_free_enumeration(list); }
};

std::string narrow(const wchar_t* text) {
    std::string out;
    if (!text) return out;
    // Each non-ASCII character becomes '?'.
    for (; *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
    return out;
}

}  // namespace

std::size_t FeatureReportLength(std::span<const std::uint8_t> descriptor) {
    const auto sizes = hidshared::parseReportDescriptor(descriptor);
    // Example: a largest feature report of 64 bytes gives 65.
    return sizes && sizes->maxFeatureReportSize > 0 ? sizes->maxFeatureReportSize + 1 : 0;
}

std::size_t HidrawFeatureReportLength(const std::string& devicePath) {
    const auto slash = devicePath.find_last_of('/');
    // Example: "/dev/hidraw3" reads /sys/class/hidraw/hidraw3/device/report_descriptor.
    const std::string node = devicePath.substr(slash == std::string::npos ? 0 : slash + 1);
    std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    if (!in) return 0;
    const std::vector<std::uint8_t> descriptor{std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>()};
    return FeatureReportLength(descriptor);
}

HidFeatureDevice::HidFeatureDevice() { startLibrary(); }

HidFeatureDevice::~HidFeatureDevice() {
    close();
    stopLibrary();
}

void HidFeatureDevice::setIdentifiers(std::uint16_t vendorId, std::uint16_t productId) {
    vendorId_ = vendorId;
    productId_ = productId;
}

bool HidFeatureDevice::open() {
    // An open device returns true without enumerating again.
    if (device_ || !libraryReady()) return device_ != nullptr;
    std::unique_ptr<hid_device_info, EnumerationFree> list(hid_enumerate(0, 0));
    for (const hid_device_info* info = list.get(); info; info = info->next) {
        if (info->vendor_id != vendorId_ || info->product_id != productId_ || !info->path) continue;
        // Interfaces sharing the identifiers are told apart only by this length.
        if (HidrawFeatureReportLength(info->path) != kIspFeatureReportLength) continue;
        hid_device* device = hid_open_path(info->path);
        if (!device) continue;
        device_ = device;
        // Copied before the enumeration list is freed on return.
        release_ = info->release_number;
        break;
    }
    return device_ != nullptr;
}

void HidFeatureDevice::close() {
    if (device_) hid_close(device_);
    device_ = nullptr;
    release_ = 0;
}

void HidFeatureDevice::recordError() { lastError_ = narrow(hid_error(device_)); }

bool HidFeatureDevice::sendFeature(const Payload& payload) {
    if (!device_) return false;
    unsigned char buffer[kReportBufferSize];
    buffer[0] = kReportId;
    std::copy(payload.begin(), payload.end(), buffer + 1);
    if (hid_send_feature_report(device_, buffer, sizeof buffer) < 0) {
        recordError();
        return false;
    }
    return true;
}

int HidFeatureDevice::getFeature(Payload& payload) {
    if (!device_) return -1;
    // Zeroed so bytes the device does not send read as zero in payload.
    unsigned char buffer[kReportBufferSize] = {};
    buffer[0] = kReportId;
    const int count = hid_get_feature_report(device_, buffer, sizeof buffer);
    if (count < 0) {
        recordError();
        return -1;
    }
    // Byte 0, the report ID, is dropped.
    std::copy(buffer + 1, buffer + kReportBufferSize, payload.begin());
    return count;
}

std::unique_ptr<FeatureDevice> HidapiAccess::createDevice() {
    return std::make_unique<HidFeatureDevice>();
}

}  // namespace fimbrel
