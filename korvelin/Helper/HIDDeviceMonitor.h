#pragma once

// Watches the system's HID interfaces and announces the arrival and removal of the keyboard's
// configuration interface on the default notification centre:
//   "HIDDeviceConnected" / "HIDDeviceDisconnected", object {"device": HIDDevice}.
// start() is the body of a dedicated thread; the notifications are posted on that thread.

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Helper/HIDDevice.h"
#include "Helper/HIDDeviceSource.h"

Q_DECLARE_METATYPE(HIDDevice)

class NotificationCenter;

inline const QString HIDDeviceConnected = QStringLiteral("HIDDeviceConnected");
inline const QString HIDDeviceDisconnected = QStringLiteral("HIDDeviceDisconnected");
// Key of the notification object's dictionary that holds the HIDDevice.
inline const QString kHIDDeviceNotificationKey = QStringLiteral("device");

// The notification object for `device`: a QVariantMap {"device": HIDDevice}.
QVariant hidDeviceNotificationObject(const HIDDevice& device);
// The HIDDevice under "device" in a notification object; nothing when it is not there.
std::optional<HIDDevice> hidDeviceFromNotificationObject(const QVariant& object);

class HIDDeviceMonitor {
public:
    // `source` nullptr: the system's devices. `center` nullptr: the default centre.
    HIDDeviceMonitor(std::vector<HIDMonitorData> vp, int reportSize,
                     std::unique_ptr<HIDDeviceSource> source = nullptr,
                     NotificationCenter* center = nullptr);
    ~HIDDeviceMonitor();
    HIDDeviceMonitor(const HIDDeviceMonitor&) = delete;
    HIDDeviceMonitor& operator=(const HIDDeviceMonitor&) = delete;

    // Runs the watch on the calling thread until stop(): announces the interfaces present now,
    // then every arrival and removal.
    void start();
    // Ends start() (for shutdown); callable from any thread.
    void stop();

    // Describes an interface that appeared and gives it an input-report buffer. Posts
    // HIDDeviceConnected and returns true when it is the keyboard's configuration interface
    // (identifiers in vp and a 64-byte maximum feature report).
    bool rawDeviceAdded(int result, void* sender, const HIDDeviceRef& device);
    // Releases the interface's buffer; posts HIDDeviceDisconnected and returns true when it
    // passes the same test.
    bool rawDeviceRemoved(int result, void* sender, const HIDDeviceRef& device);
    // Input reports of matched interfaces arrive here; nothing reads them.
    static void inputCallback(void* context, int result, void* sender, std::uint8_t* report,
                              std::size_t length);

    const std::vector<HIDMonitorData>& vp() const { return vp_; }
    int reportSize() const { return reportSize_; }
    // Number of interfaces that currently hold an input-report buffer.
    std::size_t inputBufferCount() const;

private:
    bool isConfigInterface(const HIDDevice& device) const;

    std::vector<HIDMonitorData> vp_;
    int reportSize_;
    std::unique_ptr<HIDDeviceSource> source_;
    NotificationCenter* center_;
    mutable std::mutex buffersMutex_;
    std::map<HIDDeviceRef, std::vector<std::uint8_t>> inputBuffers_;
};
