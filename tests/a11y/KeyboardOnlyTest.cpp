// Real tasks done with the keyboard alone: the page shortcuts, Tab and Shift+Tab, the arrows,
// Enter and Space. Every key goes to the widget that has the focus, as the user's keys would;
// afterwards the store and the keyboard's decoded state are checked.

#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <map>
#include <string>
#include <vector>

#include "A11yWindow.h"
#include "AppDelegate.h"
#include "Catalogue/KeyCode.h"
#include "Helper/Keylogger.h"
#include "Helper/KeyloggerScanCodeMap.h"
#include "Protocol/SlotTables.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/CustomKeyViewController.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/CustomMenu/MenuItem.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/ColorButton.h"
#include "View/KeyboardVIew/control/ColorPresetBar.h"
#include "View/KeyboardVIew/control/CustomKeyFuncView.h"
#include "View/KeyboardVIew/control/FindKeyButton.h"
#include "View/KeyboardVIew/control/FocusRing.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "View/KeyboardVIew/control/TagTextField.h"
#include "View/MainView/CustomKeyWindowController.h"

namespace {

// Codes looked up in the layout map by key(). Q, W, E and Space also serve as usages for
// pressPhysical in the find-key test, which compares the key found with key() of the same value,
// so each must name the same key in both roles.
constexpr int kCodeF1 = 58;
constexpr int kCodeQ = 20;
constexpr int kCodeW = 26;
constexpr int kCodeE = 8;
constexpr int kCodeSpace = 44;
// Index of the swatch in the user lighting colour bar. kRed is the value the test expects that
// swatch to store and to send for each painted key, so the two must agree.
constexpr int kPresetRed = 1;
constexpr std::uint32_t kRed = 0xFF0000;
// Tab presses tried before a control counts as out of reach.
constexpr int kMostTabs = 80;

// at() throws std::out_of_range for a code the map lacks, which fails the test instead of reading
// a wrong entry. The entry supplies the key's layout_index, key_index and light_index.
const KeyCodeEntry& key(int code) { return KB_108K_SuperKeyCodeMap().at(code); }

// Fixture on the shared accessibility window that drives it with key events only. Its helpers send
// each key to the widget that has the focus, so a test fails when the focus is not where a
// keyboard user would find it.
class KeyboardOnly : public a11ytest::Window {
protected:
    // Starts the key monitor and waits until the window is active, so the focus widget that the
    // helpers read belongs to this window.
    void SetUp() override {
        Window::SetUp();
        // The input monitor watches the keys from the start, as in the application.
        AppDelegate::keylogger().scheduleWithRunLoop();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Presses a key on whatever has the focus now (the window when nothing has it).
    void press(int keyCode, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            target = window_.get();
        }
        // keyClick sends a press and then a release, so controls that act on release, as Qt
        // buttons do on Space, are worked too. processEvents then runs queued work such as focus
        // changes before the caller checks.
        QTest::keyClick(target, static_cast<Qt::Key>(keyCode), modifiers);
        QCoreApplication::processEvents();
    }
    // Presses Tab (Shift+Tab when `backwards`) until `target` has the focus; false when it is
    // never reached.
    bool tabTo(QWidget* target, bool backwards = false) {
        // Stops when the target has the focus or after kMostTabs presses. A target that already
        // has the focus gets no press. The focus is read again after each press, so a chain that
        // wraps or skips the target ends as false instead of looping.
        for (int i = 0; i < kMostTabs && QApplication::focusWidget() != target; ++i) {
            // Qt handles Key_Backtab as a backward focus move, so this walks the chain the other
            // way.
            press(backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                  backwards ? Qt::ShiftModifier : Qt::NoModifier);
        }
        return QApplication::focusWidget() == target;
    }
    // Moves the picture's key cursor to the key with the arrows, row first.
    void walkCursorTo(KeyboardPicture& picture, int layoutIndex) {
        // The goal's rectangle is read once. The cursor's rectangle is read at each step, so the
        // walk follows the picture's own arrow handling wherever a row change lands the cursor.
        const QRectF goal = picture.keyRectInView(layoutIndex);
        // At most 30 presses. Rows count as level when their tops differ by no more than one unit.
        // Example: cursor top 40 and goal top 80 give Down; once the tops match, Left or Right
        // closes the gap in x.
        for (int i = 0; i < 30 && picture.keyCursor() != layoutIndex; ++i) {
            const QRectF at = picture.keyRectInView(picture.keyCursor());
            if (at.top() > goal.top() + 1) {
                press(Qt::Key_Up);
            } else if (at.top() < goal.top() - 1) {
                press(Qt::Key_Down);
            } else {
                press(at.left() < goal.left() ? Qt::Key_Right : Qt::Key_Left);
            }
        }
        // Fails the test when 30 presses do not reach the key, for instance when the arrows never
        // land on it.
        ASSERT_EQ(picture.keyCursor(), layoutIndex);
    }
};

// Ctrl plus a digit must focus the page button of that number, which is buttons[number - 1]. Only
// page 1 shows the no-device view. The order starts at 2, so the last press, 1, is a real change
// back to the first page.
TEST_F(KeyboardOnly, CtrlOneToSixPressThePageButtonsInTheirOrder) {
    const QList<QPushButton*> buttons = window_->pageButtons();
    for (int number : {2, 3, 4, 5, 6, 1}) {
        press(Qt::Key_0 + number, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), buttons[number - 1]) << number;
        if (number == 1) {
            EXPECT_TRUE(window_->nodevice_view->isVisible());
        } else {
            EXPECT_FALSE(window_->nodevice_view->isVisible());
        }
    }
    // Enter on the keyboard picture of the home view opens the pages again.
    ASSERT_TRUE(tabTo(window_->keyboard_connect));
    press(Qt::Key_Space);
    EXPECT_FALSE(window_->nodevice_view->isVisible());
}

