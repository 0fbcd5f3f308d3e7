#include <QMetaObject>

#include <mutex>

#include "Core/KeyboardCore.h"
#include "View/KeyboardVIew/KeyboardViewController.h"

// What the core asks of the window: its thread, and the lines that tell the user about a change
// that has not reached the keyboard.

namespace {

// The short lines that say a change has not reached the keyboard yet.
constexpr int kTextSentOnReturn = 820;
constexpr int kTextNotTaken = 821;
// How long waitForDownloads waits by default.
constexpr std::chrono::milliseconds kSettleWait{10000};

}  // namespace

void KeyboardViewController::post(std::function<void()> call) {
    // Handed over under a lock of ours (the sender thread posts too), then one queued event per
    // call keeps each in its place among the other events.
    {
        const std::lock_guard lock(coreCallsMutex_);
        coreCalls_.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(this, "runCoreCall", Qt::QueuedConnection);
}

void KeyboardViewController::runCoreCall() {
    std::function<void()> call;
    {
        const std::lock_guard lock(coreCallsMutex_);
        if (coreCalls_.empty()) {
            return;
        }
        call = std::move(coreCalls_.front());
        coreCalls_.pop_front();
    }
    call();
}

void KeyboardViewController::changeWaitsForKeyboard() {
    ++changeTroubles_;
    showFeedback(kTextSentOnReturn);
}

void KeyboardViewController::changeNotTaken() {
    ++changeTroubles_;
    showFailure(kTextNotTaken);
}

void KeyboardViewController::changeNotStored() {
    ++changeTroubles_;
    showNotStored();
}

bool KeyboardViewController::waitForDownloads(std::chrono::milliseconds timeout) {
    return core_->waitForDownloads(timeout);
}

bool KeyboardViewController::waitForDownloads() { return waitForDownloads(kSettleWait); }

void KeyboardViewController::afterDownloads(std::function<void()> call) {
    core_->afterDownloads(std::move(call));
}
