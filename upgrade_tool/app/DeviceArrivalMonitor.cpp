/*
 * Listens on a udev netlink monitor for add events in the usb, block, hidraw and net subsystems
 * and emits deviceArrived once per add. It wakes through a QSocketNotifier on the monitor's
 * descriptor.
 */
#include "DeviceArrivalMonitor.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

namespace fimbrel {

namespace {
constexpr const char* kWatchedSubsystems[] = {"usb", "block", "hidraw", "net"};
constexpr const char* kArrivalAction = "add";
}  // namespace

void DeviceArrivalMonitor::UdevDeleter::operator()(udev* u) const { udev_unref(u); }
void DeviceArrivalMonitor::MonitorDeleter::operator()(udev_monitor* m) const { udev_monitor_unref(m); }

// Each step stops at the first failure, leaving notifier_ unset, so isWatching reports false and
// nothing is ever emitted.
DeviceArrivalMonitor::DeviceArrivalMonitor(QObject* parent) : QObject(parent) {
    udev_.reset(udev_new());
    if (!udev_) return;
    // The "udev" source delivers events after udev has processed them.
    monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
    if (!monitor_) return;
    for (const char* subsystem : kWatchedSubsystems) {
        // A null devtype matches every device type of the subsystem.
        if (udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), subsystem, nullptr) < 0)
            return;
    }
    if (udev_monitor_enable_receiving(monitor_.get()) < 0) return;
    const int fd = udev_monitor_get_fd(monitor_.get());
    if (fd < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &DeviceArrivalMonitor::drain);
}

DeviceArrivalMonitor::~DeviceArrivalMonitor() = default;

void DeviceArrivalMonitor::drain() {
    // The socket is non-blocking: read every queued event, report each arrival.
    while (udev_device* device = udev_monitor_receive_device(monitor_.get())) {
        const char* action = udev_device_get_action(device);
        // The action is tested before the device is released, because the string belongs to the
        // device.
        const bool arrival = action && std::strcmp(action, kArrivalAction) == 0;
        udev_device_unref(device);
        if (arrival) emit deviceArrived();
    }
}

}  // namespace fimbrel