// The overlay must be the button's rectangle in window coordinates, grown by kMargin on every
// side. mapTo the window gives that origin even through nested layouts. Example: a button at (10,
// 20) of 100×30 with margin 3 gives (7, 17) and 106×36.
TEST_F(KeyboardOnly, TheFocusRingFollowsTheFocusAndStandsOutsideTheWidget) {
    press(Qt::Key_2, Qt::ControlModifier);
    FocusRing* ring = window_->focusRing();
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->target(), window_->customkey_btn.data());
    ASSERT_NE(ring->overlay(), nullptr);
    const QRect button(window_->customkey_btn->mapTo(window_.get(), QPoint(0, 0)),
                       window_->customkey_btn->size());
    EXPECT_EQ(ring->overlay()->geometry(), button.adjusted(-FocusRing::kMargin, -FocusRing::kMargin,
                                                           FocusRing::kMargin, FocusRing::kMargin));
    KeyboardView& picture = *window_->keyPage().customkey_keyboardctrl;
    ASSERT_TRUE(tabTo(&picture));
    // After Tab moves the focus to the picture, the ring must follow it.
    EXPECT_EQ(ring->target(), &picture);
}

// Enter on F1 opens its menu with the default item focused. One Down reaches the disable item and
// Enter applies it. The result is checked twice: in the store's record for the key code, and in
// the first key table decoded from the keyboard, indexed by the key's key_index.
TEST_F(KeyboardOnly, KeyPageDisablesAKeyThroughItsMenu) {
    press(Qt::Key_2, Qt::ControlModifier);
    KeyboardView& picture = *window_->keyPage().customkey_keyboardctrl;
    ASSERT_TRUE(tabTo(&picture));
    walkCursorTo(picture, key(kCodeF1).layout_index);
    press(Qt::Key_Return);
    KeyMenuWindowController* menu = window_->keyPage().keyboardKeyMenu;
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), menu->menuitem_defaultkey());
    press(Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), menu->menuitem_diablekey());
    press(Qt::Key_Return);

    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &picture) << "the focus is back on the picture";
    ProfileKey record;
    ASSERT_TRUE(window_->core().store()->queryKeyProfile(1, 0, kCodeF1, record));
    EXPECT_EQ(record.macroType, protocol::kTypeDisabled);
    const auto table = settled().memory().keyTable[0];
    // keyTable[0] is optional; it is asserted before indexing, since without a value there is no
    // decoded table.
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ((*table)[static_cast<std::size_t>(key(kCodeF1).key_index)].kind, protocol::kSlotDisabled);
}

