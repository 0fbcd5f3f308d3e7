#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/NotificationCenter.h"
#include "Language/DesktopLanguage.h"
#include "Language/LanguageText.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/AlertSheet.h"

namespace {

// The line shown when a question was closed because the keyboard went away.
constexpr int kTextKeyboardDisconnected = 760;
constexpr int kTextQuestionClosed = 761;

}  // namespace

void KeyboardViewController::deviceConnected(const Notification& notification) {
    const std::optional<HIDDevice> device = hidDeviceFromNotificationObject(notification.object);
    if (!device) {
        return;
    }
    if (kbHIDdevice && kbHIDdevice->sameDevice(*device)) {
        return;
    }
    kbHIDdevice = device;
    keyboardTitle = uiText(kTitleTextKey);
    core_->keyboardArrived(device->device);
    QMetaObject::invokeMethod(this, &KeyboardViewController::refreshUI, Qt::QueuedConnection);
}

void KeyboardViewController::deviceDisconnected(const Notification& notification) {
    const std::optional<HIDDevice> device = hidDeviceFromNotificationObject(notification.object);
    if (!device) {
        return;
    }
    initFinish = false;
    if (!kbHIDdevice || !kbHIDdevice->sameDevice(*device)) {
        return;
    }
    kbHIDdevice.reset();
    core_->keyboardLeft();
    keyboardTitle = uiText(kTitleTextKey);
    QMetaObject::invokeMethod(this, &KeyboardViewController::refreshUI, Qt::QueuedConnection);
}

void KeyboardViewController::ConnectDevice() {
    if (core_->hasTransport() || !kbHIDdevice || connecting_) {
        return;
    }
    connecting_ = true;
    connectionSteps_.clear();
    for (std::function<void()>& step : firstConnectionSteps()) {
        connectionSteps_.push_back(std::move(step));
    }
    runConnectionStep();
}

std::vector<std::function<void()>> KeyboardViewController::firstConnectionSteps() {
    std::vector<std::function<void()>> steps;
    // The pages are made before the store opens, as when they are built at start-up; they read
    // the store only through the loads that follow. One page per pass.
    for (int page = 0; page < kPageBuildSteps; ++page) {
        steps.emplace_back([this] {
            if (!pagesBuilt()) {
                buildNextPage();
            }
        });
    }
    steps.emplace_back([this] {
        if (!kbHIDdevice) {
            // Gone before anything was opened: its next arrival starts the connection afresh.
            abandonConnection();
            return;
        }
        initSQLite();
        // What the connection queues goes out as one batch once it has all been loaded.
        core_->holdDownloads();
        // Read before the first connection's downloads, which record their own.
        connectionUnfinished_ = core_->unfinishedDownloads();
        setCurrentKeyboardMaps();
        rebuildKeyCodeLists();
    });
    for (std::function<void()>& step : profileLoadSteps()) {
        steps.emplace_back([this, step = std::move(step)] {
            if (core_->hasStore()) {
                step();
            }
        });
    }
    // The profile the list selected: the one stored as selected, or the first.
    steps.emplace_back([this] { selectProfile(core_->currentProfile()); });
    steps.emplace_back([this] {
        core_->sendActiveLighting();
        initMacroList();
        core_->resendUnfinishedDownloads(connectionUnfinished_);
        connectionUnfinished_.clear();
    });
    steps.emplace_back([this] { finishConnection(); });
    return steps;
}

void KeyboardViewController::runConnectionStep() {
    if (connectionSteps_.empty()) {
        return;
    }
    const std::function<void()> step = std::move(connectionSteps_.front());
    connectionSteps_.pop_front();
    step();
    if (!connectionSteps_.empty()) {
        // One step per pass of the event loop: input, paints and the sender's results are
        // handled between them.
        QMetaObject::invokeMethod(this, &KeyboardViewController::runConnectionStep,
                                  Qt::QueuedConnection);
    }
}

void KeyboardViewController::abandonConnection() {
    connectionSteps_.clear();
    connecting_ = false;
    pendingPage_.reset();
    pendingOpen_ = false;
    emit connectionLoadingEnded();
}

void KeyboardViewController::finishConnection() {
    connecting_ = false;
    // What the loading wrote over its passes (records it made up, selections it marked) is no
    // edit of the user's: the history starts empty, as with the store just opened.
    core_->history().clear();
    // Unplugged during the loading, the keyboard is away now; plugged in again meanwhile, what
    // was cut goes out again once the connection's own downloads have their results.
    initFinish = kbHIDdevice.has_value();
    core_->releaseHeldDownloads();
    if (replugDuringConnection_) {
        replugDuringConnection_ = false;
        afterDownloads([this] { core_->resendCutDownloads(); });
    }
    // A store file that could not be opened is said; an unusable one may be moved aside.
    configPage().reportStoreNotOpened();
    // What was asked for while loading: the settings opened, then the page chosen.
    if (std::exchange(pendingOpen_, false)) {
        button_keyboard_connect();
    }
    if (const std::optional<int> page = std::exchange(pendingPage_, std::nullopt)) {
        switchToPage(*page);
    }
    emit connectDeviceFinished();
    emit connectionLoadingEnded();
}

void KeyboardViewController::initSQLite() {
    if (kbHIDdevice) {
        core_->startTransport(kbHIDdevice->device);
    }
    core_->openStore(std::to_string(desktopLanguage()));
}

int KeyboardViewController::languageBeforeConnection() {
    return languageBeforeStore(korvelin::KeyboardCore::peekLanguage(kDeviceDBFileName));
}

void KeyboardViewController::closeKeyboardQuestions() {
    bool closed = false;
    for (AlertSheet* alert : findChildren<AlertSheet*>(AlertSheet::kObjectName)) {
        if (alert->aboutKeyboard() && alert->isVisible()) {
            alert->reject();
            closed = true;
        }
    }
    if (closed) {
        AlertSheet::showMessage(this, AlertSheet::Style::warning, kTextKeyboardDisconnected,
                                kTextQuestionClosed);
    }
}
