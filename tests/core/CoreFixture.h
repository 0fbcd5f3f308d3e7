#pragma once

// A core over the virtual keyboard and a store in a temporary folder, without a window: what the
// models' tests edit through. The host runs posted calls when the test lets it (settle), as the
// window's event loop would after the current event.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/KeyboardCore.h"
#include "DownloadNames.h"
#include "SQLite/DeviceSQLite.h"
#include "VirtualConfigKeyboard.h"

namespace coretest {

// Counts what the core tells the user and keeps the calls it posts until run.
class RecordingHost : public korvelin::CoreHost {
public:
    // Any thread (the sender posts its results).
    void post(std::function<void()> call) override {
        const std::lock_guard lock(mutex);
        posted.push_back(std::move(call));
    }
    void changeWaitsForKeyboard() override { ++waitsForKeyboard; }
    void changeNotTaken() override { ++notTaken; }
    void changeNotStored() override { ++notStored; }

    // Runs the posted calls, also those they post, oldest first.
    void runPosted() {
        for (;;) {
            std::vector<std::function<void()>> calls;
            {
                const std::lock_guard lock(mutex);
                calls.swap(posted);
            }
            if (calls.empty()) {
                return;
            }
            for (const auto& call : calls) {
                call();
            }
        }
    }

    std::mutex mutex;
    std::vector<std::function<void()>> posted;  // guarded by mutex
    int waitsForKeyboard = 0;
    int notTaken = 0;
    int notStored = 0;
};

class CoreTest : public ::testing::Test {
protected:
    static constexpr const char* kStoreFile = "device_keyboard_81k_v2.sqlite3";

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvcore-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        core_ = std::make_unique<korvelin::KeyboardCore>(host_, kStoreFile);
        core_->openStore(DeviceSQLite::kFactoryLanguage);
        ASSERT_TRUE(core_->storeOpen());
        core_->startTransport(keyboard_.configInterface());
        core_->keyboardArrived(keyboard_.configInterface());
        core_->selectProfile(1);
    }

    void TearDown() override {
        core_.reset();
        EXPECT_TRUE(keyboard_.problems().empty()) << ::testing::PrintToString(keyboard_.problems());
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Lets the sender send everything queued and takes the results; the keyboard then holds
    // what the core sent.
    vkb::VirtualConfigKeyboard& settled() {
        host_.runPosted();
        EXPECT_TRUE(core_->waitForDownloads(std::chrono::seconds(10))) << "downloads still queued";
        host_.runPosted();
        return keyboard_;
    }

    std::vector<std::string> downloads() { return testsupport::downloadsOf(settled()); }

    korvelin::KeyboardCore& core() { return *core_; }
    DeviceSQLite& store() { return *core_->store(); }

    RecordingHost host_;
    vkb::VirtualConfigKeyboard keyboard_;
    std::unique_ptr<korvelin::KeyboardCore> core_;
    std::filesystem::path root_;
};

// A second store beside the test's, with a keyboard of its own, connected with profile 1
// current and its first downloads sent: where what the test's core exported is imported. Its
// keyboard must have seen no protocol problem by the end. Needs the test's store folder
// (CoreTest::SetUp) to exist first.
class SecondCore {
public:
    SecondCore() {
        core_ = std::make_unique<korvelin::KeyboardCore>(host, "fresh.sqlite3");
        core_->openStore(DeviceSQLite::kFactoryLanguage);
        EXPECT_TRUE(core_->storeOpen());
        core_->startTransport(keyboard.configInterface());
        core_->keyboardArrived(keyboard.configInterface());
        core_->selectProfile(1);
        settle();
        keyboard.clearObservations();
    }
    ~SecondCore() {
        core_.reset();
        EXPECT_TRUE(keyboard.problems().empty()) << ::testing::PrintToString(keyboard.problems());
    }
    SecondCore(const SecondCore&) = delete;
    SecondCore& operator=(const SecondCore&) = delete;

    // Lets the sender send everything queued and takes the results.
    void settle() {
        host.runPosted();
        EXPECT_TRUE(core_->waitForDownloads(std::chrono::seconds(10))) << "downloads still queued";
        host.runPosted();
    }

    korvelin::KeyboardCore& core() { return *core_; }

    RecordingHost host;
    vkb::VirtualConfigKeyboard keyboard;

private:
    std::unique_ptr<korvelin::KeyboardCore> core_;
};

}  // namespace coretest