// Escape must close the menu even after Down moved inside it, give the focus back to the picture
// and write nothing. queryKeyProfile returning false shows that no record for Q exists.
TEST_F(KeyboardOnly, KeyMenuClosesWithEscapeAndChangesNothing) {
    press(Qt::Key_2, Qt::ControlModifier);
    KeyboardView& picture = *window_->keyPage().customkey_keyboardctrl;
    ASSERT_TRUE(tabTo(&picture));
    walkCursorTo(picture, key(kCodeQ).layout_index);
    // Space opens the key menu just as Enter does.
    press(Qt::Key_Space);
    KeyMenuWindowController* menu = window_->keyPage().keyboardKeyMenu;
    ASSERT_NE(menu, nullptr);
    press(Qt::Key_Down);
    press(Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &picture);
    ProfileKey record;
    EXPECT_FALSE(window_->core().store()->queryKeyProfile(1, 0, kCodeQ, record));
}

// Add must create a scheme with a positive id. Three keys are marked with Space, the red preset is
// chosen and Apply is pressed. The stored rows go into a map keyed by key code, so their order
// does not matter; a repeated code overwrites its earlier row.
TEST_F(KeyboardOnly, UserLightingPaintsThreeKeysAndAppliesThem) {
    press(Qt::Key_5, Qt::ControlModifier);
    KeyboardViewUserLight& page = window_->userLightPage();
    ASSERT_TRUE(tabTo(page.userlight_btn_add));
    press(Qt::Key_Space);
    ASSERT_GT(page.userlight_id, 0);
    const std::int64_t scheme = page.userlight_id;

    KeyboardUserLightView& picture = *page.userlight_keyboardctrl;
    ASSERT_TRUE(tabTo(&picture));
    for (int code : {kCodeQ, kCodeW, kCodeE}) {
        walkCursorTo(picture, key(code).layout_index);
        press(Qt::Key_Space);
    }
    // Each Space on a key under the cursor marks it, so three walks give three checked keys.
    EXPECT_EQ(picture.checkedKeys().size(), 3u);
    ASSERT_TRUE(tabTo(page.userlight_colors->preset(kPresetRed)));
    press(Qt::Key_Space);
    ASSERT_TRUE(tabTo(page.userlight_btn_apply));
    press(Qt::Key_Space);

    std::vector<UserLightLEDData> rows;
    window_->core().store()->getUserLightLEDData(scheme, rows);
    std::map<int, std::int64_t> stored;
    for (const UserLightLEDData& row : rows) {
        stored[static_cast<int>(row.key_value)] = row.key_rgbvalue;
    }
    EXPECT_EQ(stored, (std::map<int, std::int64_t>{{kCodeQ, kRed}, {kCodeW, kRed}, {kCodeE, kRed}}));
    const auto colours = settled().memory().keyColours;
    ASSERT_TRUE(colours.has_value());
    for (int code : {kCodeQ, kCodeW, kCodeE}) {
        // The device's colour list is indexed by each key's light_index, not by its layout or key
        // index.
        EXPECT_EQ((*colours)[static_cast<std::size_t>(key(code).light_index)], kRed) << code;
    }
}

// The effect list must start below its first row so that Up has a row to move to. before is -1
// when no light mode has been decoded yet, so any decoded mode then counts as a change.
TEST_F(KeyboardOnly, LightingChoosesAnEffectAndSetsItsBrightness) {
    press(Qt::Key_4, Qt::ControlModifier);
    KeyboardViewLight& page = window_->lightPage();
    ASSERT_TRUE(tabTo(page.light_mode_table));
    const int row = page.light_mode_table->selectedRow();
    ASSERT_GT(row, 0);
    const int before = settled().memory().lightMode ? settled().memory().lightMode->mode : -1;
    press(Qt::Key_Up);
    EXPECT_EQ(page.light_mode_table->selectedRow(), row - 1);
    ASSERT_TRUE(settled().memory().lightMode.has_value());
    const int mode = settled().memory().lightMode->mode;
    EXPECT_NE(mode, before) << "the effect chosen by the arrow reached the keyboard";

    QSlider* brightness = page.light_slider_brightness_ctrl;
    ASSERT_TRUE(tabTo(brightness));
    // One step by arrow: Left from a positive value, Right from 0. Example: 5 expects 4 and 0
    // expects 1, which assumes a single step of one.
    const int value = brightness->value() > 0 ? brightness->value() - 1 : 1;
    press(brightness->value() > 0 ? Qt::Key_Left : Qt::Key_Right);
    ASSERT_EQ(brightness->value(), value);
    // The keyboard's answer may come later than the key, so the test polls until the decoded
    // brightness equals the slider's value, for at most kWaitMs. The effect chosen before must
    // stay unchanged.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return settled().memory().lightMode && settled().memory().lightMode->brightness == value;
        },
        a11ytest::kWaitMs));
    EXPECT_EQ(settled().memory().lightMode->mode, mode);
    lightData stored;
    ASSERT_TRUE(window_->core().store()->queryLightInfo(1, mode, stored));
    // The tenth entry of the stored light record is compared with the slider value.
    EXPECT_EQ(stored.data[9], value);
}

