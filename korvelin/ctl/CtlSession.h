#pragma once
// What one korvelinctl run works on: the keyboard, found as the window finds it, and the store
// through the editing core, with the core's calls run on this thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/KeyboardCore.h"
#include "Helper/HIDDevice.h"
#include "Helper/HIDDeviceSource.h"
#include "Helper/NotificationCenter.h"

class HIDDeviceMonitor;

namespace ctl {

class Session final : public korvelin::CoreHost {
public:
    // How long a run looks for the keyboard; the interfaces present are reported at once.
    static constexpr std::chrono::milliseconds kFindWait{1500};
    // How long a run waits for its downloads to reach the keyboard.
    static constexpr std::chrono::seconds kDownloadWait{30};

    // `source`: where the keyboard is looked for (nullptr: the system's HID devices).
    explicit Session(std::unique_ptr<HIDDeviceSource> source);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Looks for the keyboard (at most kFindWait), opens the store as the window does and makes the
    // stored profile (or the first) current. False when the store cannot be opened or read.
    bool open();
    bool keyboardPresent() const { return core_ && core_->keyboardPresent(); }
    korvelin::KeyboardCore& core() { return *core_; }
    // The interface language: the store's, else the desktop's.
    int language() const { return language_; }

    // Runs what the core posted and waits for the queued downloads; false when one did not reach
    // the keyboard or a write of the core's own was refused.
    bool finish();
    bool notStored() const { return notStored_; }

    // korvelin::CoreHost
    void post(std::function<void()> call) override;
    void changeWaitsForKeyboard() override { notTaken_ = true; }
    void changeNotTaken() override { notTaken_ = true; }
    void changeNotStored() override { notStored_ = true; }

private:
    // Runs the posted calls, also those they post, oldest first.
    void runPosted();
    std::optional<HIDDeviceRef> findKeyboard();

    NotificationCenter center_;
    std::unique_ptr<HIDDeviceMonitor> monitor_;
    std::thread watch_;
    std::mutex mutex_;
    std::condition_variable found_;
    std::optional<HIDDeviceRef> keyboard_;
    std::vector<std::function<void()>> posted_;
    std::unique_ptr<korvelin::KeyboardCore> core_;
    int language_ = 0;
    bool notTaken_ = false;
    bool notStored_ = false;
};

}  // namespace ctl
