#pragma once

#include "FeatureDevice.h"

#include "hidshared/ReportLog.h"

#include <memory>

namespace fimbrel {

// Hands out devices of another HidAccess whose transfers are written to a report log as
// "SET 00 ..." / "GET 00 ...". Sets are logged as attempted; gets when they returned data.
class LoggingHidAccess final : public HidAccess {
public:
    LoggingHidAccess(HidAccess& inner, hidshared::ReportLog& log) : inner_(inner), log_(log) {}
    std::unique_ptr<FeatureDevice> createDevice() override;

private:
    HidAccess& inner_;
    hidshared::ReportLog& log_;
};

}  // namespace fimbrel
