// Real tasks done with the keyboard alone: the page shortcuts, Tab and Shift+Tab, the arrows,
// Enter and Space. Every key goes to the widget that has the focus, as the user's keys would;
// afterwards the store and the keyboard's decoded state are checked.

#include <QApplication>
#include <QKeyEvent>
#include <QSlider>
#include <QTest>

#include <map>
#include <string>

#include "A11yWindow.h"
#include "Catalogue/KeyCode.h"
#include "Helper/KeyloggerScanCodeMap.h"
#include "Protocol/SlotTables.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/ColorButton.h"
#include "View/KeyboardVIew/control/ColorPresetBar.h"
#include "View/KeyboardVIew/control/FindKeyButton.h"
#include "View/KeyboardVIew/control/FocusRing.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"

namespace {

constexpr int kCodeF1 = 58;
constexpr int kCodeQ = 20;
constexpr int kCodeW = 26;
constexpr int kCodeE = 8;
constexpr int kCodeSpace = 44;
constexpr int kPresetRed = 1;
constexpr std::uint32_t kRed = 0xFF0000;
// Tab presses tried before a control counts as out of reach.
constexpr int kMostTabs = 80;

const KeyCodeEntry& key(int code) { return KB_108K_SuperKeyCodeMap().at(code); }

class KeyboardOnly : public a11ytest::Window {
protected:
    void SetUp() override {
        Window::SetUp();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Presses a key on whatever has the focus now (the window when nothing has it).
    void press(int keyCode, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            target = window_.get();
        }
        QTest::keyClick(target, static_cast<Qt::Key>(keyCode), modifiers);
        QCoreApplication::processEvents();
    }
    // Presses Tab until `target` has the focus; false when it is never reached.
    bool tabTo(QWidget* target) {
        for (int i = 0; i < kMostTabs && QApplication::focusWidget() != target; ++i) {
            press(Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }
    // Moves the picture's key cursor to the key with the arrows, row first.
    void walkCursorTo(KeyboardPicture& picture, int layoutIndex) {
        const QRectF goal = picture.keyRectInView(layoutIndex);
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
        ASSERT_EQ(picture.keyCursor(), layoutIndex);
    }
};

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
    EXPECT_EQ(ring->target(), &picture);
}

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
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ((*table)[static_cast<std::size_t>(key(kCodeF1).key_index)].kind, protocol::kSlotDisabled);
}

TEST_F(KeyboardOnly, KeyMenuClosesWithEscapeAndChangesNothing) {
    press(Qt::Key_2, Qt::ControlModifier);
    KeyboardView& picture = *window_->keyPage().customkey_keyboardctrl;
    ASSERT_TRUE(tabTo(&picture));
    walkCursorTo(picture, key(kCodeQ).layout_index);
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
        EXPECT_EQ((*colours)[static_cast<std::size_t>(key(code).light_index)], kRed) << code;
    }
}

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
    const int value = brightness->value() > 0 ? brightness->value() - 1 : 1;
    press(brightness->value() > 0 ? Qt::Key_Left : Qt::Key_Right);
    ASSERT_EQ(brightness->value(), value);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return settled().memory().lightMode && settled().memory().lightMode->brightness == value;
        },
        a11ytest::kWaitMs));
    EXPECT_EQ(settled().memory().lightMode->mode, mode);
    lightData stored;
    ASSERT_TRUE(window_->core().store()->queryLightInfo(1, mode, stored));
    EXPECT_EQ(stored.data[9], value);
}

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
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier,
                        *nativeScanCodeForHidUsage(static_cast<std::uint16_t>(usage)), 0, 0, text);
        QApplication::sendEvent(target, &event);
    }
}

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

}  // namespace
