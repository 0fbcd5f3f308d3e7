#pragma once

#include "FeatureDevice.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace fimbrel {

// Writes one line per feature report set or got, flushed at once:
// "SET 00 <128 lower-case hex digits>" / "GET 00 <...>" (report ID, then the payload).
class ReportLog {
public:
    // An empty path or a file that cannot be created logs nothing.
    explicit ReportLog(const std::string& path);
    void write(const char* direction, const Payload& payload);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::mutex mutex_;
    std::unique_ptr<std::FILE, Closer> file_;
};

// Hands out devices of another HidAccess whose transfers are written to a ReportLog.
// Sets are logged as attempted; gets when they returned data.
class LoggingHidAccess final : public HidAccess {
public:
    LoggingHidAccess(HidAccess& inner, ReportLog& log) : inner_(inner), log_(log) {}
    std::unique_ptr<FeatureDevice> createDevice() override;

private:
    HidAccess& inner_;
    ReportLog& log_;
};

}  // namespace fimbrel
