#pragma once

// Where the device monitor learns about HID interfaces: the system (hidapi enumeration plus a
// udev monitor) or a stand-in such as the virtual keyboard.

#include <functional>
#include <memory>
#include <vector>

#include "Helper/HIDDevice.h"

class HIDDeviceSource {
public:
    struct Callbacks {
        std::function<void(const HIDDeviceRef&)> added;    // an interface appeared
        std::function<void(const HIDDeviceRef&)> removed;  // that same handle went away
        // That same handle's node changed (its permissions, say); may be left empty.
        std::function<void(const HIDDeviceRef&)> changed;
    };

    virtual ~HIDDeviceSource() = default;

    // Reports every present interface that matches one of `match` through `added`, then every
    // arrival, change and removal, on the calling thread, until stop() is called. A removal carries
    // the handle its arrival carried.
    virtual void run(const std::vector<HIDMonitorData>& match, const Callbacks& callbacks) = 0;
    // Makes run() return soon; may be called from any thread, also before run().
    virtual void stop() = 0;
};

// The system's HID interfaces: hidapi (hidraw) enumeration at start, then udev events.
std::unique_ptr<HIDDeviceSource> makeSystemHIDDeviceSource();
