/*
 * Implements the Linux device source and the hidraw-backed handle it hands out. run() enumerates
 * matching interfaces through hidapi, maps each path to its udev hidraw node, then polls a udev
 * monitor together with an eventfd that stop() writes to. describe() builds a handle's property
 * map from udev attributes and the parsed report descriptor, and present_ keys handles by sysfs
 * path so a removal or change reaches the same shared handle its arrival produced. HidrawDevice
 * opens its node lazily under a mutex and puts the report ID byte in front of every feature
 * transfer.
 */
#include "Helper/HidrawDeviceSource.h"

#include <hidapi/hidapi.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "Helper/KeyboardAccess.h"
#include "hidshared/ReportDescriptor.h"

namespace {

constexpr std::size_t kMaxReportBytes = 4096;  // hidraw's largest report plus its ID byte
// A LocationID packs the bus number into bits 24 and up and up to six port numbers as 4-bit digits
// below it, the first port in bits 20 to 23.
constexpr int kBusShift = 24;
constexpr int kPortDigitBits = 4;
constexpr int kPortDigits = 6;

// hid_init runs once per process, however many sources and handles call this and from whichever
// thread.
void ensureHidapiInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { hid_init(); });
}

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
using UdevPtr = std::unique_ptr<udev, UdevDeleter>;
using UdevMonitorPtr = std::unique_ptr<udev_monitor, UdevDeleter>;
using UdevDevicePtr = std::unique_ptr<udev_device, UdevDeleter>;

struct HidEnumerationDeleter {
    void operator()(hid_device_info* info) const { hid_free_enumeration(info); }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Turns the null that udev returns for a missing string into an empty string.
std::string text(const char* value) { return value ? std::string(value) : std::string(); }

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Describes the hidraw node `dev`; nullptr when it is not a HID interface we can describe.
std::shared_ptr<HidrawDevice> describe(udev_device* dev) {
    const std::string devnode = text(udev_device_get_devnode(dev));
    // The HID parent carries HID_ID and the report descriptor; a node without it, or without a
    // device node path, is not described.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr);
    if (devnode.empty() || !hid) return nullptr;
    std::map<std::string, HIDPropertyValue, std::less<>> props;
    long vendor = 0, product = 0;
    // Vendor and product are recorded only together, when HID_ID parses; otherwise both are
    // missing and matches() rejects the device.
    if (parseHidId(text(udev_device_get_property_value(hid, "HID_ID")), vendor, product)) {
        props.emplace(std::string(kHIDVendorIDKey), std::int64_t{vendor});
        props.emplace(std::string(kHIDProductIDKey), std::int64_t{product});
    }
    const auto descriptor = readFileBytes(text(udev_device_get_syspath(hid)) + "/report_descriptor");
    // When the descriptor does not parse, both sizes are missing and read as 0 in HIDDevice, so
    // the monitor's 64-byte feature test fails for that interface.
    if (const auto sizes = hidshared::parseReportDescriptor(descriptor)) {
        props.emplace(std::string(kHIDMaxInputReportSizeKey), std::int64_t(sizes->maxInputReportSize));
        props.emplace(std::string(kHIDMaxFeatureReportSizeKey),
                      std::int64_t(sizes->maxFeatureReportSize));
    }
    // A USB device takes its name from the product attribute and its location from busnum and
    // devpath; otherwise HID_NAME gives the name and no location is set.
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
        const std::string productName = text(udev_device_get_sysattr_value(usb, "product"));
        if (!productName.empty()) props.emplace(std::string(kHIDProductKey), productName);
        const std::string bus = text(udev_device_get_sysattr_value(usb, "busnum"));
        const std::string ports = text(udev_device_get_sysattr_value(usb, "devpath"));
        // std::stoi throws on a non-numeric or overflowing bus number; the exception is swallowed
        // and LocationID is left out.
        try {
            if (!bus.empty())
                props.emplace(std::string(kHIDLocationIDKey), usbLocationId(std::stoi(bus), ports));
        } catch (const std::exception&) {
        }
    } else if (const char* name = udev_device_get_property_value(hid, "HID_NAME")) {
        props.emplace(std::string(kHIDProductKey), std::string(name));
    }
    return std::make_shared<HidrawDevice>(devnode, std::move(props));
}

bool matches(const HIDDeviceHandle& device, const std::vector<HIDMonitorData>& match) {
    const auto vendor = hidNumberProperty(device, kHIDVendorIDKey);
    const auto product = hidNumberProperty(device, kHIDProductIDKey);
    // Both identifiers must be present; a device lacking either never matches, not even an entry
    // of zeros.
    return vendor && product && std::any_of(match.begin(), match.end(), [&](const HIDMonitorData& m) {
               return m.vendorId == *vendor && m.productId == *product;
           });
}