// Down on the language list chooses the next language. The test expects Simplified Chinese, the
// stored config value "2052", and the page button's accessible name retranslated to text 1001.
TEST_F(KeyboardOnly, SettingsChangeTheLanguage) {
    press(Qt::Key_6, Qt::ControlModifier);
    QComboBox* languages = window_->configPage().combo_language;
    ASSERT_TRUE(tabTo(languages));
    press(Qt::Key_Down);
    EXPECT_EQ(curLanguage(), kLanguageSimplifiedChinese);
    EXPECT_EQ(window_->core().store()->getConfigData(1, "language"), "2052");
    EXPECT_EQ(window_->customkey_btn->accessibleName().toStdString(),
              languageText(1001, kLanguageSimplifiedChinese));
}

// A key pressed on the keyboard, as the window system delivers it (with its native scan code), to
// whatever has the focus.
void pressPhysical(int usage, Qt::Key key, const QString& text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    // Press and release go to the same target, read once before both. sendEvent delivers each
    // event at once, so the caller can check the effect right after. The scan code lookup is
    // dereferenced unchecked, so usage must be one the table maps.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier,
                        *nativeScanCodeForHidUsage(static_cast<std::uint16_t>(usage)), 0, 0, text);
        QApplication::sendEvent(target, &event);
    }
}

// Space turns the find toggle on. Later keys with native scan codes select the key they came from
// instead of working the focused toggle, move the picture's cursor with the selection and open no
// menu. Ctrl+F turns finding off. On the user lighting page, each key found is added to
// checkedKeys in the order pressed, and Escape ends finding.
TEST_F(KeyboardOnly, FindKeySelectsThePressedKeyWithoutWorkingTheFocusedControl) {
    press(Qt::Key_2, Qt::ControlModifier);
    FindKeyButton* find = window_->keyPage().customkey_btn_findkey;
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(tabTo(find));
    press(Qt::Key_Space);
    ASSERT_TRUE(find->isChecked());
    // Space on the focused toggle would turn it off: it only finds the key.
    pressPhysical(kCodeSpace, Qt::Key_Space, QStringLiteral(" "));
    KeyboardView& picture = *window_->keyPage().customkey_keyboardctrl;
    EXPECT_EQ(picture.selectKeyItem(), key(kCodeSpace).layout_index);
    EXPECT_TRUE(find->isChecked());
    EXPECT_EQ(window_->keyPage().keyboardKeyMenu, nullptr) << "finding opens no menu";
    pressPhysical(kCodeQ, Qt::Key_Q, QStringLiteral("q"));
    EXPECT_EQ(picture.selectKeyItem(), key(kCodeQ).layout_index);
    EXPECT_EQ(picture.keyCursor(), key(kCodeQ).layout_index);
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(find->isChecked());

    // On the user lighting page each key found gets the mark.
    press(Qt::Key_5, Qt::ControlModifier);
    FindKeyButton* marking = window_->userLightPage().userlight_btn_findkey;
    ASSERT_TRUE(tabTo(marking));
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(marking->isChecked());
    pressPhysical(kCodeW, Qt::Key_W, QStringLiteral("w"));
    pressPhysical(kCodeE, Qt::Key_E, QStringLiteral("e"));
    EXPECT_EQ(window_->userLightPage().userlight_keyboardctrl->checkedKeys(),
              (std::vector<int>{key(kCodeW).layout_index, key(kCodeE).layout_index}));
    press(Qt::Key_Escape);
    EXPECT_FALSE(marking->isChecked());
}

// One key event as the window system delivers it for a key of the keyboard (with its native
// scan code and a time of its own), to whatever has the focus.
void sendPhysical(QEvent::Type type, int usage, Qt::Key key, Qt::KeyboardModifiers modifiers,
                  const QString& text = {}) {
    // Shared by every call: each event gets a later timestamp than the one before, starting at 2,
    // so code that orders or times events sees them in the order they were sent.
    static quint64 timestamp = 1;
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent event(type, key, modifiers, *nativeScanCodeForHidUsage(static_cast<std::uint16_t>(usage)),
                    0, 0, text);
    event.setTimestamp(++timestamp);
    QApplication::sendEvent(target, &event);
}

