// Renders the window with the keyboard focus on a control of each page (the focus ring, and on
// the pictures the key cursor), for the documentation. Usage:
//   a11y_screenshots OUTPUT_DIR [zh]
// writes OUTPUT_DIR/a11y-focus-<page>.png (with "zh": in Simplified Chinese, as *-zh.png).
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
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"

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
    return failures == 0 ? 0 : 1;
}