class SystemHIDDeviceSource final : public HIDDeviceSource {
public:
    // The eventfd is only polled for readability and never drained, since run() leaves its loop as
    // soon as it is readable.
    SystemHIDDeviceSource() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void run(const std::vector<HIDMonitorData>& match, const Callbacks& callbacks) override;
    void stop() override {
        // stopped_ covers a stop() that comes before run() reaches poll; the write wakes a poll
        // that is already waiting.
        stopped_.store(true);
        const std::uint64_t one = 1;
        if (wake_.get() >= 0) [[maybe_unused]]
            auto written = ::write(wake_.get(), &one, sizeof one);
    }

private:
    void addDevice(udev_device* dev, const std::vector<HIDMonitorData>& match, const Callbacks& cb);
    void removeDevice(udev_device* dev, const Callbacks& cb);
    // A node's attributes changed (a reloaded rule re-applied, say): a known interface is
    // reported as changed, so one that could not be opened is tried again; an unknown one as
    // arrived.
    void changeDevice(udev_device* dev, const std::vector<HIDMonitorData>& match, const Callbacks& cb);

    FileDescriptor wake_;
    std::atomic<bool> stopped_{false};
    std::map<std::string, std::shared_ptr<HidrawDevice>> present_;  // by sysfs path
};

void SystemHIDDeviceSource::addDevice(udev_device* dev, const std::vector<HIDMonitorData>& match,
                                      const Callbacks& cb) {
    const std::string syspath = text(udev_device_get_syspath(dev));
    // Known sysfs paths are ignored, so an add event for a node the enumeration already found is
    // not reported twice.
    if (syspath.empty() || present_.count(syspath)) return;
    auto device = describe(dev);
    // Non-matching nodes are not remembered, so their later removal is ignored by removeDevice.
    if (!device || !matches(*device, match)) return;
    present_.emplace(syspath, device);
    if (cb.added) cb.added(device);
}

void SystemHIDDeviceSource::removeDevice(udev_device* dev, const Callbacks& cb) {
    const auto it = present_.find(text(udev_device_get_syspath(dev)));
    if (it == present_.end()) return;
    // The handle is taken out of present_ before the callback, and the callback gets the same
    // shared handle as the arrival did.
    const HIDDeviceRef device = it->second;
    present_.erase(it);
    if (cb.removed) cb.removed(device);
}

void SystemHIDDeviceSource::changeDevice(udev_device* dev, const std::vector<HIDMonitorData>& match,
                                         const Callbacks& cb) {
    const auto it = present_.find(text(udev_device_get_syspath(dev)));
    // A change for an unknown node is handled as an arrival, which still has to pass describe and
    // matches.
    if (it == present_.end()) {
        addDevice(dev, match, cb);
        return;
    }
    if (cb.changed) cb.changed(it->second);
}

void SystemHIDDeviceSource::run(const std::vector<HIDMonitorData>& match, const Callbacks& callbacks) {
    ensureHidapiInitialised();
    UdevPtr context(udev_new());
    if (!context) {
        std::puts("HID monitor: udev is not available");
        return;
    }
    // The monitor listens before the enumeration, so nothing that arrives in between is missed.
    UdevMonitorPtr monitor(udev_monitor_new_from_netlink(context.get(), "udev"));
    if (monitor) {
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr);
        // Without receiving enabled the monitor is dropped; the enumeration still runs, then run()
        // returns after saying so.
        if (udev_monitor_enable_receiving(monitor.get()) < 0) monitor.reset();
    }

    // One hidapi enumeration per identifier pair; a node matched by several pairs is reported once
    // because of present_.
    for (const HIDMonitorData& m : match) {
        std::unique_ptr<hid_device_info, HidEnumerationDeleter> list(hid_enumerate(
            static_cast<unsigned short>(m.vendorId), static_cast<unsigned short>(m.productId)));
        for (const hid_device_info* info = list.get(); info; info = info->next) {
            const std::string path = text(info->path);
            // hidapi's hidraw backend reports device node paths such as /dev/hidrawN; the part
            // after the last slash is the sysname that udev looks the node up by.
            const auto slash = path.rfind('/');
            UdevDevicePtr dev(udev_device_new_from_subsystem_sysname(
                context.get(), "hidraw",
                path.substr(slash == std::string::npos ? 0 : slash + 1).c_str()));
            if (dev) addDevice(dev.get(), match, callbacks);
        }
    }
    if (!monitor) {
        std::puts("HID monitor: cannot watch for arriving devices");
        return;
    }

    pollfd fds[2] = {{udev_monitor_get_fd(monitor.get()), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    while (!stopped_.load()) {
        // A signal interrupting poll restarts the wait; any other poll error ends run().
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A wake-up from stop() wins over a udev event that is ready in the same round.
        if (fds[1].revents & POLLIN) break;
        if (!(fds[0].revents & POLLIN)) continue;
        UdevDevicePtr dev(udev_monitor_receive_device(monitor.get()));
        if (!dev) continue;
        const std::string action = text(udev_device_get_action(dev.get()));
        if (action == "add") addDevice(dev.get(), match, callbacks);
        else if (action == "remove") removeDevice(dev.get(), callbacks);
        else if (action == "change") changeDevice(dev.get(), match, callbacks);
    }
}

}  // namespace

std::unique_ptr<HIDDeviceSource> makeSystemHIDDeviceSource() {
    return std::make_unique<SystemHIDDeviceSource>();
}

