// The window as assistive technology sees it: every control the user works with has a role and
// a name in the interface language, and every key of each picture is an item whose name says
// the key and what it does or shows, following the changes made.

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <string>

#include "A11yWindow.h"
#include "Catalogue/KeyCode.h"
#include "Protocol/SlotTables.h"
#include "View/KeyboardVIew/CustomKeyViewController.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/CustomMenu/MenuItem.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/Announcement.h"
#include "View/KeyboardVIew/control/CustomKeyFuncView.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"
#include "View/KeyboardVIew/control/KeyboardLightView.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "View/KeyboardVIew/control/TagTextField.h"
#include "View/MainView/CustomKeyWindowController.h"

namespace {

using a11ytest::Window;

// Gives the text of `key` in the current interface language as a std::string, so EXPECT_EQ can
// compare it with the std::string forms below and print both readably on failure.
std::string text(int key) { return languageText(key); }

// Searches the keys in layout order and returns the first whose display name equals `name`; with
// no match it records a non-fatal failure and returns -1, so the test goes on and later checks on
// that key fail with their own messages.
int keyNamed(const KeyboardPicture& picture, const QString& name) {
    for (int i = 0; i < picture.keyCount(); ++i) {
        if (picture.keyDisplayName(i) == name) {
            return i;
        }
    }
    ADD_FAILURE() << "no key " << name.toStdString();
    return -1;
}

// Reads the key's name through the picture's accessibility interface, the way assistive technology
// reaches it, rather than from the picture itself; a missing child gives an empty string.
QString keyName(KeyboardPicture& picture, int layoutIndex) {
    QAccessibleInterface* key = QAccessible::queryAccessibleInterface(&picture)->child(layoutIndex);
    return key != nullptr ? key->text(QAccessible::Name) : QString();
}

// Same lookup as keyName but for the key's state; a missing child gives a default State with every
// flag off, so checks for a set flag fail rather than crash.
QAccessible::State keyState(KeyboardPicture& picture, int layoutIndex) {
    QAccessibleInterface* key = QAccessible::queryAccessibleInterface(&picture)->child(layoutIndex);
    return key != nullptr ? key->state() : QAccessible::State{};
}

// Sends a press and release of `key` to `widget`.
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget, key, modifiers);
}

// Adds to the connected window fixture the two checks the tests share: a sweep for unnamed
// controls and a switch of the interface language through the settings page.
class AccessibilityTree : public Window {
protected:
    // Paths of the shown elements of the window (and its floating windows) that a user works
    // with but that have no name, or that take the focus but have no role of a control.
    QStringList unnamedElements() {
        // First pass: every shown interface with a control role must carry a non-blank name;
        // whitespace-only names count as missing.
        QStringList unnamed;
        a11ytest::walkShown(QAccessible::queryAccessibleInterface(window_.get()),
                            [&](QAccessibleInterface* iface) {
                                if (a11ytest::interactive(iface->role()) &&
                                    iface->text(QAccessible::Name).trimmed().isEmpty()) {
                                    unnamed << a11ytest::describe(iface);
                                }
                            });
        // Second pass, over widgets rather than the tree: a visible widget that Tab reaches must
        // have an interface with a control role, so a focus stop that the first pass would skip
        // for its role is still caught.
        for (QWidget* widget : window_->findChildren<QWidget*>()) {
            // The test on Qt::TabFocus holds for TabFocus, StrongFocus and WheelFocus, but not for
            // ClickFocus or NoFocus.
            if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus)) {
                continue;
            }
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
            if (iface == nullptr || !a11ytest::interactive(iface->role())) {
                // describe() of a null interface is an empty path, so the widget's class name is
                // appended to tell which widget it was.
                unnamed << QStringLiteral("no control role: ") + a11ytest::describe(iface) +
                               QStringLiteral(" ") +
                               QString::fromLatin1(widget->metaObject()->className());
            }
        }
        return unnamed;
    }
    // Opens the settings page and picks the language row; processEvents lets the events posted by
    // the change run before the caller checks curLanguage() or reads any text.
    void chooseLanguage(int row) {
        window_->config_btn->click();
        window_->configPage().combo_language->setCurrentIndex(row);
        QCoreApplication::processEvents();
    }
};

// Runs the whole-window sweep on each page in both languages; a failure names the language and the
// page button, followed by one path per offending element.
TEST_F(AccessibilityTree, EveryControlOfEveryPageHasARoleAndANameInEnglishAndChinese) {
    for (const auto& [row, language] :
         {std::pair{a11ytest::kLanguageEnglishRow, kLanguageEnglish},
          std::pair{a11ytest::kLanguageSimplifiedChineseRow, kLanguageSimplifiedChinese}}) {
        chooseLanguage(row);
        ASSERT_EQ(curLanguage(), language);
        for (QPushButton* button : window_->pageButtons()) {
            button->click();
            QCoreApplication::processEvents();
            const QStringList unnamed = unnamedElements();
            EXPECT_TRUE(unnamed.isEmpty())
                << "language " << language << ", page " << button->objectName().toStdString() << ":\n"
                << unnamed.join(QLatin1Char('\n')).toStdString();
            if (button == window_->home_btn) {
                window_->keyboard_connect->click();  // back to the pages
            }
        }
    }
}

