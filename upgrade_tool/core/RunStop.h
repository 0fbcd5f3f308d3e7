#pragma once

#include "FeatureDevice.h"
#include "Timing.h"

#include <atomic>
#include <memory>

namespace fimbrel {

// Once stop is set, pauses return at once and every device transfer fails, so that a run
// being abandoned (its window closing) reaches its end quickly without touching the
// keyboard again.
class StoppableTiming final : public Timing {
public:
    StoppableTiming(Timing& inner, const std::atomic<bool>& stop) : inner_(inner), stop_(stop) {}
    void sleepMs(int ms) override {
        if (!stop_) inner_.sleepMs(ms);
    }
    std::uint64_t nowMs() const override { return inner_.nowMs(); }
    void setFineResolution(bool fine) override { inner_.setFineResolution(fine); }

private:
    Timing& inner_;
    const std::atomic<bool>& stop_;
};

class StoppableAccess final : public HidAccess {
public:
    StoppableAccess(HidAccess& inner, const std::atomic<bool>& stop) : inner_(inner), stop_(stop) {}
    std::unique_ptr<FeatureDevice> createDevice() override;

private:
    HidAccess& inner_;
    const std::atomic<bool>& stop_;
};

}  // namespace fimbrel
