// Renders every page with the desktop's text size enlarged, for looking at clipped texts (not a
// test). Usage:
//   looks_screenshots OUTPUT_DIR PERCENT [zh]
// writes OUTPUT_DIR/<page>-<PERCENT>[-zh].png with the application font at PERCENT % of its
// size (with "zh": in Simplified Chinese).

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <iostream>
#include <string>

#include "ScreenshotWindow.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: looks_screenshots OUTPUT_DIR PERCENT [zh]\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const int percent = std::stoi(argv[2]);
    const bool chinese = argc == 4 && std::string(argv[3]) == "zh";
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * percent / 100.0);
    if (percent != 100) QApplication::setFont(font);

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
    const char* const pages[] = {"home", "keys", "macros", "lighting", "user-lighting", "settings"};
    int failures = 0;
    // The home view last: it stays over the pages until its keyboard picture is pressed.
    for (int number : {2, 3, 4, 5, 6, 1}) {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                                 : &shot.window;
        QTest::keyClick(target, static_cast<Qt::Key>(Qt::Key_0 + number), Qt::ControlModifier);
        QTest::qWait(100);
        const QString path = out.filePath(QStringLiteral("%1-%2%3.png")
                                              .arg(QLatin1String(pages[number - 1]))
                                              .arg(percent)
                                              .arg(chinese ? QStringLiteral("-zh") : QString()));
        if (!shot.window.grab().save(path)) {
            std::cerr << "cannot write " << path.toStdString() << '\n';
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
