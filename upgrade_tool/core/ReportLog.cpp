/*
 * Records feature-report traffic in a text file. LoggingHidAccess wraps each device of another
 * HidAccess in a LoggingDevice, which forwards every call and hands set and got payloads to one
 * shared ReportLog. ReportLog::write formats each payload as a hex line under a mutex and flushes
 * it.
 */
#include "ReportLog.h"

namespace fimbrel {
namespace {

constexpr const char* kReportIdText = "00";

class LoggingDevice final : public FeatureDevice {
public:
    LoggingDevice(std::unique_ptr<FeatureDevice> inner, ReportLog& log)
        : inner_(std::move(inner)), log_(log) {}
    void setIdentifiers(std::uint16_t v, std::uint16_t p) override { inner_->setIdentifiers(v, p); }
    bool open() override { return inner_->open(); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    bool sendFeature(const Payload& payload) override
    {
        log_.write("SET", payload);
        return inner_->sendFeature(payload);
    }
    int getFeature(Payload& payload) override
    {
        const int count = inner_->getFeature(payload);
        if (count > 0) log_.write("GET", payload);
        return count;
    }
    std::uint16_t releaseNumber() const override { return inner_->releaseNumber(); }

private:
    std::unique_ptr<FeatureDevice> inner_;
    ReportLog& log_;
};

}  // namespace

ReportLog::ReportLog(const std::string& path)
{
    if (!path.empty()) file_.reset(std::fopen(path.c_str(), "w"));
}

void ReportLog::write(const char* direction, const Payload& payload)
{
    std::lock_guard lock(mutex_);
    if (!file_) return;
    // The buffer holds the direction and report ID with their spaces (7 characters for SET or
    // GET), two hex digits per byte and the newline. The line is written by count, so the
    // terminator snprintf wrote is overwritten.
    char line[8 + 2 * kPayloadSize + 2];
    int at = std::snprintf(line, sizeof line, "%s %s ", direction, kReportIdText);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::uint8_t b : payload) {
        line[at++] = kDigits[b >> 4];
        line[at++] = kDigits[b & 0xF];
    }
    line[at++] = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(at), file_.get());
    std::fflush(file_.get());
}

std::unique_ptr<FeatureDevice> LoggingHidAccess::createDevice()
{
    return std::make_unique<LoggingDevice>(inner_.createDevice(), log_);
}

}  // namespace fimbrel