// Chinese comes first and English second, since SetUp starts in English; the names are thus
// checked after a switch in each direction. The tooltip adds the shortcut by position, e.g. the
// third button (i = 2) reads "<name> (Ctrl+3)".
TEST_F(AccessibilityTree, PageButtonsAreNamedWithTheirShortcutInTheCurrentLanguage) {
    // Text keys of the six page buttons, in the order pageButtons() returns them.
    const int names[] = {1000, 1001, 1002, 1003, 1004, 1005};
    for (int row : {a11ytest::kLanguageSimplifiedChineseRow, a11ytest::kLanguageEnglishRow}) {
        chooseLanguage(row);
        const QList<QPushButton*> buttons = window_->pageButtons();
        ASSERT_EQ(buttons.size(), 6);
        for (int i = 0; i < 6; ++i) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(buttons[i]);
            EXPECT_EQ(iface->role(), QAccessible::PushButton);
            EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), text(names[i]));
            EXPECT_EQ(buttons[i]->toolTip().toStdString(),
                      text(names[i]) + " (Ctrl+" + std::to_string(i + 1) + ")");
        }
    }
}

// The key picture must be one List whose children are ListItems, one per key in layout order, with
// indexOfChild mapping each child back to its own index; the key count is pinned at 81.
TEST_F(AccessibilityTree, KeyPagePictureNamesEveryKeyWithWhatItSends) {
    window_->customkey_btn->click();
    KeyboardView& picture = *window_->keyPage().customkey_keyboardctrl;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&picture);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name).toStdString(), text(1006));
    ASSERT_EQ(list->childCount(), picture.keyCount());
    ASSERT_EQ(list->childCount(), 81);
    for (int i = 0; i < list->childCount(); ++i) {
        EXPECT_EQ(list->child(i)->role(), QAccessible::ListItem);
        EXPECT_EQ(list->child(i)->text(QAccessible::Name), picture.keyDisplayName(i)) << i;
        EXPECT_EQ(list->indexOfChild(list->child(i)), i);
    }

    // F1 disabled through its key menu: the item says so, and the keyboard has it disabled.
    const int f1 = keyNamed(picture, QStringLiteral("F1"));
    // The picture must have the focus for pressKey to select the key and open its menu; the
    // selected flag is then checked before the menu is used.
    picture.setFocus();
    picture.pressKey(f1);
    EXPECT_TRUE(keyState(picture, f1).selected);
    KeyMenuWindowController* menu = window_->keyPage().keyboardKeyMenu;
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu->menuitem_diablekey(), Qt::Key_Return);  // the menu row by key
    // A disabled key's name is its display name, a comma and the text of key 1009.
    EXPECT_EQ(keyName(picture, f1), QStringLiteral("F1, ") + QString::fromStdString(text(1009)));
    // settled() waits until the queued downloads have reached the virtual keyboard, so table 0
    // reflects the disable; the slot checked is the one at the key_index of entry 58 of the code
    // map.
    const auto table = settled().memory().keyTable[0];
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ((*table)[static_cast<std::size_t>(KB_108K_SuperKeyCodeMap().at(58).key_index)].kind,
              protocol::kSlotDisabled);

    // In Chinese the state is told in Chinese.
    chooseLanguage(a11ytest::kLanguageSimplifiedChineseRow);
    EXPECT_EQ(keyName(picture, f1).toStdString(),
              "F1, " + languageText(1009, kLanguageSimplifiedChinese));
}

// A lighting key's name spells out the colour the picture shows for it, e.g. a key shown in pure
// red reads "Q, red 255 green 0 blue 0".
TEST_F(AccessibilityTree, LightingPicturesTellEachKeysColourAndItsMark) {
    window_->light_btn->click();
    KeyboardLightView& light = *window_->lightPage().light_keyboardctrl;
    const int q = keyNamed(light, QStringLiteral("Q"));
    const QColor shown = light.keyColor(q);
    EXPECT_EQ(keyName(light, q), QStringLiteral("Q, red %1 green %2 blue %3")
                                     .arg(shown.red())
                                     .arg(shown.green())
                                     .arg(shown.blue()));

    window_->userlight_btn->click();
    KeyboardUserLightView& user = *window_->userLightPage().userlight_keyboardctrl;
    const int w = keyNamed(user, QStringLiteral("W"));
    EXPECT_FALSE(keyState(user, w).checked);
    user.setFocus();
    // The cursor starts on the first key; walk it to W with the arrows, then mark it.
    user.pressKey(q);
    user.pressKey(q);  // marked and unmarked again
    EXPECT_FALSE(keyState(user, q).checked);
    // pressKey left the cursor on Q, so one Right must land on W, which is asserted before Space
    // marks it.
    pressKey(&user, Qt::Key_Right);
    ASSERT_EQ(user.keyCursor(), w);
    pressKey(&user, Qt::Key_Space);
    EXPECT_TRUE(keyState(user, w).checked);
    // The key under the cursor reports itself as focused, alongside its checked mark.
    EXPECT_TRUE(keyState(user, w).focused);
    EXPECT_TRUE(keyName(user, w).endsWith(QStringLiteral(", marked"))) << keyName(user, w).toStdString();
}

