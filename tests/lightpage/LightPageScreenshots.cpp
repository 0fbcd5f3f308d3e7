// Renders the lighting page into PNG files for the documentation: the window on the virtual
// keyboard with the effect "Rolling" (its direction buttons shown), in English and in
// Simplified Chinese. Usage: lightpage_screenshots OUTPUT_DIR [ROW] (run under an X server or
// offscreen).

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "Language/LanguageText.h"
#include "ScreenshotWindow.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"

namespace {

// Opens the main window on a virtual keyboard, connects, shows the lighting page on one effect row
// (Rolling unless ROW is given) and saves one screenshot per language. shoot waits for the window
// to settle, then grabs the window's frame from the screen so the decorations are included. On the
// offscreen platform, or when the screen grab is empty, it falls back to the widget's own
// rendering. save prints each written path on standard output and each failure on standard error.
constexpr int kSettleMs = 200;
// Row 10 of the effect list is Rolling.
constexpr int kRollingRow = 10;

QPixmap shoot(QWidget& window) {
    QTest::qWait(kSettleMs);
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        const QRect area = window.frameGeometry();
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                    area.height());
        if (!shot.isNull()) {
            return shot;
        }
    }
    return window.grab();
}

bool save(const QPixmap& pixmap, const QString& path) {
    if (!pixmap.save(path)) {
        std::cerr << "cannot write " << path.toStdString() << '\n';
        return false;
    }
    std::cout << path.toStdString() << '\n';
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: lightpage_screenshots OUTPUT_DIR [ROW]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // A ROW that is not a number reads as 0 through atoi.
    const int row = argc > 2 ? std::atoi(argv[2]) : kRollingRow;
    QDir().mkpath(out);
    ScreenshotWindow scene;
    MainWindowController& window = scene.window;
    KeyboardViewController& controller = scene.controller();
    // Exit code 1 when the keyboard never connects or a file cannot be written, 2 for a missing
    // OUTPUT_DIR.
    if (!scene.waitForConnection()) {
        return 1;
    }
    controller.keyboard_connect->click();
    controller.light_btn->click();
    KeyboardViewLight& page = controller.lightPage();
    page.light_mode_table->selectRowIndex(row);

    struct Shot {
        int language;
        const char* file;
    };
    // Three languages, each into its own file; the page stays on the same effect row throughout.
    for (const Shot& shot : {Shot{kLanguageEnglish, "lighting-page.png"},
                             Shot{kLanguageSimplifiedChinese, "lighting-page-zh.png"},
                             Shot{kLanguageTraditionalChinese, "lighting-page-zh-tw.png"}}) {
        setCurLanguage(shot.language);
        // Relabels every page in the language just set before the shot is taken.
        controller.LanguageSwicth();
        if (!save(shoot(window), out + QLatin1Char('/') + QLatin1String(shot.file))) {
            return 1;
        }
    }
    return 0;
}
