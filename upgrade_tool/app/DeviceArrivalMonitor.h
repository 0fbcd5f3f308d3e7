#pragma once
// Reports device-interface arrivals (USB devices, disks, HID devices and network adapters) on the
// thread that owns it. Removals and other events are not reported.
#include <QObject>

#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace fimbrel {

class DeviceArrivalMonitor : public QObject {
    Q_OBJECT
public:
    explicit DeviceArrivalMonitor(QObject* parent = nullptr);
    ~DeviceArrivalMonitor() override;

    // False when udev could not be reached; the monitor then never reports anything.
    bool isWatching() const { return notifier_ != nullptr; }

signals:
    void deviceArrived();

private:
    void drain();

    struct UdevDeleter {
        void operator()(udev* u) const;
    };
    struct MonitorDeleter {
        void operator()(udev_monitor* m) const;
    };
    std::unique_ptr<udev, UdevDeleter> udev_;
    std::unique_ptr<udev_monitor, MonitorDeleter> monitor_;
    std::unique_ptr<QSocketNotifier> notifier_;  // declared last: gone before the socket it watches
};

}  // namespace fimbrel
