#pragma once

// The virtual keyboard behind a permission gate: its interfaces are reported as they are, but
// open() succeeds only while the gate is open, as a hidraw node does once the user was given
// access to it.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "Helper/HIDDevice.h"
#include "Helper/HIDDeviceSource.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

class GatedInterface final : public HIDDeviceHandle {
public:
    GatedInterface(HIDDeviceRef inner, std::shared_ptr<std::atomic<bool>> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}

    std::optional<HIDPropertyValue> property(std::string_view key) const override {
        return inner_->property(key);
    }
    bool open() override { return gate_->load() && inner_->open(); }
    bool setFeatureReport(std::uint8_t reportId, std::span<const std::uint8_t> payload) override {
        return gate_->load() && inner_->setFeatureReport(reportId, payload);
    }
    std::optional<std::size_t> getFeatureReport(std::uint8_t reportId,
                                                std::span<std::uint8_t> payload) override {
        if (!gate_->load()) return std::nullopt;
        return inner_->getFeatureReport(reportId, payload);
    }

private:
    HIDDeviceRef inner_;
    std::shared_ptr<std::atomic<bool>> gate_;
};

class GatedKeyboardSource final : public HIDDeviceSource {
public:
    explicit GatedKeyboardSource(std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard)
        : inner_(std::move(keyboard)) {}

    void run(const std::vector<HIDMonitorData>& match, const Callbacks& callbacks) override {
        Callbacks wrapped;
        wrapped.added = [this, callbacks](const HIDDeviceRef& device) {
            if (callbacks.added) callbacks.added(wrap(device));
        };
        wrapped.removed = [this, callbacks](const HIDDeviceRef& device) {
            if (callbacks.removed) callbacks.removed(wrap(device));
        };
        inner_.run(match, wrapped);
    }
    void stop() override { inner_.stop(); }

    // Whether the interfaces open (shared by every interface, now and later).
    void setAccessible(bool accessible) { gate_->store(accessible); }

private:
    // One wrapper per interface, so arrival and removal carry the same handle.
    HIDDeviceRef wrap(const HIDDeviceRef& device) {
        std::lock_guard lock(mutex_);
        auto& wrapper = wrappers_[device];
        if (!wrapper) wrapper = std::make_shared<GatedInterface>(device, gate_);
        return wrapper;
    }

    vkb::VirtualKeyboardSource inner_;
    std::shared_ptr<std::atomic<bool>> gate_ = std::make_shared<std::atomic<bool>>(false);
    std::mutex mutex_;
    std::map<HIDDeviceRef, HIDDeviceRef> wrappers_;
};
