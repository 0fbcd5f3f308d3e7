#pragma once

#include "FeatureDevice.h"
#include "IspEngine.h"
#include "RunStop.h"
#include "UpgradeSettings.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace fimbrel {

class ProgressSink;
class Timing;
class UpgradeObserver;

// One upgrade run after another on a worker thread: the device table is tried first in the
// boot loader (phase 1), then in normal mode (phase 2); progress, status text and the close
// request reach the window through UpgradeObserver and the shared values below.
//
// Window-side use:
//   UpgradeRun run(hidAccess, timing, progressSink, observer);
//   run.setWorkFolder(WorkFolder()); run.setSettings(settings); run.setSilent(silent);
//   run.setAutomatic(settings.automatic);
//   if (!run.busy()) run.startUpgrade();   // Start button, device arrival or silent start
//   ... a 16 ms timer reads run.progress(); paint reads run.statusText() ...
// The objects passed in must outlive the UpgradeRun. Its destructor abandons a run still
// going (requestStop) and waits for the worker.
class UpgradeRun {
public:
    UpgradeRun(HidAccess& hid, Timing& timing, ProgressSink& progressSink, UpgradeObserver& observer);
    ~UpgradeRun();
    UpgradeRun(const UpgradeRun&) = delete;
    UpgradeRun& operator=(const UpgradeRun&) = delete;

    // Configuration, set from the window thread while no run is busy.
    void setWorkFolder(std::string folder);  // with its trailing separator
    void setSettings(const UpgradeSettings& settings);
    void setSilent(bool silent) { silent_ = silent; }
    void setAutomatic(bool automatic) { automatic_ = automatic; }
    bool silent() const { return silent_; }
    bool automatic() const { return automatic_; }

    // Starts a run: time of the last verification = 0, status text = ISPStartMsg, busy,
    // worker thread started, in silent mode 10 posted. Call it from the window thread when
    // busy() was false (the caller may set busy itself first); a previous worker still
    // running is waited for.
    void startUpgrade();
    // Waits until the worker thread (if any) has ended.
    void waitForWorker();
    // Abandons the current run: no further transfer reaches the keyboard, pauses end at once
    // and the observer is not called again. For a window that closes while busy.
    void requestStop() { stop_ = true; }

    // Worker body; runs on the calling thread (tests call it directly).
    void RunUpgrade();
    // One attempt on the boot loader of the current entry; leaves its code in result().
    void TryBootLoaderUpgrade();
    // Shows result() as a failure line (nothing when it is 0).
    void ShowFailure();

    // Shared state, readable from any thread.
    std::string statusText() const;
    void setStatusText(std::string text);
    int progress() const { return engine_.progress(); }
    bool busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }
    int result() const { return result_; }
    std::uint64_t lastVerificationMs() const { return lastVerificationMs_; }
    DeviceEntry currentEntry() const;

    IspEngine& engine() { return engine_; }

private:
    std::string uiText(const char* key) const;
    void notifyStatus();
    void notifyStopTimer();
    void showText(const char* key);
    void setCurrentEntry(const DeviceEntry& entry);

    std::atomic<bool> stop_{false};
    StoppableAccess hid_;
    StoppableTiming timing_;
    ProgressSink& sink_;
    UpgradeObserver& observer_;
    IspEngine engine_;

    std::string workFolder_;
    UpgradeSettings settings_;
    std::atomic<bool> silent_{false};
    std::atomic<bool> automatic_{false};

    std::atomic<bool> busy_{false};
    std::atomic<int> result_{0};
    // The code the status line shows when it is a failure line, 0 when it is any other text.
    std::atomic<int> lineCode_{0};
    std::atomic<std::uint64_t> lastVerificationMs_{0};
    mutable std::mutex mutex_;  // guards statusText_ and current_
    std::string statusText_;
    DeviceEntry current_;

    std::unique_ptr<FeatureDevice> workerDevice_;
    std::thread worker_;
};

}  // namespace fimbrel
