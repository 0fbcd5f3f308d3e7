// The sender of a connection on the virtual keyboard: queue order, the newest download of an
// image winning while not started, batches, a removal part-way, and the end of the queue.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Core/DownloadQueue.h"
#include "DownloadNames.h"
#include "Helper/DeviceComm.h"
#include "Helper/DownloadPlan.h"
#include "Helper/Sleeper.h"
#include "Protocol/CommandReport.h"
#include "Protocol/Lighting.h"
#include "Protocol/ReportFormat.h"
#include "Protocol/SystemSettings.h"
#include "VirtualConfigKeyboard.h"

namespace {

using namespace std::chrono_literals;
using korvelin::DownloadQueue;

constexpr auto kWait = 10s;

// Pauses that return at once, except while closed: then the sender waits in its next pause,
// which lets a test act while a download is under way.
class GateSleeper : public Sleeper {
public:
    void pause(std::chrono::nanoseconds) override {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Blocks until the sender waits in a pause.
    bool awaitSender() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWait, [this] { return waiting_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
};

// A lighting download of `effect` (prepare, lighting command, mode report, finish, apply).
DownloadPlan lightingPlan(int effect) {
    using namespace protocol;
    DownloadPlan plan;
    plan.command(buildCommandReport(kCmdPrepare, 0));
    plan.command(buildCommandReport(kCmdLightMode, 1));
    plan.data(buildLightModeReport(effect, nullptr));
    plan.command(buildCommandReport(kCmdFinish, 0));
    plan.command(buildCommandReport(kCmdApplyLighting, 0));
    return plan;
}

// The system settings download with nothing set.
DownloadPlan systemPlan() {
    using namespace protocol;
    DownloadPlan plan;
    plan.command(buildCommandReport(kCmdPrepare, 0));
    plan.command(buildCommandReport(kCmdSystemSettings, 1, kSystemSettingsFlag));
    plan.data(buildSystemSettingsReport(SystemSettings{}));
    plan.command(buildCommandReport(kCmdFinish, 0, kSystemSettingsFlag));
    return plan;
}

constexpr DownloadRecord kLighting{DownloadKind::LightMode, 0};
constexpr DownloadRecord kSystem{DownloadKind::SystemSettings, 0};

class DownloadQueueTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_TRUE(keyboard.problems().empty()) << ::testing::PrintToString(keyboard.problems());
    }

    std::vector<DownloadQueue::Result> results() {
        std::lock_guard lock(resultsMutex);
        return results_;
    }

    vkb::VirtualConfigKeyboard keyboard;
    GateSleeper sleeper;
    DeviceComm comm{keyboard.configInterface(), DeviceComm::Options{&sleeper, nullptr}};
    std::mutex resultsMutex;
    std::vector<DownloadQueue::Result> results_;
    DownloadQueue queue{comm, [this](const DownloadQueue::Result& r) {
                            std::lock_guard lock(resultsMutex);
                            results_.push_back(r);
                        }};
};

TEST_F(DownloadQueueTest, ABatchGoesOutInOrderWithTheNewestOfEachImage) {
    queue.hold();
    const auto first = queue.enqueue(kLighting, lightingPlan(3));
    const auto system = queue.enqueue(kSystem, systemPlan());
    const auto newest = queue.enqueue(kLighting, lightingPlan(7));
    ASSERT_TRUE(first && system && newest);
    EXPECT_FALSE(first->replaced);
    EXPECT_EQ(newest->replaced, first->ticket);
    EXPECT_FALSE(queue.idle());
    queue.release();
    ASSERT_TRUE(queue.waitUntilIdle(kWait));

    EXPECT_EQ(testsupport::downloadsOf(keyboard), (std::vector<std::string>{"system", "lighting"}));
    EXPECT_EQ(keyboard.memory().appliedLightMode->mode, 7);
    const auto sent = results();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].ticket, system->ticket);
    EXPECT_EQ(sent[1].ticket, newest->ticket);
    EXPECT_TRUE(sent[0].delivered && sent[1].delivered);
}