std::int64_t usbLocationId(int busNumber, std::string_view portPath) {
    // Bus 3 with devpath "1.2" gives 0x03000000, then port 1 shifted by 20 and port 2 shifted by
    // 16, so 0x03120000; only the bus's low 8 bits are kept.
    std::int64_t location = static_cast<std::int64_t>(busNumber & 0xFF) << kBusShift;
    int digit = 0;
    std::size_t start = 0;
    // Each dot-separated field fills the next 4-bit digit; empty fields, as in an empty path, use
    // no digit, and at most six fields are taken.
    while (start <= portPath.size() && digit < kPortDigits) {
        const auto end = std::min(portPath.find('.', start), portPath.size());
        int port = 0;
        for (std::size_t i = start; i < end; ++i) {
            // A non-digit character ends parsing and returns the digits placed so far.
            if (portPath[i] < '0' || portPath[i] > '9') return location;
            // A port above 15 saturates at 15 ("20" becomes 15) so it fits its 4 bits.
            port = std::min(port * 10 + (portPath[i] - '0'), 0xF);
        }
        if (end > start) {
            location |= static_cast<std::int64_t>(port) << (kBusShift - kPortDigitBits * (digit + 1));
            ++digit;
        }
        // One past the dot; at the end of the path this is size()+1, and the loop stops.
        start = end + 1;
    }
    return location;
}

std::string hidrawPermissionDiagnostic(const std::string& devnode) {
    return "The keyboard is connected but " + devnode +
           " cannot be opened (permission denied). Install the udev rule packaging/" +
           std::string(kUdevRuleFileName) + " into " + std::string(kUdevAdminRuleDir) +
           "/, run 'udevadm control --reload && udevadm trigger' and plug the keyboard in again.";
}

void HidrawDevice::Closer::operator()(hid_device_* device) const { hid_close(device); }

HidrawDevice::HidrawDevice(std::string devnode,
                           std::map<std::string, HIDPropertyValue, std::less<>> properties)
    : devnode_(std::move(devnode)), properties_(std::move(properties)) {}

HidrawDevice::~HidrawDevice() = default;

std::optional<HIDPropertyValue> HidrawDevice::property(std::string_view key) const {
    const auto it = properties_.find(key);
    if (it == properties_.end()) return std::nullopt;
    return it->second;
}

bool HidrawDevice::openLocked() {
    // An open handle is reused, so only the first open or transfer on a handle calls
    // hid_open_path.
    if (handle_) return true;
    ensureHidapiInitialised();
    handle_.reset(hid_open_path(devnode_.c_str()));
    if (handle_) return true;
    // The diagnostic prints at most once per handle; later failed opens stay silent.
    if (!diagnosed_) {
        diagnosed_ = true;
        // access() is asked only after hid_open_path failed, to tell a permission problem from any
        // other; its errno picks the message.
        const bool denied = ::access(devnode_.c_str(), R_OK | W_OK) != 0 &&
                            (errno == EACCES || errno == EPERM);
        const std::string line = denied ? hidrawPermissionDiagnostic(devnode_)
                                        : "Cannot open the keyboard at " + devnode_;
        std::puts(line.c_str());
        std::fflush(stdout);
    }
    return false;
}

bool HidrawDevice::open() {
    std::lock_guard lock(mutex_);
    return openLocked();
}

bool HidrawDevice::setFeatureReport(std::uint8_t reportId, std::span<const std::uint8_t> payload) {
    // Each transfer runs entirely under the handle's mutex, so transfers from different threads on
    // one handle happen one after another.
    std::lock_guard lock(mutex_);
    // With the ID byte in front, a payload is refused once the two need more than 4096 bytes: 4095
    // payload bytes pass and 4096 do not.
    if (!openLocked() || payload.size() + 1 > kMaxReportBytes) return false;
    std::vector<std::uint8_t> buffer;
    buffer.reserve(payload.size() + 1);
    // hidapi takes the report ID as the first byte of the buffer, and it returns -1 on failure.
    buffer.push_back(reportId);
    buffer.insert(buffer.end(), payload.begin(), payload.end());
    return hid_send_feature_report(handle_.get(), buffer.data(), buffer.size()) >= 0;
}

std::optional<std::size_t> HidrawDevice::getFeatureReport(std::uint8_t reportId,
                                                          std::span<std::uint8_t> payload) {
    std::lock_guard lock(mutex_);
    if (!openLocked() || payload.size() + 1 > kMaxReportBytes) return std::nullopt;
    // Zero-filled so bytes the device does not send stay 0; the ID byte tells hidapi which report
    // to get.
    std::vector<std::uint8_t> buffer(payload.size() + 1, 0);
    buffer[0] = reportId;
    const int got = hid_get_feature_report(handle_.get(), buffer.data(), buffer.size());
    if (got < 0) return std::nullopt;
    // The count includes the report-ID byte in front of the payload.
    const std::size_t length = std::min(static_cast<std::size_t>(got > 0 ? got - 1 : 0), payload.size());
    // For example, 65 bytes received for a 64-byte payload copies 64, and a count of 0 copies
    // nothing.
    std::copy_n(buffer.begin() + 1, length, payload.begin());
    return length;
}
