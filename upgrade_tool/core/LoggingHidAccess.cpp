/*
 * Decorates each device made by another HidAccess: every call is forwarded to the inner device,
 * and feature transfers are also written to the shared report log under kReportId.
 */
#include "LoggingHidAccess.h"

namespace fimbrel {
namespace {

class LoggingDevice final : public FeatureDevice {
public:
    LoggingDevice(std::unique_ptr<FeatureDevice> inner, hidshared::ReportLog& log)
        : inner_(std::move(inner)), log_(log) {}
    void setIdentifiers(std::uint16_t v, std::uint16_t p) override { inner_->setIdentifiers(v, p); }
    bool open() override { return inner_->open(); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    // The set is logged before it is forwarded, so a rejected set still appears in the log.
    bool sendFeature(const Payload& payload) override {
        log_.logSet(kReportId, payload);
        return inner_->sendFeature(payload);
    }
    // A get that returned 0 or less leaves no log entry.
    int getFeature(Payload& payload) override {
        const int count = inner_->getFeature(payload);
        if (count > 0) log_.logGet(kReportId, payload);
        return count;
    }
    std::uint16_t releaseNumber() const override { return inner_->releaseNumber(); }

private:
    std::unique_ptr<FeatureDevice> inner_;
    hidshared::ReportLog& log_;
};

}  // namespace

std::unique_ptr<FeatureDevice> LoggingHidAccess::createDevice() {
    // The wrapper takes ownership of the inner device and holds the log by reference, so the log
    // must outlive every device handed out.
    return std::make_unique<LoggingDevice>(inner_.createDevice(), log_);
}

}  // namespace fimbrel
