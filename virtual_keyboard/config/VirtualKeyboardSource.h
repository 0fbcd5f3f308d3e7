#pragma once

// Stands in for the system's HID devices with the virtual keyboard: announces its interfaces
// when the watch starts (a keyboard plugged in before start-up), and its removal and return
// when unplug() and replug() are called here, on the watching thread like real events. An
// unplugging the keyboard does by itself (a fault) is reported the same way.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "Helper/HIDDeviceSource.h"
#include "VirtualConfigKeyboard.h"

namespace vkb {

class VirtualKeyboardSource final : public HIDDeviceSource {
public:
    explicit VirtualKeyboardSource(std::shared_ptr<VirtualConfigKeyboard> keyboard);
    ~VirtualKeyboardSource() override;
    VirtualKeyboardSource(const VirtualKeyboardSource&) = delete;
    VirtualKeyboardSource& operator=(const VirtualKeyboardSource&) = delete;

    void run(const std::vector<HIDMonitorData>& match, const Callbacks& callbacks) override;
    void stop() override;

    // Unplugs the keyboard and reports its interfaces as removed.
    void unplug();
    // Plugs it in again and reports the new interfaces as arrived.
    void replug();

    const std::shared_ptr<VirtualConfigKeyboard>& keyboard() const { return keyboard_; }

private:
    struct Event {
        bool added;
        HIDDeviceRef device;
    };

    std::shared_ptr<VirtualConfigKeyboard> keyboard_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Event> events_;
    bool running_ = false;
    bool stopped_ = false;
};

}  // namespace vkb