// Each control of the macro page must take Tab and have its role and a non-blank name in each
// language; the page is opened again after each language switch.
TEST_F(AccessibilityTree, MacroPageControlsAreReachedByTabAndNamedInTheCurrentLanguage) {
    for (const auto& [row, language] :
         {std::pair{a11ytest::kLanguageEnglishRow, kLanguageEnglish},
          std::pair{a11ytest::kLanguageSimplifiedChineseRow, kLanguageSimplifiedChinese}}) {
        chooseLanguage(row);
        window_->macro_btn->click();
        KeyboardViewMacro& page = window_->macroPage();
        page.macro_btn_newmacro->click();  // the event controls are enabled with a macro
        struct Named {
            QWidget* widget;
            QAccessible::Role role;
            int name;  // text key
        };
        // A name key of 0 means no particular text is expected, only one that is not blank.
        const Named controls[] = {
            {page.macro_tableview, QAccessible::Table, 180},
            {page.record_tableview, QAccessible::Table, 181},
            {page.macro_btn_newmacro, QAccessible::PushButton, 0},
            {page.record_button, QAccessible::PushButton, 201},
            {page.insertevent_combox, QAccessible::ComboBox, 1061},
            {page.insertevent_edit, QAccessible::EditableText, 1029},
            {page.nodelay_radiobutton, QAccessible::RadioButton, 0},
        };
        for (const Named& c : controls) {
            SCOPED_TRACE(c.widget->objectName().toStdString() + " in " + std::to_string(language));
            EXPECT_TRUE(c.widget->focusPolicy() & Qt::TabFocus);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.widget);
            ASSERT_NE(iface, nullptr);
            EXPECT_EQ(iface->role(), c.role);
            // A combo box is read by its value on Linux; its own name serves the other systems.
            const QString name = c.role == QAccessible::ComboBox ? c.widget->accessibleName()
                                                                 : iface->text(QAccessible::Name);
            EXPECT_FALSE(name.trimmed().isEmpty());
            if (c.name > 0) {
                EXPECT_EQ(name.toStdString(), text(c.name));
            }
        }
        // The record button tells the way out of a recording in the current language.
        QAccessibleInterface* record = QAccessible::queryAccessibleInterface(page.record_button);
        EXPECT_EQ(record->text(QAccessible::Description).toStdString(), text(1060));
        // The mouse-event box is checked by its own accessible name, like the other combo boxes.
        EXPECT_EQ(page.mousevent_combox->accessibleName().toStdString(), text(1062));
    }
}