// HID usages sent as physical keys in the macro and capture tests; sendPhysical and pressPhysical
// map them to native scan codes.
constexpr int kUsageA = 0x04;
constexpr int kUsageB = 0x05;
constexpr int kUsageEnter = 0x28;
constexpr int kUsageEscape = 0x29;
constexpr int kUsageTab = 0x2B;
constexpr int kUsageSpace = 0x2C;
constexpr int kUsageLeftControl = 0xE0;
constexpr int kUsageLeftShift = 0xE1;
// Event kinds that the expected lists compare with each recorded event's kind.
constexpr int kRecordKeyDown = 2;
constexpr int kRecordKeyUp = 3;
constexpr int kSentDelayMs = 10;  // the download puts it between two key events

// The chord that leaves a key capture, pressed and let go key by key.
void pressExitChord() {
    // Control, Shift and Escape go down in that order, Escape comes up, then Shift and Control
    // come up in reverse. Each event carries the modifiers held after it, so Shift's press already
    // has both and Control's release has none, as the window system would report them.
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    sendPhysical(QEvent::KeyPress, kUsageLeftControl, Qt::Key_Control, Qt::ControlModifier);
    sendPhysical(QEvent::KeyPress, kUsageLeftShift, Qt::Key_Shift, both);
    sendPhysical(QEvent::KeyPress, kUsageEscape, Qt::Key_Escape, both);
    sendPhysical(QEvent::KeyRelease, kUsageEscape, Qt::Key_Escape, both);
    sendPhysical(QEvent::KeyRelease, kUsageLeftShift, Qt::Key_Shift, Qt::ControlModifier);
    sendPhysical(QEvent::KeyRelease, kUsageLeftControl, Qt::Key_Control, Qt::NoModifier);
}

