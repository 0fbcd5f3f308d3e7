#pragma once

namespace fimbrel {

// What an upgrade run tells its window. Every call comes from the worker thread; the
// window forwards it to its own thread (for Qt: a queued invocation). Shared values
// (status text, progress, busy flag, result, time of the last verification) are read from
// UpgradeRun at any time from any thread.
class UpgradeObserver {
public:
    virtual ~UpgradeObserver() = default;
    // The status text changed: repaint (read UpgradeRun::statusText()).
    virtual void statusChanged() {}
    // Stop the progress animation timer (failure line shown or version-check exit).
    virtual void stopProgressTimer() {}
    // Silent mode finished: close the window as the Exit button does; the process exits
    // with resultCode.
    virtual void closeRequested(int /*resultCode*/) {}
};

}  // namespace fimbrel
