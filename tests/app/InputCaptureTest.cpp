/*
 * Tests the path from a Qt key event to the shared key state: the scan-code map turns a native
 * scan code into a HID keyboard usage, and the keylogger passes each keystroke to
 * CallBackFunctions::Handle_IOHIDInputValueCallback. That callback updates the global last usage,
 * last operation, movement time, shift status and held-key lists. SetUp resets all of those
 * globals before each test, because they carry over between tests. Keys join the held lists only
 * after fillKeyKindLists has filled the key-kind lists, so tests that expect held keys call it
 * first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <linux/input-event-codes.h>

#include <cstdint>
#include <vector>

#include "AppDelegate.h"
#include "Catalogue/KeyCode.h"
#include "Helper/CallBackFunctions.h"
#include "Helper/Keylogger.h"
#include "Helper/KeyloggerScanCodeMap.h"

namespace {

// HID usages of A, B and Left Shift, the values the held lists and the last-usage global store.
constexpr int kUsageA = 0x04;
constexpr int kUsageB = 0x05;
constexpr int kUsageLeftShift = 0xE1;

// Adds the offset between evdev codes and native scan codes; e.g. KEY_A (30) becomes 30 +
// kNativeScanCodeEvdevOffset.
std::uint32_t scanCodeOf(std::uint16_t evdev) { return evdev + kNativeScanCodeEvdevOffset; }

class InputCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each test so that key events sent to window_ reach the keylogger; the
        // globals are reset after it.
        AppDelegate::keylogger().scheduleWithRunLoop();
        GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
        lastKeyOperate.clear();
        lastMovedTime = 0;
        pressedNormalKey.clear();
        pressedFlags.clear();
        shiftKeyStatus = 0;
        G_KB_NormalKeys.clear();
        G_KB_FlagKeys.clear();
    }

    // What the first keyboard connection does to the key-kind lists.
    static void fillKeyKindLists() {
        // Until this runs, G_KB_NormalKeys and G_KB_FlagKeys stay empty from SetUp, and no key
        // joins pressedNormalKey or pressedFlags.
        setCurrentKeyboardMaps();
        rebuildKeyCodeLists();
    }

    // Delivers one key event to `target` the way the window system does, with a native scan
    // code and a timestamp that tells keystrokes apart.
    void sendKey(QWidget& target, QEvent::Type type, std::uint16_t evdev, bool autoRepeat = false) {
        // Key_unknown and empty text leave the native scan code as the only thing that identifies
        // the key; native virtual key and modifiers are 0.
        QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, scanCodeOf(evdev), 0, 0, QString(),
                        autoRepeat);
        // Pre-increment gives each event a new, rising timestamp: the first one sent in a test is
        // 1001.
        event.setTimestamp(++timestamp_);
        QApplication::sendEvent(&target, &event);
    }

    // Top-level target of the events; child widgets in later tests are created with it as their
    // parent.
    QWidget window_;
    std::uint64_t timestamp_ = 1000;
};

// Each case is checked in both directions; e.g. KEY_A gives usage 0x04, and 0x04 gives back
// scanCodeOf(KEY_A).
TEST(ScanCodeMapTest, MapsNativeScanCodesToHidUsagesBothWays) {
    struct Case {
        std::uint16_t evdev;
        std::uint16_t usage;
    };
    const Case cases[] = {
        {KEY_A, 0x04},         {KEY_Z, 0x1D},          {KEY_1, 0x1E},        {KEY_0, 0x27},
        {KEY_ENTER, 0x28},     {KEY_GRAVE, 0x35},      {KEY_CAPSLOCK, 0x39}, {KEY_F12, 0x45},
        {KEY_DELETE, 0x4C},    {KEY_UP, 0x52},         {KEY_KP0, 0x62},      {KEY_102ND, 0x64},
        {KEY_RO, 0x87},        {KEY_YEN, 0x89},        {KEY_HANGEUL, 0x90},  {KEY_HANJA, 0x91},
        {KEY_LEFTCTRL, 0xE0},  {KEY_LEFTSHIFT, 0xE1},  {KEY_LEFTALT, 0xE2},  {KEY_LEFTMETA, 0xE3},
        {KEY_RIGHTCTRL, 0xE4}, {KEY_RIGHTSHIFT, 0xE5}, {KEY_RIGHTALT, 0xE6}, {KEY_RIGHTMETA, 0xE7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hidUsageForNativeScanCode(scanCodeOf(c.evdev)), c.usage) << "evdev " << c.evdev;
        EXPECT_EQ(nativeScanCodeForHidUsage(c.usage), scanCodeOf(c.evdev)) << "usage " << c.usage;
    }
    // Every key of the keyboard's catalogue (except Fn, which never reaches the host) maps
    // back to itself.
    for (const auto& [code, entry] : KB_108K_SuperKeyCodeMap()) {
        if (code == kKeyCodeFn) {
            continue;
        }
        // The catalogue's codes are used directly as HID usages, so every code except Fn must have
        // a scan code.
        const auto scan = nativeScanCodeForHidUsage(static_cast<std::uint16_t>(code));
        ASSERT_TRUE(scan.has_value()) << entry.full_name;
        EXPECT_EQ(hidUsageForNativeScanCode(*scan), code) << entry.full_name;
    }
    // Each of these yields an empty optional: 0 lies below the offset, and KEY_RESERVED and
    // KEY_POWER have no usage.
    EXPECT_FALSE(hidUsageForNativeScanCode(0));  // below the evdev offset
    EXPECT_FALSE(hidUsageForNativeScanCode(scanCodeOf(KEY_RESERVED)));
    EXPECT_FALSE(hidUsageForNativeScanCode(scanCodeOf(KEY_POWER)));
}

// A joins pressedNormalKey and Left Shift joins pressedFlags. A release removes its key and still
// records it as the last usage.
TEST_F(InputCaptureTest, PressAndReleaseOfAKeyAndLeftShiftAfterConnection) {
    fillKeyKindLists();
    sendKey(window_, QEvent::KeyPress, KEY_A);
    EXPECT_EQ(lastKeyOperate, "down");
    EXPECT_EQ(pressedNormalKey, std::vector<int>{kUsageA});
    EXPECT_NE(lastMovedTime, 0);

    sendKey(window_, QEvent::KeyPress, KEY_LEFTSHIFT);
    EXPECT_EQ(shiftKeyStatus, 1);
    EXPECT_EQ(pressedFlags, std::vector<int>{kUsageLeftShift});
    EXPECT_EQ(pressedNormalKey, std::vector<int>{kUsageA});

    sendKey(window_, QEvent::KeyRelease, KEY_A);
    EXPECT_EQ(lastKeyOperate, "up");
    EXPECT_TRUE(pressedNormalKey.empty());
    EXPECT_EQ(GLOBAL_LAST_PRESS_KEY_SCANCODE, kUsageA);

    sendKey(window_, QEvent::KeyRelease, KEY_LEFTSHIFT);
    EXPECT_EQ(shiftKeyStatus, 0);
    EXPECT_TRUE(pressedFlags.empty());
    EXPECT_EQ(GLOBAL_LAST_PRESS_KEY_SCANCODE, kUsageLeftShift);
}

// With empty key-kind lists the callback still records the last usage, the operation and the shift
// status, but holds nothing.
TEST_F(InputCaptureTest, BeforeConnectionNoKeyJoinsTheHeldLists) {
    sendKey(window_, QEvent::KeyPress, KEY_A);
    sendKey(window_, QEvent::KeyPress, KEY_LEFTSHIFT);
    EXPECT_EQ(GLOBAL_LAST_PRESS_KEY_SCANCODE, kUsageLeftShift);
    EXPECT_EQ(lastKeyOperate, "down");
    EXPECT_EQ(shiftKeyStatus, 1);
    EXPECT_TRUE(pressedNormalKey.empty());
    EXPECT_TRUE(pressedFlags.empty());
}

// Both edges are tested: 3 and 2311 are rejected and 4 and 2310 are accepted. lastMovedTime is set
// even for rejected usages.
TEST_F(InputCaptureTest, CallbackTakesOnlyUsagesFrom4To2310) {
    fillKeyKindLists();
    struct Case {
        std::uint32_t usage;
        bool recorded;
    };
    const Case cases[] = {{0, false}, {1, false}, {3, false}, {4, true}, {2310, true}, {2311, false}};
    for (const Case& c : cases) {
        GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
        lastKeyOperate.clear();
        lastMovedTime = 0;
        CallBackFunctions::Handle_IOHIDInputValueCallback(nullptr, 0, nullptr,
                                                          {kUsagePageKeyboard, c.usage, 1});
        EXPECT_NE(lastMovedTime, 0) << c.usage;
        EXPECT_EQ(GLOBAL_LAST_PRESS_KEY_SCANCODE, c.recorded ? static_cast<int>(c.usage) : 0) << c.usage;
        EXPECT_EQ(lastKeyOperate, c.recorded ? "down" : "") << c.usage;
    }
    // Only usage 4 is a key of the lists; 2310 is recorded without joining a list.
    EXPECT_EQ(pressedNormalKey, std::vector<int>{kUsageA});

    // A value other than 0 or 1 sets the last usage and nothing else.
    CallBackFunctions::Handle_IOHIDInputValueCallback(nullptr, 0, nullptr,
                                                      {kUsagePageKeyboard, kUsageB, 2});
    // Value 2 is neither down nor up: only the last usage changes.
    EXPECT_EQ(GLOBAL_LAST_PRESS_KEY_SCANCODE, kUsageB);
    EXPECT_TRUE(lastKeyOperate.empty());
    EXPECT_EQ(pressedNormalKey, std::vector<int>{kUsageA});
}

// The timestamp lets the parent's second sight of the same event be skipped, so pressedNormalKey
// holds one A rather than two.
TEST_F(InputCaptureTest, EachKeystrokeCountsOnceAndRepeatsCountAsPresses) {
    fillKeyKindLists();
    // An event the child ignores propagates to its parent: the application's filters see it
    // twice. A shortcut override before it is not a keystroke.
    QWidget child(&window_);
    // Sent before the press, as the window system does; it must leave lastKeyOperate empty.
    QKeyEvent overrideEvent(QEvent::ShortcutOverride, Qt::Key_A, Qt::NoModifier, scanCodeOf(KEY_A), 0,
                            0);
    QApplication::sendEvent(&child, &overrideEvent);
    EXPECT_TRUE(lastKeyOperate.empty());

    sendKey(child, QEvent::KeyPress, KEY_A);
    EXPECT_EQ(pressedNormalKey, std::vector<int>{kUsageA});

    // The window system repeats a held key: the repeat is a press, its release is not.
    sendKey(child, QEvent::KeyRelease, KEY_A, true);
    sendKey(child, QEvent::KeyPress, KEY_A, true);
    EXPECT_EQ(pressedNormalKey, (std::vector<int>{kUsageA, kUsageA}));
    EXPECT_EQ(lastKeyOperate, "down");

    sendKey(child, QEvent::KeyRelease, KEY_A);
    EXPECT_TRUE(pressedNormalKey.empty());
    EXPECT_EQ(lastKeyOperate, "up");
}

TEST_F(InputCaptureTest, KeysHeldWhenTheApplicationStopsBeingActiveAreReleased) {
    fillKeyKindLists();
    // Alt+Tab away from the window: the releases go to the next application.
    sendKey(window_, QEvent::KeyPress, KEY_LEFTSHIFT);
    sendKey(window_, QEvent::KeyPress, KEY_LEFTALT);
    sendKey(window_, QEvent::KeyPress, KEY_TAB);
    // 0xE2 is Left Alt; Tab is held as a normal key.
    ASSERT_EQ(pressedFlags, (std::vector<int>{kUsageLeftShift, 0xE2}));
    // Emitting the signal directly acts like losing focus: every held key is released, and the
    // last operation ends as "up".
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(pressedFlags.empty());
    EXPECT_TRUE(pressedNormalKey.empty());
    EXPECT_EQ(shiftKeyStatus, 0);
    EXPECT_EQ(lastKeyOperate, "up");

    // Back in the window, the next key is held alone.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // Nothing from before the switch is still held.
    sendKey(window_, QEvent::KeyPress, KEY_B);
    EXPECT_EQ(pressedNormalKey, std::vector<int>{kUsageB});
    EXPECT_TRUE(pressedFlags.empty());
}

TEST_F(InputCaptureTest, LocalMonitorRunsOncePerKeystrokeAfterTheStateIsUpdated) {
    fillKeyKindLists();
    struct Seen {
        int usage;
        std::string operate;
    };
    std::vector<Seen> seen;
    QWidget child(&window_);
    {
        // The monitor is removed when it goes out of scope at the end of the block. The lambda
        // reads the globals, so the usage it sees proves the state was updated before the call.
        auto monitor = AppDelegate::keylogger().addLocalMonitorForKeyEvents([&seen](QKeyEvent*) {
            seen.push_back({GLOBAL_LAST_PRESS_KEY_SCANCODE, lastKeyOperate});
        });
        sendKey(child, QEvent::KeyPress, KEY_B);
        sendKey(child, QEvent::KeyRelease, KEY_B);
        sendKey(child, QEvent::KeyPress, KEY_POWER);  // no usage: not reported
    }
    sendKey(child, QEvent::KeyPress, KEY_A);  // after removal: not reported
    // Only B's press and release were reported: KEY_POWER has no usage, and the A press came after
    // the monitor was removed.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].usage, kUsageB);
    EXPECT_EQ(seen[0].operate, "down");
    EXPECT_EQ(seen[1].usage, kUsageB);
    EXPECT_EQ(seen[1].operate, "up");
}

}  // namespace
