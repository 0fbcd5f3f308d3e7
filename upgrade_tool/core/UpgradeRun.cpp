#include "UpgradeRun.h"

#include "FirmwareImage.h"
#include "IniFile.h"
#include "IspProtocol.h"
#include "PackageNames.h"
#include "ProgressMessage.h"
#include "ResultCodes.h"
#include "Timing.h"
#include "UpgradeObserver.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fimbrel {
namespace {

constexpr const char* kUiSection = "UISettings";
constexpr int kBootLoaderAttempts = 6;
constexpr int kBootLoaderWaitMs = 1000;
constexpr int kFinishWaitMs = 100;

// Values posted to the packing tool besides the progress percentages.
constexpr int kPostRunStarted = 10;
constexpr int kPostRunSucceeded = 100;
constexpr int kPostFailureShown = 200;
constexpr int kPostNoKeyboard = 520;

}  // namespace

UpgradeRun::UpgradeRun(HidAccess& hid, Timing& timing, ProgressSink& progressSink,
                       UpgradeObserver& observer)
    : hid_(hid, stop_),
      timing_(timing, stop_),
      sink_(progressSink),
      observer_(observer),
      engine_(timing_, progressSink) {}

UpgradeRun::~UpgradeRun() {
    requestStop();
    waitForWorker();
}

void UpgradeRun::setWorkFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    workFolder_ = std::move(folder);
}

void UpgradeRun::setSettings(const UpgradeSettings& settings) {
    settings_ = settings;
    setCurrentEntry(settings.current);
}

std::string UpgradeRun::statusText() const {
    std::lock_guard lock(mutex_);
    return statusText_;
}

void UpgradeRun::setStatusText(std::string text) {
    std::lock_guard lock(mutex_);
    statusText_ = std::move(text);
}

DeviceEntry UpgradeRun::currentEntry() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void UpgradeRun::setCurrentEntry(const DeviceEntry& entry) {
    std::lock_guard lock(mutex_);
    current_ = entry;
}

std::string UpgradeRun::uiText(const char* key) const {
    // Texts are read from the settings file at the moment they are shown.
    return IniFile::Load(FindPackageFile(workFolder_, kSettingsFileName)).readText(kUiSection, key);
}

void UpgradeRun::notifyStatus() {
    if (!stop_) observer_.statusChanged();
}

void UpgradeRun::notifyStopTimer() {
    if (!stop_) observer_.stopProgressTimer();
}

void UpgradeRun::showText(const char* key) {
    lineCode_ = 0;
    setStatusText(uiText(key));
    notifyStatus();
}

void UpgradeRun::startUpgrade() {
    // A previous worker has at most its last statements left once busy is clear.
    waitForWorker();
    stop_ = false;
    lastVerificationMs_ = 0;
    showText("ISPStartMsg");
    busy_ = true;
    // Posted before the worker exists, so the packing tool never sees it after the run's own messages.
    if (silent_) sink_.post(kPostRunStarted);
    worker_ = std::thread([this] { RunUpgrade(); });
}

void UpgradeRun::waitForWorker() {
    if (worker_.joinable()) worker_.join();
}

void UpgradeRun::TryBootLoaderUpgrade() {
    lastVerificationMs_ = 0;
    const DeviceEntry entry = currentEntry();
    std::unique_ptr<FeatureDevice> device = hid_.createDevice();
    device->setIdentifiers(entry.bootVid, entry.bootPid);
    if (!device->open()) {
        result_ = kResultNotFound;
        return;
    }
    engine_.setPauseMs(settings_.pauseMs);
    engine_.setDevice(device.get());
    showText("ISPBootMode");

    auto fail = [&](int code) {
        result_ = code;
        engine_.setDevice(nullptr);
        device.reset();
        ShowFailure();
    };

    int code = engine_.BootLoaderHandshake(entry.codeSecurity);
    if (code != kResultSuccess) return fail(code);

    std::vector<std::uint8_t> image(kFirmwareImageSize, 0);
    std::size_t length = 0;
    code = PrepareImage(FindPackageFile(workFolder_, entry.fwName), workFolder_, image.data(), length,
                        timing_);
    if (code != kResultSuccess) return fail(code);

    showText("ISPWritingData");
    code = engine_.WriteImage(image.data(), length);
    if (code != kResultSuccess) return fail(code);

    code = engine_.VerifyImage();
    lastVerificationMs_ = timing_.nowMs();
    if (code != kResultSuccess) return fail(code);

    result_ = kResultSuccess;
    showText("ISPSuccessMSG");
    engine_.setDevice(nullptr);
}