TEST_F(DownloadQueueTest, AStartedDownloadCompletesBeforeTheNewerOneOfItsImage) {
    sleeper.close();
    const auto started = queue.enqueue(kLighting, lightingPlan(3));
    ASSERT_TRUE(sleeper.awaitSender());
    const auto newer = queue.enqueue(kLighting, lightingPlan(7));
    ASSERT_TRUE(started && newer);
    EXPECT_FALSE(newer->replaced);
    sleeper.open();
    ASSERT_TRUE(queue.waitUntilIdle(kWait));
    EXPECT_EQ(testsupport::downloadsOf(keyboard), (std::vector<std::string>{"lighting", "lighting"}));
    EXPECT_EQ(keyboard.memory().appliedLightMode->mode, 7);
    EXPECT_EQ(results().size(), 2u);
}

// A removal part-way: the rest of that download goes to no interface, even the next one.
TEST_F(DownloadQueueTest, ADownloadCutByARemovalIsNotDeliveredAndStops) {
    sleeper.close();
    queue.enqueue(kLighting, lightingPlan(3));
    ASSERT_TRUE(sleeper.awaitSender());
    keyboard.unplug();
    comm.setDeviceStatus(0);
    keyboard.replug();
    comm.setDevice(keyboard.configInterface());
    comm.setDeviceStatus(1);
    sleeper.open();
    ASSERT_TRUE(queue.waitUntilIdle(kWait));
    const auto sent = results();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].delivered);
    EXPECT_FALSE(keyboard.memory().appliedLightMode.has_value());

    // The next download goes to the new interface whole.
    queue.enqueue(kSystem, systemPlan());
    ASSERT_TRUE(queue.waitUntilIdle(kWait));
    ASSERT_EQ(results().size(), 2u);
    EXPECT_TRUE(results()[1].delivered);
}

TEST_F(DownloadQueueTest, QueuedDownloadsTakenBackAreNeverSent) {
    queue.hold();
    const auto lighting = queue.enqueue(kLighting, lightingPlan(3));
    const auto system = queue.enqueue(kSystem, systemPlan());
    EXPECT_EQ(queue.takeQueued(), (std::vector<DownloadQueue::Ticket>{lighting->ticket, system->ticket}));
    EXPECT_TRUE(queue.idle());
    queue.release();
    EXPECT_TRUE(queue.waitUntilIdle(kWait));
    EXPECT_TRUE(keyboard.received().empty());
    EXPECT_TRUE(results().empty());
}

// The end waits for the queue; past its time the download under way stops before its next
// transfer and what is left is handed back, so that the caller can say so.
TEST_F(DownloadQueueTest, TheEndWaitsForTheQueueThenStopsWhatIsLeft) {
    queue.enqueue(kLighting, lightingPlan(3));
    EXPECT_TRUE(queue.finish(kWait).empty());
    EXPECT_EQ(results().size(), 1u);
    EXPECT_TRUE(results()[0].delivered);
    EXPECT_FALSE(queue.enqueue(kSystem, systemPlan())) << "nothing is queued after the end";
}

TEST_F(DownloadQueueTest, TheEndPastItsTimeStopsTheDownloadUnderWayAndDropsTheRest) {
    sleeper.close();
    queue.enqueue(kLighting, lightingPlan(3));
    queue.enqueue(kSystem, systemPlan());
    ASSERT_TRUE(sleeper.awaitSender());
    std::vector<DownloadRecord> dropped;
    std::thread ender([&] { dropped = queue.finish(0ms); });
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!queue.stopping() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    sleeper.open();  // the pause under way returns; the next step is not made
    ender.join();
    EXPECT_EQ(dropped, std::vector<DownloadRecord>{kSystem});
    ASSERT_EQ(results().size(), 1u);
    EXPECT_FALSE(results()[0].delivered);
    EXPECT_FALSE(keyboard.memory().appliedLightMode.has_value());
}

}  // namespace
