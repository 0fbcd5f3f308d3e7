/*
 * Runs one korvelinctl session. A HID monitor on its own thread looks for the keyboard and wakes
 * the waiting thread through a mutex and condition variable; a KeyboardCore then opens the store
 * and selects a profile. The core hands work back through post, which queues it under the same
 * mutex, and runPosted drains the queue on the calling thread. The core's refusals set notTaken_
 * and notStored_, which open and finish report. open must come before core or finish, since core_
 * is created there.
 */
#include "ctl/CtlSession.h"

#include <algorithm>

#include "Core/StoreFile.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Language/DesktopLanguage.h"

namespace ctl {

Session::Session(std::unique_ptr<HIDDeviceSource> source)
    : monitor_(std::make_unique<HIDDeviceMonitor>(std::vector<HIDMonitorData>{{vendor_id, product_id}},
                                                  HIDDeviceMonitor::kInputReportSize, std::move(source),
                                                  &center_)),
      language_(
          languageBeforeStore(korvelin::KeyboardCore::peekLanguage(korvelin::kKeyboardStoreFile))) {
    // Runs on the monitor's thread. Only the first connected device is kept, and every connection
    // wakes the waiter, whose predicate checks keyboard_.
    center_.addObserver(HIDDeviceConnected, [this](const Notification& notification) {
        const std::optional<HIDDevice> device = hidDeviceFromNotificationObject(notification.object);
        if (!device) return;
        const std::lock_guard lock(mutex_);
        if (!keyboard_) keyboard_ = device->device;
        found_.notify_all();
    });
}

Session::~Session() {
    // The sender uses the transport and posts here: it ends first, then the watch.
    core_.reset();
    monitor_->stop();
    if (watch_.joinable()) watch_.join();
}

std::optional<HIDDeviceRef> Session::findKeyboard() {
    // Call at most once: watch_ is assigned here and joined only in the destructor.
    watch_ = std::thread([this] { monitor_->start(); });
    std::unique_lock lock(mutex_);
    // Returns empty after kFindWait when no keyboard has connected.
    found_.wait_for(lock, kFindWait, [this] { return keyboard_.has_value(); });
    return keyboard_;
}

bool Session::open() {
    const std::optional<HIDDeviceRef> keyboard = findKeyboard();
    core_ = std::make_unique<korvelin::KeyboardCore>(*this, korvelin::kKeyboardStoreFile);
    if (keyboard) core_->startTransport(*keyboard);
    core_->openStore(std::to_string(desktopLanguage()));
    if (!core_->storeOpen()) return false;
    if (keyboard) core_->keyboardArrived(*keyboard);
    // Replaces the language peeked at construction with the one the opened store holds.
    language_ = languageBeforeStore(core_->system().language());

    const std::vector<korvelin::Profile> profiles = core_->profiles().list();
    if (profiles.empty()) return false;
    // The stored selection is used only when it names a listed profile; otherwise the first listed
    // profile is used.
    std::int64_t profile = profiles.front().id;
    if (const std::optional<std::int64_t> stored = core_->profiles().storedSelection();
        stored && std::any_of(profiles.begin(), profiles.end(),
                              [&](const korvelin::Profile& p) { return p.id == *stored; })) {
        profile = *stored;
    }
    core_->selectProfile(profile);
    // A write the core refused while opening or selecting makes open fail.
    return !notStored_;
}

void Session::post(std::function<void()> call) {
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(call));
}

// Swapping under the lock lets a call post more work without deadlock. The loop repeats until a
// pass finds nothing queued.
void Session::runPosted() {
    for (;;) {
        std::vector<std::function<void()>> calls;
        {
            const std::lock_guard lock(mutex_);
            calls.swap(posted_);
        }
        if (calls.empty()) return;
        for (const auto& call : calls) call();
    }
}

bool Session::finish() {
    runPosted();
    // Draining before the wait lets posted work queue its downloads. Draining after it runs what
    // the download results posted.
    const bool sent = core_->waitForDownloads(kDownloadWait);
    runPosted();
    return sent && !notTaken_ && !notStored_;
}

}  // namespace ctl