void UpgradeRun::ShowFailure() {
    notifyStopTimer();
    // The busy flag is cleared only when the worker ends: a failed attempt may be followed
    // by further attempts of the same run.
    const int code = result_;
    if (code == kResultSuccess) return;
    if (silent_) sink_.post(kPostFailureShown);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "  %d", code);
    setStatusText(uiText("ISPNoDevice") + suffix);
    lineCode_ = code;
    notifyStatus();
}

void UpgradeRun::RunUpgrade() {
    result_ = kResultSuccess;
    workerDevice_ = hid_.createDevice();
    engine_.setPauseMs(settings_.pauseMs);
    engine_.setDevice(workerDevice_.get());

    // Ends a run that stops before the finish step; a silent run still closes its window.
    auto endWithoutFinish = [&] {
        engine_.setDevice(nullptr);
        workerDevice_.reset();
        busy_ = false;
        if (silent_ && !stop_) observer_.closeRequested(result_);
    };

    // A missing firmware file ends the run before any keyboard is asked for anything, so no
    // keyboard is left waiting in its boot loader.
    const bool firmwareMissing = std::any_of(
        settings_.devices.begin(), settings_.devices.end(), [this](const DeviceEntry& entry) {
            std::error_code ec;
            return !std::filesystem::is_regular_file(FindPackageFile(workFolder_, entry.fwName), ec);
        });
    if (firmwareMissing) {
        result_ = kResultNotFound;
        ShowFailure();
    }

    bool upgraded = false;
    // Phase 1: a keyboard left in its boot loader.
    for (std::size_t i = 0; !firmwareMissing && i < settings_.devices.size(); ++i) {
        const DeviceEntry& entry = settings_.devices[i];
        setCurrentEntry(entry);
        TryBootLoaderUpgrade();
        if (result_ == kResultSuccess) {
            upgraded = true;
            break;
        }
        // A stopped run keeps the code of the step it stopped.
        if (stop_) break;
    }

    // Phase 2: the keyboard in normal mode.
    for (std::size_t i = 0; !firmwareMissing && !upgraded && !stop_ && i < settings_.devices.size();
         ++i) {
        const DeviceEntry& entry = settings_.devices[i];
        setCurrentEntry(entry);
        if (!workerDevice_) workerDevice_ = hid_.createDevice();
        workerDevice_->close();
        workerDevice_->setIdentifiers(entry.vid, entry.pid);
        if (workerDevice_->open()) {
            engine_.setPauseMs(settings_.pauseMs);
            engine_.setDevice(workerDevice_.get());
            if (automatic_ && !entry.fwVersion.empty() &&
                engine_.CompareVersion(entry.fwVersion) == kResultVersionEqual) {
                result_ = kResultVersionEqual;
                showText("FWVersionSame");
                notifyStopTimer();
                return endWithoutFinish();
            }
            result_ = engine_.SwitchToBootLoader(entry.codeSecurity);
            if (result_ != kResultSuccess) {
                engine_.setDevice(nullptr);
                workerDevice_.reset();
                ShowFailure();
                return endWithoutFinish();
            }
            for (int attempt = 0; attempt < kBootLoaderAttempts && !upgraded; ++attempt) {
                timing_.sleepMs(kBootLoaderWaitMs);
                if (stop_) break;
                TryBootLoaderUpgrade();
                upgraded = result_ == kResultSuccess;
            }
        } else if (i + 1 == settings_.devices.size()) {
            result_ = kResultNotFound;
            showText("ISPNoDevice");
            if (silent_) sink_.post(kPostNoKeyboard);
            ShowFailure();
        }
    }

    // Finish.
    engine_.setDevice(nullptr);
    workerDevice_.reset();
    // A silent run exits with the code its last status line shows: a failure line left by an
    // attempt stands even when a later attempt found no boot loader.
    const int code = result_ != kResultSuccess && lineCode_ != 0 ? lineCode_.load() : result_.load();
    if (code == kResultSuccess) {
        if (silent_) sink_.post(kPostRunSucceeded);
        timing_.sleepMs(kFinishWaitMs);
    }
    busy_ = false;
    if (silent_ && !stop_) observer_.closeRequested(code);
}

}  // namespace fimbrel
