// Undo and redo in the window: Ctrl+Z after a key remap shows the key page's picture and puts
// the keyboard back as before; the buttons name the step; Ctrl+Y makes it again.

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <memory>
#include <optional>

#include "Helper/NotificationCenter.h"
#include "KeyPageFixture.h"
#include "Language/LanguageText.h"
#include "Protocol/ReportFormat.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/CustomKeyFuncView.h"
#include "View/KeyboardVIew/control/KeyView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "VirtualKeyboardSource.h"

namespace {

// Upper bound for each asynchronous wait; qWaitFor returns as soon as its condition holds, so the
// bound only costs time when a check fails.
constexpr int kWaitMs = 20000;
// Caps Lock has three numbers: its layout index in the key picture, its key code in the store, and
// its key index in the keyboard's key table.
constexpr int kLayoutCaps = 43;
constexpr int kCodeCaps = 57;
constexpr int kKeyIndexCaps = 55;
constexpr int kCellF1 = 1;

// "Undo: change key assignment" in the interface language.
QString stepText(int textKey, int actionKey) {
    // Every "%1" in the text of textKey is replaced by the text of actionKey, both in the current
    // interface language, so the expected strings follow the language setting.
    return QString::fromStdString(languageText(textKey))
        .replace(QStringLiteral("%1"), QString::fromStdString(languageText(actionKey)));
}

class EditHistoryWindow : public ::testing::Test {
protected:
    // The data home is pointed at the temporary folder before the controller exists, so its store
    // is created there and not in the user's folder.
    void SetUp() override {
        keyPageTestApplication();
        ASSERT_TRUE(dataHome_.isValid());
        ::setenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit().constData(), 1);
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        // The controller reaches the virtual keyboard through the source, and this test keeps its
        // own shared handle to read the keyboard's memory.
        window_ = std::make_unique<KeyboardViewController>(
            std::make_unique<vkb::VirtualKeyboardSource>(keyboard_), &center_);
        window_->show();
        // Connect is clicked only once the controller reports that it has finished initialising.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window_->initFinish; }, kWaitMs));
        window_->keyboard_connect->click();
        // Ctrl+Z and Ctrl+Y are sent as key clicks, which reach the window's shortcuts only while
        // it is the active window.
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    void TearDown() override {
        // The controller is destroyed while XDG_DATA_HOME still names the temporary folder; the
        // folder itself goes with dataHome_ after TearDown.
        window_.reset();
        ::unsetenv("XDG_DATA_HOME");
    }

    KeyboardView& picture() { return *window_->keyPage().customkey_keyboardctrl; }
    // Waits for every queued download before reading, so the slot reflects all edits so far; if
    // layer 0's key table was never sent, it records a failure and returns a default slot.
    vkb::KeySlotMeaning capsSlot() {
        EXPECT_TRUE(window_->waitForDownloads());
        const auto memory = keyboard_->memory();
        EXPECT_TRUE(memory.keyTable[0].has_value());
        return memory.keyTable[0] ? (*memory.keyTable[0])[kKeyIndexCaps] : vkb::KeySlotMeaning{};
    }
    // True only when profile 1 holds a layer 0 record for Caps Lock's key code; a key reset to its
    // default function has no record.
    bool capsStored() {
        ProfileKey record;
        return window_->core().store()->queryKeyProfile(1, 0, kCodeCaps, record);
    }

    QTemporaryDir dataHome_;
    NotificationCenter center_;
    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard_;
    std::unique_ptr<KeyboardViewController> window_;
};

TEST_F(EditHistoryWindow, CtrlZTakesBackAKeyRemapOnThePictureAndTheKeyboard) {
    // Before any edit there is nothing to undo, and the tool-tip is the generic text rather than a
    // named step.
    ASSERT_FALSE(window_->undo_btn->isEnabled());
    EXPECT_EQ(window_->undo_btn->toolTip().toStdString(), languageText(982));
    const QString capsText = picture().keyMacro(kLayoutCaps);
    // Taken after the connection's first download, so the undo can be checked against the
    // keyboard's table as it stood before the remap.
    const vkb::KeySlotMeaning capsBefore = capsSlot();

    // Selects Caps Lock in the picture, and the click on the F1 picker cell that follows remaps
    // it; together these form the single history step.
    mouseClick(&picture(), picture().keyRectInView(kLayoutCaps).center());
    mouseClick(window_->keyPage().customkey_funcctrl->cell(kCellF1), QPointF(4, 4));
    ASSERT_TRUE(capsStored());
    // 58 is the usage the picker stores for F1, and it has already reached the keyboard.
    ASSERT_EQ(capsSlot().usage, 58);
    // The step ends with the event that made it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->undo_btn->isEnabled(); }, kWaitMs));
    // The tool-tip and the accessible name both name the step, built from the undo text and the
    // action text.
    EXPECT_EQ(window_->undo_btn->toolTip(), stepText(980, 985));
    EXPECT_EQ(window_->undo_btn->accessibleName(), stepText(980, 985));

    // Sent to the window rather than to a child widget, so the window's own shortcut handles it.
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(capsStored());
    EXPECT_EQ(picture().keyMacro(kLayoutCaps), capsText);
    EXPECT_FALSE(picture().keyView(kLayoutCaps)->isMacro());
    EXPECT_EQ(capsSlot(), capsBefore);
    // There was only one step, so once it is undone the undo button turns off and redo becomes
    // available under the redo text.
    EXPECT_FALSE(window_->undo_btn->isEnabled());
    EXPECT_TRUE(window_->redo_btn->isEnabled());
    EXPECT_EQ(window_->redo_btn->toolTip(), stepText(981, 985));

    // Redo writes the record again, redraws F1 on the picture and sends usage 58 to the keyboard
    // once more.
    QTest::keyClick(window_.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(capsStored());
    EXPECT_EQ(picture().keyMacro(kLayoutCaps), "F1");
    EXPECT_EQ(capsSlot().usage, 58);
    EXPECT_TRUE(window_->undo_btn->isEnabled());

    // The button does the same as the key.
    window_->undo_btn->click();
    // The button undoes the same way: the record is gone again and the keyboard's slot matches the
    // one from before the remap.
    EXPECT_FALSE(capsStored());
    EXPECT_EQ(capsSlot(), capsBefore);
}

// Ctrl+Z in a text field undoes the typing there, never the last change of the store.
TEST_F(EditHistoryWindow, CtrlZInATextFieldIsTheFieldsOwn) {
    mouseClick(&picture(), picture().keyRectInView(kLayoutCaps).center());
    mouseClick(window_->keyPage().customkey_funcctrl->cell(kCellF1), QPointF(4, 4));
    ASSERT_TRUE(capsStored());
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->undo_btn->isEnabled(); }, kWaitMs));

    window_->userlight_btn->click();
    QLineEdit* field = window_->userLightPage().userlight_edit_hex;
    ASSERT_NE(field, nullptr);
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, kWaitMs));
    const QString before = field->text();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_NE(field->text(), before);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), before);
    EXPECT_TRUE(capsStored());
    EXPECT_EQ(capsSlot().usage, 58);
    EXPECT_TRUE(window_->undo_btn->isEnabled());
}

}  // namespace