// Checks the function picker on the key page, then the custom-function window opened from F1's
// menu, in each language; the window is closed at the end of each round so the next one opens it
// afresh.
TEST_F(AccessibilityTree, CustomFunctionWindowAndFunctionPickerAreNamedInEnglishAndChinese) {
    for (const auto& [row, language] :
         {std::pair{a11ytest::kLanguageEnglishRow, kLanguageEnglish},
          std::pair{a11ytest::kLanguageSimplifiedChineseRow, kLanguageSimplifiedChinese}}) {
        chooseLanguage(row);
        window_->customkey_btn->click();
        SCOPED_TRACE(language);

        // The picker: a list of its cells, named by their labels (and what the internal names are).
        CustomKeyFuncView& picker = *window_->keyPage().customkey_funcctrl;
        EXPECT_TRUE(picker.focusPolicy() & Qt::TabFocus);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&picker);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name).toStdString(), text(1015));
        EXPECT_EQ(list->text(QAccessible::Description).toStdString(), text(1068));
        ASSERT_EQ(list->childCount(), picker.cellCount());
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* cell = list->child(i);
            EXPECT_EQ(cell->role(), QAccessible::ListItem);
            // A cell's name begins with its label; when the cell has a tooltip the name is exactly
            // "<label>, <tooltip>".
            EXPECT_TRUE(cell->text(QAccessible::Name).startsWith(picker.cell(i)->text())) << i;
            EXPECT_EQ(list->indexOfChild(cell), i);
            if (!picker.cellToolTip(i).isEmpty()) {
                EXPECT_EQ(cell->text(QAccessible::Name),
                          picker.cell(i)->text() + QStringLiteral(", ") + picker.cellToolTip(i));
            }
        }

        // The window, opened from the menu of F1.
        KeyboardView& picture = *window_->keyPage().customkey_keyboardctrl;
        picture.setFocus();
        picture.pressKey(keyNamed(picture, QStringLiteral("F1")));
        KeyMenuWindowController* menu = window_->keyPage().keyboardKeyMenu;
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu->menuitem_customkey(), Qt::Key_Return);
        CustomKeyWindowController* dialog = window_->keyPage().customKeyWindow;
        ASSERT_NE(dialog, nullptr);
        CustomKeyViewController& content = *dialog->contentViewController();
        content.ResetFunctionType(1);  // "Keyboard Function": the combination field is shown
        struct Named {
            QWidget* widget;
            QAccessible::Role role;
            int name;
        };
        // Combo boxes are compared by their own accessible name, the other controls by the name
        // their interface reports.
        for (const Named& c : {Named{content.keyfunctype_combox, QAccessible::ComboBox, 165},
                               Named{content.keyfunc_edit, QAccessible::EditableText, 173},
                               Named{content.key_savedatabtn, QAccessible::PushButton, 166},
                               Named{content.key_closebtn, QAccessible::PushButton, 175}}) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.widget);
            EXPECT_EQ(iface->role(), c.role) << c.widget->objectName().toStdString();
            const QString name = c.role == QAccessible::ComboBox ? c.widget->accessibleName()
                                                                 : iface->text(QAccessible::Name);
            EXPECT_EQ(name.toStdString(), text(c.name)) << c.widget->objectName().toStdString();
        }
        // On Linux a combo box is named by the label it is the buddy of.
        const auto labels = QAccessible::queryAccessibleInterface(content.keyfunctype_combox)
                                ->relations(QAccessible::Label);
        // Exactly one label relation is expected, and its name must match the combo box's own text
        // (key 165).
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front().first->text(QAccessible::Name).toStdString(), text(165));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(content.keyfunc_edit)
                      ->text(QAccessible::Description)
                      .toStdString(),
                  text(1066));
        content.ResetFunctionType(3);  // "Macro": the macro list and its play mode
        EXPECT_EQ(content.combox_macrotype->accessibleName().toStdString(), text(1067));
        // Every shown control of the window takes Tab and has a role and a name.
        a11ytest::walkShown(QAccessible::queryAccessibleInterface(dialog),
                            [](QAccessibleInterface* iface) {
                                if (a11ytest::interactive(iface->role())) {
                                    EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty())
                                        << a11ytest::describe(iface).toStdString();
                                }
                            });
        // cancel_action closes the window; the wait ends once the key page's handle to it is null,
        // so the next language round does not find the old window.
        content.cancel_action();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window_->keyPage().customKeyWindow.isNull(); },
                                    a11ytest::kWaitMs));
    }
}

// What is read out while the test runs: the texts of the alerts and status lines announced.
class Announcements {
public:
    // Records announced texts for its lifetime. The observer is a static function with no object,
    // so the texts live in one function-local list, which each constructor clears; the previous
    // observer is restored on destruction, and copying is deleted so that restore happens only
    // once.
    Announcements() {
        seen().clear();
        previous_ = setAnnouncementObserver(&Announcements::record);
    }
    ~Announcements() { setAnnouncementObserver(previous_); }
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;

    const QStringList& texts() const { return seen(); }

private:
    static QStringList& seen() {
        static QStringList texts;
        return texts;
    }
    // Alert sheets contribute their message and labels their text; any other source widget adds
    // nothing.
    static void record(QWidget* source) {
        if (const auto* alert = qobject_cast<const AlertSheet*>(source)) {
            seen() << alert->message();
        } else if (const auto* label = qobject_cast<const QLabel*>(source)) {
            seen() << label->text();
        }
    }
    AnnouncementObserver previous_ = nullptr;
};

// A status line and an alert are raised with the same text key, so exactly two equal entries are
// expected, in that order; the alert is awaited for up to 2000 ms and rejected at the end to close
// it.
TEST_F(AccessibilityTree, AlertsAndStatusLinesAreAnnounced) {
    const Announcements announced;
    window_->showFeedback(PageHost::kTextNotStored);
    AlertSheet* alert =
        AlertSheet::showMessage(window_.get(), AlertSheet::Style::warning, PageHost::kTextNotStored);
    ASSERT_TRUE(QTest::qWaitFor([alert] { return alert->isVisible(); }, 2000));
    const QString said = QString::fromStdString(text(PageHost::kTextNotStored));
    EXPECT_EQ(announced.texts(), (QStringList{said, said}));
    alert->reject();
}

}  // namespace
