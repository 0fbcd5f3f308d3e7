#include <gtest/gtest.h>

#include <string>

#include "AppDelegate.h"
#include "Helper/Keylogger.h"

namespace {

// Under the offscreen platform there are no native scan codes: the permission stays missing.
TEST(AppDelegateTest, StartUpSchedulesTheInputMonitorAndPollsWhilePermissionIsMissing) {
    AppDelegate delegate;
    testing::internal::CaptureStdout();
    delegate.applicationDidFinishLaunching();
    delegate.privilegeMonitorTick();
    delegate.privilegeMonitorTick();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out.find("startPrivilegeMonitor\n"), 0u) << out;
    EXPECT_NE(out.find("ACCESS_ENABLEDfalse\nACCESS_ENABLEDfalse\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("ACCESS_ENABLEDtrue"), std::string::npos) << out;
    EXPECT_TRUE(delegate.privilegeMonitorRunning());
    EXPECT_TRUE(AppDelegate::keylogger().isScheduled());
    EXPECT_FALSE(AppDelegate::isProcessTrusted());
    // No status area on this platform: no item, nothing to quit from.
    EXPECT_EQ(delegate.statusItem(), nullptr);
}

}  // namespace
