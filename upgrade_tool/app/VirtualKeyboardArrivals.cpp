/*
 * Polls the virtual keyboard's boot mode every 50 ms and emits deviceArrived when it moves from
 * off the bus to Normal or BootLoader.
 */
#include "VirtualKeyboardArrivals.h"

namespace fimbrel {

VirtualKeyboardArrivals::VirtualKeyboardArrivals(const vkb::VirtualUpgradeKeyboard& keyboard,
                                                 QObject* parent)
    : QObject(parent), keyboard_(keyboard), last_(keyboard.mode()) {
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, &VirtualKeyboardArrivals::poll);
}

bool VirtualKeyboardArrivals::onBus(vkb::BootMode mode) {
    return mode == vkb::BootMode::Normal || mode == vkb::BootMode::BootLoader;
}

void VirtualKeyboardArrivals::start() {
    if (onBus(last_))
        QMetaObject::invokeMethod(this, &VirtualKeyboardArrivals::deviceArrived, Qt::QueuedConnection);
    timer_.start();
}

void VirtualKeyboardArrivals::poll() {
    const vkb::BootMode now = keyboard_.mode();
    // A switch straight from Normal to BootLoader is not an arrival; only a return from an off-bus
    // mode counts.
    const bool arrived = onBus(now) && !onBus(last_);
    last_ = now;
    if (arrived) emit deviceArrived();
}

}  // namespace fimbrel
