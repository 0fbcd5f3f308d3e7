// Renders the window with the keyboard focus on a control of each page (the focus ring, and on
// the pictures the key cursor), for the documentation. Usage:
//   a11y_screenshots OUTPUT_DIR [zh]
// writes OUTPUT_DIR/a11y-focus-<page>.png (with "zh": in Simplified Chinese, as *-zh.png), and
// the focus on the function picker, on the Stop button of a running recording and in the
// custom-function window's combination field.
// Run with QT_FONT_DPI=144 (150 % font scaling) and another OUTPUT_DIR for the scaled views.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <iostream>
#include <string>

#include "Language/LanguageText.h"
#include "ScreenshotWindow.h"
#include "View/KeyboardVIew/CustomKeyViewController.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/CustomKeyFuncView.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "View/MainView/CustomKeyWindowController.h"

namespace {

constexpr int kSettleMs = 200;
constexpr int kMostTabs = 80;

void press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void tabTo(QWidget& window, QWidget* target) {
    for (int i = 0; i < kMostTabs && QApplication::focusWidget() != target; ++i) {
        press(window, Qt::Key_Tab);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: a11y_screenshots OUTPUT_DIR [zh]\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::cerr << "cannot make " << out.path().toStdString() << '\n';
        return 1;
    }
    const bool chinese = argc == 3 && std::string(argv[2]) == "zh";
    ScreenshotWindow shot;
    if (!shot.waitForConnection()) {
        return 1;
    }
    KeyboardViewController& window = shot.controller();
    shot.window.activateWindow();
    if (!QTest::qWaitForWindowActive(&shot.window)) {
        std::cerr << "the window did not become active\n";
        return 1;
    }
    if (chinese) {
        window.configPage().combo_language->setCurrentIndex(1);
    }
    window.keyboard_connect->click();

    struct Shot {
        const char* name;
        int number;  // Ctrl+number
        QWidget* focus;
    };
    const Shot shots[] = {
        {"keys", 2, window.keyPage().customkey_keyboardctrl},
        {"macros", 3, window.macroPage().macro_tableview},
        {"lighting", 4, window.lightPage().light_mode_table},
        {"user-lighting", 5, window.userLightPage().userlight_keyboardctrl},
        {"settings", 6, window.configPage().combo_language},
        // Last: the home view stays over the pages until its keyboard picture is pressed.
        {"home", 1, window.keyboard_connect.data()},
    };
    int failures = 0;
    for (const Shot& s : shots) {
        press(shot.window, Qt::Key_0 + s.number, Qt::ControlModifier);
        tabTo(shot.window, s.focus);
        if (qobject_cast<KeyboardPicture*>(s.focus) != nullptr) {
            for (int i = 0; i < 3; ++i) press(shot.window, Qt::Key_Down);
            press(shot.window, Qt::Key_Right);
        }
        QTest::qWait(kSettleMs);
        const QString path =
            out.filePath(QStringLiteral("a11y-focus-%1%2.png")
                             .arg(QLatin1String(s.name), chinese ? QStringLiteral("-zh") : QString()));
        const QPixmap picture = shot.window.grab();
        if (picture.isNull() || !picture.save(path)) {
            std::cerr << "cannot write " << path.toStdString() << '\n';
            ++failures;
        }
    }

    const auto save = [&](const QPixmap& picture, const char* name) {
        const QString path =
            out.filePath(QStringLiteral("a11y-focus-%1%2.png")
                             .arg(QLatin1String(name), chinese ? QStringLiteral("-zh") : QString()));
        if (picture.isNull() || !picture.save(path)) {
            std::cerr << "cannot write " << path.toStdString() << '\n';
            ++failures;
        }
    };
    window.keyboard_connect->click();  // back to the pages

    // The function picker's cell cursor.
    press(shot.window, Qt::Key_2, Qt::ControlModifier);
    CustomKeyFuncView* picker = window.keyPage().customkey_funcctrl;
    tabTo(shot.window, picker);
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right}) press(shot.window, key);
    QTest::qWait(kSettleMs);
    save(shot.window.grab(), "function-picker");

    // A recording: the focus rests on Stop.
    press(shot.window, Qt::Key_3, Qt::ControlModifier);
    KeyboardViewMacro& macros = window.macroPage();
    tabTo(shot.window, macros.macro_btn_newmacro);
    press(shot.window, Qt::Key_Space);
    tabTo(shot.window, macros.record_button);
    press(shot.window, Qt::Key_Space);
    QTest::qWait(kSettleMs);
    save(shot.window.grab(), "macro-recording");
    macros.record_button->click();

    // The custom-function window on F1, in its combination field.
    press(shot.window, Qt::Key_2, Qt::ControlModifier);
    KeyboardView* picture = window.keyPage().customkey_keyboardctrl;
    tabTo(shot.window, picture);
    picture->pressKey(1);
    if (KeyMenuWindowController* menu = window.keyPage().keyboardKeyMenu) {
        QTest::keyClick(menu->menuitem_customkey(), Qt::Key_Return);
    }
    if (CustomKeyWindowController* dialog = window.keyPage().customKeyWindow) {
        if (!QTest::qWaitForWindowActive(dialog)) {
            std::cerr << "the custom-function window did not become active\n";
        }
        dialog->contentViewController()->ResetFunctionType(1);  // "Keyboard Function"
        QTest::qWait(kSettleMs);
        save(dialog->grab(), "custom-function");
        dialog->contentViewController()->cancel_action();
    } else {
        std::cerr << "the custom-function window did not open\n";
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