// Recording must take Tab, Enter, Space and Escape as macro keys. After each one, recording goes
// on and the focus stays on the record button. Ctrl+4 likewise becomes four events instead of a
// page change. The exit chord ends recording and leaves no events of its own.
TEST_F(KeyboardOnly, MacroIsRecordedWithKeysAloneAndTabEnterSpaceEscapeAreRecorded) {
    press(Qt::Key_3, Qt::ControlModifier);
    KeyboardViewMacro& page = window_->macroPage();
    ASSERT_TRUE(tabTo(page.macro_btn_newmacro));
    press(Qt::Key_Return);
    // The list must hold only the new macro; its id is read from the "macroid" entry.
    ASSERT_EQ(page.MacroListDatas.size(), 1);
    const std::int64_t id = page.MacroListDatas[0].value(QStringLiteral("macroid")).toLongLong();
    // No delays, so the events do not depend on the time between the keys.
    ASSERT_TRUE(tabTo(page.recorddelay_radiobutton));
    // Down from the record-delay button checks the no-delay button.
    press(Qt::Key_Down);
    ASSERT_TRUE(page.nodelay_radiobutton->isChecked());

    // Back, as the insert field further on takes every key while "Keyboard" is the kind.
    ASSERT_TRUE(tabTo(page.record_button, true));
    press(Qt::Key_Space);
    ASSERT_TRUE(page.recording());
    struct Key {
        int usage;
        Qt::Key key;
        const char* text;
    };
    const Key keys[] = {{kUsageTab, Qt::Key_Tab, "\t"},
                        {kUsageEnter, Qt::Key_Return, "\r"},
                        {kUsageSpace, Qt::Key_Space, " "},
                        {kUsageEscape, Qt::Key_Escape, "\x1b"},
                        {kUsageA, Qt::Key_A, "a"}};
    // Each key adds a down and an up, so the five keys give ten pairs before the Ctrl+4 events are
    // appended.
    std::vector<std::pair<int, int>> expected;  // type, usage
    for (const Key& k : keys) {
        pressPhysical(k.usage, k.key, QString::fromLatin1(k.text));
        expected.push_back({kRecordKeyDown, k.usage});
        expected.push_back({kRecordKeyUp, k.usage});
        EXPECT_TRUE(page.recording()) << k.usage;
        EXPECT_EQ(QApplication::focusWidget(), page.record_button.data()) << "the key moved nothing";
    }
    // Ctrl+4 while recording is keys of the macro, not a page change.
    constexpr int kUsage4 = 0x21;
    sendPhysical(QEvent::KeyPress, kUsageLeftControl, Qt::Key_Control, Qt::ControlModifier);
    sendPhysical(QEvent::KeyPress, kUsage4, Qt::Key_4, Qt::ControlModifier);
    sendPhysical(QEvent::KeyRelease, kUsage4, Qt::Key_4, Qt::ControlModifier);
    sendPhysical(QEvent::KeyRelease, kUsageLeftControl, Qt::Key_Control, Qt::NoModifier);
    expected.insert(expected.end(), {{kRecordKeyDown, kUsageLeftControl},
                                     {kRecordKeyDown, kUsage4},
                                     {kRecordKeyUp, kUsage4},
                                     {kRecordKeyUp, kUsageLeftControl}});
    EXPECT_TRUE(page.view()->isVisible()) << "still on the macro page";
    EXPECT_TRUE(page.recording());
    // The way out is told to the user.
    EXPECT_EQ(page.record_button->accessibleDescription().toStdString(), languageText(1060));
    pressExitChord();
    EXPECT_FALSE(page.recording());
    EXPECT_EQ(QApplication::focusWidget(), page.record_button.data());

    std::vector<std::pair<int, int>> stored;
    // Events are reduced to kind and value pairs so they compare with expected directly.
    for (const korvelin::MacroEvent& e : window_->core().macros().events(id)) {
        stored.push_back({static_cast<int>(e.kind), static_cast<int>(e.value)});
    }
    EXPECT_EQ(stored, expected) << "the chord's own keys are not recorded";
    // The expected upload is the same list with a delay of kSentDelayMs between each two events
    // and none at either end. Example: A down, A up becomes A down, delay 10, A up.
    vkb::DecodedMacro sent;
    sent.present = sent.hasEvents = true;
    for (const auto& [type, usage] : expected) {
        if (!sent.events.empty()) {
            sent.events.push_back({static_cast<int>(korvelin::MacroEventKind::delay), kSentDelayMs});
        }
        sent.events.push_back({type, usage});
    }
    auto macros = settled().memory().macros;
    ASSERT_TRUE(macros.has_value());
    // Exactly one macro is expected on the device: the new one with its fourteen events and
    // thirteen delays.
    EXPECT_EQ(*macros, std::vector<vkb::DecodedMacro>{sent});

    // A screen reader presses the focused Stop button through its action.
    press(Qt::Key_Space);
    ASSERT_TRUE(page.recording());
    pressPhysical(kUsageB, Qt::Key_B, QStringLiteral("b"));
    QAccessibleInterface* stop = QAccessible::queryAccessibleInterface(page.record_button);
    // The action interface is asserted first, so a missing one fails the test instead of crashing
    // it.
    ASSERT_NE(stop->actionInterface(), nullptr);
    stop->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.recording(); }, a11ytest::kWaitMs));
    EXPECT_EQ(window_->core().macros().events(id).size(), 2u);
    macros = settled().memory().macros;
    ASSERT_TRUE(macros.has_value());
    ASSERT_EQ(macros->size(), 1u);
    EXPECT_EQ((*macros)[0].events, (std::vector<vkb::MacroEvent>{
                                       {kRecordKeyDown, kUsageB},
                                       {static_cast<int>(korvelin::MacroEventKind::delay), kSentDelayMs},
                                       {kRecordKeyUp, kUsageB}}));
}

