#pragma once
// Turns the virtual keyboard's appearances on its bus into device arrivals: once when it is
// plugged in at start, and whenever it comes back after being off the bus (restarting into its
// boot loader). Polled on the owning thread.
#include <QObject>
#include <QTimer>

#include "VirtualUpgradeKeyboard.h"

namespace fimbrel {

class VirtualKeyboardArrivals : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 50;

    // keyboard must outlive this object.
    explicit VirtualKeyboardArrivals(const vkb::VirtualUpgradeKeyboard& keyboard,
                                     QObject* parent = nullptr);

    // Reports the plug-in at start (queued), then watches.
    void start();
    // One poll; public so that the watcher can be driven without a timer.
    void poll();

signals:
    void deviceArrived();

private:
    static bool onBus(vkb::BootMode mode);

    const vkb::VirtualUpgradeKeyboard& keyboard_;
    QTimer timer_;
    vkb::BootMode last_;
};

}  // namespace fimbrel
