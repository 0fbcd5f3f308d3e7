#include <iostream>
#include <string>

#include "Catalogue/KeyCode.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/NotificationCenter.h"
#include "Language/DesktopLanguage.h"
#include "Language/LanguageText.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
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
    if (core_->hasTransport() || !kbHIDdevice) {
        return;
    }
    // The pages are made before the store opens, as when they are built at start-up; they read
    // the store only through the loads that follow.
    buildPages();
    initSQLite();
    // Read before the first connection's downloads, which record their own.
    const std::vector<DownloadRecord> unfinished = core_->unfinishedDownloads();
    setCurrentKeyboardMaps();
    rebuildKeyCodeLists();
    getAllProfile();
    // The profile the list selected: the one stored as selected, or the first.
    selectProfile(core_->currentProfile());
    core_->sendActiveLighting();
    initMacroList();
    core_->resendUnfinishedDownloads(unfinished);
    initFinish = true;
    // A store file that could not be opened is said; an unusable one may be moved aside.
    configPage().reportStoreNotOpened();
    emit connectDeviceFinished();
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
