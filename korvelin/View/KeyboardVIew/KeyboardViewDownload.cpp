#include <QMetaObject>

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
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void KeyboardViewController::changeWaitsForKeyboard() { showFeedback(kTextSentOnReturn); }

void KeyboardViewController::changeNotTaken() { showFailure(kTextNotTaken); }

void KeyboardViewController::changeNotStored() { showNotStored(); }

bool KeyboardViewController::waitForDownloads(std::chrono::milliseconds timeout) {
    return core_->waitForDownloads(timeout);
}

bool KeyboardViewController::waitForDownloads() { return waitForDownloads(kSettleWait); }

void KeyboardViewController::afterDownloads(std::function<void()> call) {
    core_->afterDownloads(std::move(call));
}
