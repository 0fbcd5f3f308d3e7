#pragma once

#include "FeatureDevice.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fimbrel {

class ProgressSink;
class Timing;

// The boot-loader protocol: switching the keyboard into its boot loader, the boot loader's
// handshake, writing and verifying the image. Every operation returns a result code
// (ResultCodes.h). Progress (0-100) is readable from any thread and every value set is also
// posted to the ProgressSink.
class IspEngine {
public:
    IspEngine(Timing& timing, ProgressSink& sink);

    void setDevice(FeatureDevice* device) { device_ = device; }
    void setPauseMs(int ms) { pauseMs_ = ms; }
    int pauseMs() const { return pauseMs_; }
    int progress() const { return progress_; }
    std::uint32_t checksum() const { return checksum_; }

    int SwitchToBootLoader(std::uint16_t codeSecurity);
    int BootLoaderHandshake(std::uint16_t codeSecurity);
    int WriteImage(const std::uint8_t* image, std::size_t length);
    int VerifyImage();
    // 18 when the open device's release number written in lower-case hex without leading
    // zeros equals version, else 19.
    int CompareVersion(const std::string& version) const;

private:
    void pause();
    void setProgress(int value);
    bool send(const Payload& packet);
    bool readReplyThreeAttempts(Payload& reply);

    Timing& timing_;
    ProgressSink& sink_;
    FeatureDevice* device_ = nullptr;
    std::atomic<int> pauseMs_{15};
    std::atomic<int> progress_{0};
    std::uint32_t checksum_ = 0;
    std::uint16_t codeSecurity_ = 0;
};

}  // namespace fimbrel
