/*
 * Feeds a VirtualConfigKeyboard's presence to a device watcher as HID add and remove events. run
 * first announces the interfaces present at start, then delivers queued events on its own thread
 * until stop. unplug and replug, callable from any thread, including the keyboard's own unplug
 * handler during a set, change the keyboard and queue the events under the same mutex.
 */
#include "VirtualKeyboardSource.h"

#include <algorithm>

namespace vkb {

namespace {

// A device matches when any entry has its vendor and product id; an empty match list matches
// nothing.
bool matches(const HIDDeviceRef& device, const std::vector<HIDMonitorData>& match) {
    const HIDDevice d(device);
    return std::any_of(match.begin(), match.end(), [&](const HIDMonitorData& m) {
        return m.vendorId == d.vendorId && m.productId == d.productId;
    });
}

}  // namespace

VirtualKeyboardSource::VirtualKeyboardSource(std::shared_ptr<VirtualConfigKeyboard> keyboard)
    : keyboard_(std::move(keyboard)) {
    // Routes an unplug the keyboard triggers by itself through this source, so it is reported like
    // a real removal; the destructor removes this handler again before `this` is gone.
    keyboard_->setUnplugHandler([this] { unplug(); });
}

VirtualKeyboardSource::~VirtualKeyboardSource() { keyboard_->setUnplugHandler({}); }

void VirtualKeyboardSource::run(const std::vector<HIDMonitorData>& match, const Callbacks& callbacks) {
    std::vector<HIDDeviceRef> present;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        running_ = true;
        events_.clear();  // the present interfaces are announced below
        if (keyboard_->plugged()) present = keyboard_->interfaces();
    }
    for (const auto& device : present)
        if (matches(device, match) && callbacks.added) callbacks.added(device);

    std::unique_lock lock(mutex_);
    while (true) {
        // Waiting on the predicate covers spurious wake-ups; once stopped, queued events are
        // dropped undelivered.
        wake_.wait(lock, [this] { return stopped_ || !events_.empty(); });
        if (stopped_) break;
        const Event event = events_.front();
        events_.pop_front();
        // Callbacks run unlocked, so they may call unplug or replug without deadlocking on mutex_.
        lock.unlock();
        if (matches(event.device, match)) {
            const auto& callback = event.added ? callbacks.added : callbacks.removed;
            if (callback) callback(event.device);
        }
        lock.lock();
    }
    running_ = false;
}

void VirtualKeyboardSource::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    wake_.notify_all();
}

void VirtualKeyboardSource::unplug() {
    std::lock_guard lock(mutex_);
    if (!keyboard_->plugged()) return;
    // Taken before unplugging, so the removal events name the handles that are going.
    const auto gone = keyboard_->interfaces();
    keyboard_->unplug();
    for (const auto& device : gone) events_.push_back({false, device});
    wake_.notify_all();
}

void VirtualKeyboardSource::replug() {
    std::lock_guard lock(mutex_);
    if (keyboard_->plugged()) return;
    keyboard_->replug();
    for (const auto& device : keyboard_->interfaces()) events_.push_back({true, device});
    wake_.notify_all();
}

}  // namespace vkb
