/*
 * Wraps each device of another HidAccess so that, once the shared stop flag is set, opening and
 * sending fail and getting returns -1 without reaching the inner device. Close, identifiers and
 * release number still pass through, so an abandoned run can still close its handle.
 */
#include "RunStop.h"

namespace fimbrel {
namespace {

class StoppableDevice final : public FeatureDevice {
public:
    StoppableDevice(std::unique_ptr<FeatureDevice> inner, const std::atomic<bool>& stop)
        : inner_(std::move(inner)), stop_(stop) {}
    void setIdentifiers(std::uint16_t v, std::uint16_t p) override { inner_->setIdentifiers(v, p); }
    bool open() override { return !stop_ && inner_->open(); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    bool sendFeature(const Payload& payload) override { return !stop_ && inner_->sendFeature(payload); }
    int getFeature(Payload& payload) override { return stop_ ? -1 : inner_->getFeature(payload); }
    std::uint16_t releaseNumber() const override { return inner_->releaseNumber(); }

private:
    std::unique_ptr<FeatureDevice> inner_;
    const std::atomic<bool>& stop_;
};

}  // namespace

std::unique_ptr<FeatureDevice> StoppableAccess::createDevice() {
    return std::make_unique<StoppableDevice>(inner_.createDevice(), stop_);
}

}  // namespace fimbrel