// A Keyboard insert field captures Tab, the insert button adds it as a press and release pair, and
// one Delete on the release removes both from the store and from the device.
TEST_F(KeyboardOnly, MacroEventsAreInsertedAndDeletedWithKeysAlone) {
    press(Qt::Key_3, Qt::ControlModifier);
    KeyboardViewMacro& page = window_->macroPage();
    ASSERT_TRUE(tabTo(page.macro_btn_newmacro));
    press(Qt::Key_Space);
    const std::int64_t id = page.MacroListDatas[0].value(QStringLiteral("macroid")).toLongLong();
    // "Keyboard" as the kind to insert. Reached by Tab the field lets Tab through, so a walk
    // through the page never sticks in it; Space makes it take keys (its own release chooses
    // nothing); then it takes Tab as the key, and the chord moves on.
    ASSERT_TRUE(tabTo(page.keyboardevent_radiobutton));
    press(Qt::Key_Space);
    ASSERT_TRUE(tabTo(page.insertevent_edit));
    // Reached by Tab, the field lets Tab pass: the focus leaves it and its text stays empty.
    pressPhysical(kUsageTab, Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_NE(QApplication::focusWidget(), page.insertevent_edit.data());
    EXPECT_TRUE(page.insertevent_edit->text().isEmpty());
    ASSERT_TRUE(tabTo(page.insertevent_edit, true));
    // Space arms the capture. Its own release is not taken as the key, so the text is still empty.
    pressPhysical(kUsageSpace, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(page.insertevent_edit->text().isEmpty());
    pressPhysical(kUsageTab, Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(QApplication::focusWidget(), page.insertevent_edit.data());
    // The chord ends the capture, keeps "Tab" as the text and moves the focus to the insert
    // button.
    pressExitChord();
    EXPECT_EQ(page.insertevent_edit->text(), QStringLiteral("Tab"));
    ASSERT_EQ(QApplication::focusWidget(), page.insertevent_button.data());
    press(Qt::Key_Return);
    std::vector<korvelin::MacroEvent> events = window_->core().macros().events(id);
    // One insert gives two events: the press with the Tab usage, then its release.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].value, kUsageTab);
    EXPECT_EQ(events[1].kind, korvelin::MacroEventKind::keyRelease);

    // The event list: Down chooses the release, Delete deletes it with its press.
    ASSERT_TRUE(tabTo(page.record_tableview));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    // After two Downs the selected row must be 1, the release.
    ASSERT_EQ(page.recordSelectIndex, 1);
    press(Qt::Key_Delete);
    // Deleting the release also deleted its press, so the macro is empty in the store and on the
    // device.
    EXPECT_TRUE(window_->core().macros().events(id).empty());
    const auto macros = settled().memory().macros;
    ASSERT_TRUE(macros.has_value());
    ASSERT_EQ(macros->size(), 1u);
    EXPECT_TRUE((*macros)[0].events.empty());
}

// Enter on Q makes Q the chosen key, and Escape closes its menu. The arrows move the picker's
// cursor away from its first cell, and Space gives that cell's key code to Q while the picker
// keeps the focus. The cell's accessible child must report focus, and its press action assigns a
// cell too.
TEST_F(KeyboardOnly, FunctionPickerAssignsACellToTheChosenKeyWithKeysAlone) {
    press(Qt::Key_2, Qt::ControlModifier);
    KeyboardView& picture = *window_->keyPage().customkey_keyboardctrl;
    ASSERT_TRUE(tabTo(&picture));
    walkCursorTo(picture, key(kCodeQ).layout_index);
    press(Qt::Key_Return);  // chooses Q; its menu is not needed
    press(Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), &picture);

    CustomKeyFuncView& picker = *window_->keyPage().customkey_funcctrl;
    ASSERT_TRUE(tabTo(&picker));
    ASSERT_GE(picker.keyCursor(), 0);
    const int first = picker.keyCursor();
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    press(Qt::Key_Left);
    const int chosen = picker.keyCursor();
    ASSERT_NE(chosen, first);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&picker)->child(chosen)->state().focused);
    const int code = picker.cell(chosen)->key_code();
    // Only a cell whose code is below the left Control usage is accepted here, as the message
    // says: an ordinary key's cell.
    ASSERT_LT(code, kUsageLeftControl) << "an ordinary key's cell";
    press(Qt::Key_Space);

    ProfileKey record;
    ASSERT_TRUE(window_->core().store()->queryKeyProfile(1, 0, kCodeQ, record));
    EXPECT_EQ(record.macroType, protocol::kTypeKeyboard);
    EXPECT_EQ(record.macroValue, code);
    const auto table = settled().memory().keyTable[0];
    ASSERT_TRUE(table.has_value());
    // The device slot is found by key_index and the store record by key code; both must hold the
    // keyboard kind and the cell's code.
    const auto& slot = (*table)[static_cast<std::size_t>(key(kCodeQ).key_index)];
    EXPECT_EQ(slot.kind, protocol::kSlotKeyboard);
    EXPECT_EQ(slot.usage, code);
    EXPECT_EQ(QApplication::focusWidget(), &picker) << "the picker keeps the focus for the next key";

    // A screen reader chooses a cell through its press action.
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(&picker)->child(first);
    ASSERT_NE(cell->actionInterface(), nullptr);
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(window_->core().store()->queryKeyProfile(1, 0, kCodeQ, record));
    EXPECT_EQ(record.macroValue, picker.cell(first)->key_code());
    // The accessible press also moves the picker's cursor to the pressed cell.
    EXPECT_EQ(picker.keyCursor(), first);
}

