#pragma once

// Watches the system's HID interfaces and announces the arrival and removal of the keyboard's
// configuration interface on the default notification centre:
//   "HIDDeviceConnected" / "HIDDeviceDisconnected", object {"device": HIDDevice}.
// An interface is announced once it opens; one that does not open is kept pending and tried
// again when its node changes or on retryPending().
// start() is the body of a dedicated thread; the notifications are posted on that thread
// (retryPending() posts on its caller's). Connections and removals are posted under one lock,
// so their observers must not call back into the monitor.

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "Helper/HIDDevice.h"
#include "Helper/HIDDeviceSource.h"

Q_DECLARE_METATYPE(HIDDevice)

class NotificationCenter;

inline const QString HIDDeviceConnected = QStringLiteral("HIDDeviceConnected");
inline const QString HIDDeviceDisconnected = QStringLiteral("HIDDeviceDisconnected");
// A configuration interface that cannot be opened (no permission, say) arrived or went away;
// same object. Whoever shows why the keyboard is not usable looks again.
inline const QString HIDDeviceAccessChanged = QStringLiteral("HIDDeviceAccessChanged");
// Key of the notification object's dictionary that holds the HIDDevice.
inline const QString kHIDDeviceNotificationKey = QStringLiteral("device");

// The notification object for `device`: a QVariantMap {"device": HIDDevice}.
QVariant hidDeviceNotificationObject(const HIDDevice& device);
// The HIDDevice under "device" in a notification object; nothing when it is not there.
std::optional<HIDDevice> hidDeviceFromNotificationObject(const QVariant& object);

class HIDDeviceMonitor {
public:
    // Input-report buffer size the programs give each matched interface.
    static constexpr int kInputReportSize = 64;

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

    // Describes an interface that appeared and gives it an input-report buffer. Returns true
    // when it is the keyboard's configuration interface (identifiers in vp and a 64-byte
    // maximum feature report); such an interface is opened and HIDDeviceConnected posted, or,
    // when it does not open, kept pending and HIDDeviceAccessChanged posted.
    bool rawDeviceAdded(int result, void* sender, const HIDDeviceRef& device);
    // Releases the interface's buffer; returns true when it passes the same test, posting
    // HIDDeviceAccessChanged for a pending interface and HIDDeviceDisconnected otherwise.
    bool rawDeviceRemoved(int result, void* sender, const HIDDeviceRef& device);
    // The interface's node changed: a pending interface is tried again. True when it opened
    // now (and HIDDeviceConnected was posted).
    bool rawDeviceChanged(const HIDDeviceRef& device);
    // Tries every pending interface again (after access was granted); returns how many opened.
    // Callable from any thread.
    int retryPending();
    // Input reports of matched interfaces arrive here; nothing reads them.
    static void inputCallback(void* context, int result, void* sender, std::uint8_t* report,
                              std::size_t length);

    const std::vector<HIDMonitorData>& vp() const { return vp_; }
    int reportSize() const { return reportSize_; }
    // Number of interfaces that currently hold an input-report buffer.
    std::size_t inputBufferCount() const;

private:
    bool isConfigInterface(const HIDDevice& device) const;
    // Opens a pending interface; when it opens it leaves the pending set and is announced.
    bool openPending(const HIDDeviceRef& device);

    std::vector<HIDMonitorData> vp_;
    int reportSize_;
    std::unique_ptr<HIDDeviceSource> source_;
    NotificationCenter* center_;
    mutable std::mutex buffersMutex_;
    std::map<HIDDeviceRef, std::vector<std::uint8_t>> inputBuffers_;
    mutable std::mutex pendingMutex_;
    std::set<HIDDeviceRef> pending_;  // configuration interfaces that did not open yet
};
