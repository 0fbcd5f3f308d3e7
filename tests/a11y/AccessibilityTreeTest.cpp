// The window as assistive technology sees it: every control the user works with has a role and
// a name in the interface language, and every key of each picture is an item whose name says
// the key and what it does or shows, following the changes made.

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <string>

#include "A11yWindow.h"
#include "Catalogue/KeyCode.h"
#include "Protocol/SlotTables.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/CustomMenu/MenuItem.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/Announcement.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"
#include "View/KeyboardVIew/control/KeyboardLightView.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"

namespace {

using a11ytest::Window;

std::string text(int key) { return languageText(key); }

int keyNamed(const KeyboardPicture& picture, const QString& name) {
    for (int i = 0; i < picture.keyCount(); ++i) {
        if (picture.keyDisplayName(i) == name) {
            return i;
        }
    }
    ADD_FAILURE() << "no key " << name.toStdString();
    return -1;
}

QString keyName(KeyboardPicture& picture, int layoutIndex) {
    QAccessibleInterface* key = QAccessible::queryAccessibleInterface(&picture)->child(layoutIndex);
    return key != nullptr ? key->text(QAccessible::Name) : QString();
}

QAccessible::State keyState(KeyboardPicture& picture, int layoutIndex) {
    QAccessibleInterface* key = QAccessible::queryAccessibleInterface(&picture)->child(layoutIndex);
    return key != nullptr ? key->state() : QAccessible::State{};
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget, key, modifiers);
}

class AccessibilityTree : public Window {
protected:
    // Paths of the shown elements of the window (and its floating windows) that a user works
    // with but that have no name, or that take the focus but have no role of a control.
    QStringList unnamedElements() {
        QStringList unnamed;
        a11ytest::walkShown(QAccessible::queryAccessibleInterface(window_.get()),
                            [&](QAccessibleInterface* iface) {
                                if (a11ytest::interactive(iface->role()) &&
                                    iface->text(QAccessible::Name).trimmed().isEmpty()) {
                                    unnamed << a11ytest::describe(iface);
                                }
                            });
        for (QWidget* widget : window_->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus)) {
                continue;
            }
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
            if (iface == nullptr || !a11ytest::interactive(iface->role())) {
                unnamed << QStringLiteral("no control role: ") + a11ytest::describe(iface) +
                               QStringLiteral(" ") +
                               QString::fromLatin1(widget->metaObject()->className());
            }
        }
        return unnamed;
    }
    void chooseLanguage(int row) {
        window_->config_btn->click();
        window_->configPage().combo_language->setCurrentIndex(row);
        QCoreApplication::processEvents();
    }
};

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

TEST_F(AccessibilityTree, PageButtonsAreNamedWithTheirShortcutInTheCurrentLanguage) {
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
    picture.setFocus();
    picture.pressKey(f1);
    EXPECT_TRUE(keyState(picture, f1).selected);
    KeyMenuWindowController* menu = window_->keyPage().keyboardKeyMenu;
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu->menuitem_diablekey(), Qt::Key_Return);  // the menu row by key
    EXPECT_EQ(keyName(picture, f1), QStringLiteral("F1, ") + QString::fromStdString(text(1009)));
    const auto table = settled().memory().keyTable[0];
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ((*table)[static_cast<std::size_t>(KB_108K_SuperKeyCodeMap().at(58).key_index)].kind,
              protocol::kSlotDisabled);

    // In Chinese the state is told in Chinese.
    chooseLanguage(a11ytest::kLanguageSimplifiedChineseRow);
    EXPECT_EQ(keyName(picture, f1).toStdString(),
              "F1, " + languageText(1009, kLanguageSimplifiedChinese));
}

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
    pressKey(&user, Qt::Key_Right);
    ASSERT_EQ(user.keyCursor(), w);
    pressKey(&user, Qt::Key_Space);
    EXPECT_TRUE(keyState(user, w).checked);
    EXPECT_TRUE(keyState(user, w).focused);
    EXPECT_TRUE(keyName(user, w).endsWith(QStringLiteral(", marked"))) << keyName(user, w).toStdString();
}

// What is read out while the test runs: the texts of the alerts and status lines announced.
class Announcements {
public:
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
    static void record(QWidget* source) {
        if (const auto* alert = qobject_cast<const AlertSheet*>(source)) {
            seen() << alert->message();
        } else if (const auto* label = qobject_cast<const QLabel*>(source)) {
            seen() << label->text();
        }
    }
    AnnouncementObserver previous_ = nullptr;
};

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