// Custom function opens a dialog that must become the active window. Down moves the type list to
// the keyboard-function type, which puts the focus in the capture field. Ctrl+B is captured, Tab
// replaces it, and the exit chord stores nothing of itself but moves the focus to Save.
TEST_F(KeyboardOnly, CustomFunctionWindowCapturesACombinationWithKeysAlone) {
    press(Qt::Key_2, Qt::ControlModifier);
    KeyboardView& picture = *window_->keyPage().customkey_keyboardctrl;
    ASSERT_TRUE(tabTo(&picture));
    walkCursorTo(picture, key(kCodeF1).layout_index);
    press(Qt::Key_Return);
    KeyMenuWindowController* menu = window_->keyPage().keyboardKeyMenu;
    ASSERT_NE(menu, nullptr);
    // The custom item is expected within four Downs of the focused item.
    for (int i = 0; i < 4 && QApplication::focusWidget() != menu->menuitem_customkey(); ++i) {
        press(Qt::Key_Down);
    }
    ASSERT_EQ(QApplication::focusWidget(), menu->menuitem_customkey());
    press(Qt::Key_Return);
    CustomKeyWindowController* dialog = window_->keyPage().customKeyWindow;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    EXPECT_EQ(QApplication::activeWindow(), dialog) << "the window keeps the keys once the menu is gone";
    CustomKeyViewController& content = *dialog->contentViewController();

    ASSERT_TRUE(tabTo(content.keyfunctype_combox));
    const int keyboardFunction = static_cast<int>(MacroType::keyboardFunction);
    // Each Down moves one entry; the loop stops once the current item's data equals the
    // keyboard-function value, after at most six presses, and the page's key_functiontypevalue
    // must follow it.
    for (int i = 0; i < 6 && content.keyfunctype_combox->currentData().toInt() != keyboardFunction;
         ++i) {
        press(Qt::Key_Down);
    }
    ASSERT_EQ(content.key_functiontypevalue, keyboardFunction);
    ASSERT_EQ(QApplication::focusWidget(), content.keyfunc_edit.data());
    // Ctrl+B, then Tab: Tab is captured too (a combination of its own); the chord gives back
    // Tab's combination and moves on to Save.
    sendPhysical(QEvent::KeyPress, kUsageLeftControl, Qt::Key_Control, Qt::ControlModifier);
    sendPhysical(QEvent::KeyPress, kUsageB, Qt::Key_B, Qt::ControlModifier);
    sendPhysical(QEvent::KeyRelease, kUsageB, Qt::Key_B, Qt::ControlModifier);
    sendPhysical(QEvent::KeyRelease, kUsageLeftControl, Qt::Key_Control, Qt::NoModifier);
    const QString combination = content.keyfunc_edit->text();
    // Only the end is checked, since the text before " + B" names the modifier.
    EXPECT_TRUE(combination.endsWith(QStringLiteral(" + B"))) << combination.toStdString();
    pressPhysical(kUsageTab, Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(QApplication::focusWidget(), content.keyfunc_edit.data()) << "Tab was captured";
    EXPECT_EQ(content.keyfunc_edit->text(), QStringLiteral("Tab"));
    pressExitChord();
    EXPECT_EQ(content.keyfunc_edit->text(), QStringLiteral("Tab")) << "the chord is not captured";
    ASSERT_EQ(QApplication::focusWidget(), content.key_savedatabtn.data());
    press(Qt::Key_Return);
    // Save closes the dialog. customKeyWindow is a guarded pointer that turns null once the dialog
    // is gone, and the test waits for that before checking.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window_->keyPage().customKeyWindow.isNull(); }, a11ytest::kWaitMs));

    ProfileKey record;
    ASSERT_TRUE(window_->core().store()->queryKeyProfile(1, 0, kCodeF1, record));
    EXPECT_EQ(record.macroType, protocol::kTypeKeyboard);
    EXPECT_EQ(record.macroValue, kUsageTab);
    // Tab alone has no modifiers, so macro2Value and the slot's modifiers are 0 and nothing of the
    // earlier Ctrl+B remains.
    EXPECT_EQ(record.macro2Value, 0);
    const auto table = settled().memory().keyTable[0];
    ASSERT_TRUE(table.has_value());
    const auto& slot = (*table)[static_cast<std::size_t>(key(kCodeF1).key_index)];
    EXPECT_EQ(slot.kind, protocol::kSlotKeyboard);
    EXPECT_EQ(slot.usage, kUsageTab);
    EXPECT_EQ(slot.modifiers, 0);
}

}  // namespace
