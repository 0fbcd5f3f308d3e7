// Renders the import and export buttons of the key page's profile list and of the user lighting
// page's scheme list, the latter with the export choice open, into PNG files for the
// documentation. Runs the whole application content on the virtual keyboard, driven through its
// widgets. Usage: file_buttons_screenshots OUTPUT_DIR [en|zh|zh-tw] [refused] (offscreen or
// under an X server); writes OUTPUT_DIR/key-page-file-buttons[-zh|-zh-tw].png and
// OUTPUT_DIR/user-lighting-file-buttons[-zh|-zh-tw].png; with "refused" instead
// OUTPUT_DIR/scheme-file-refused[-zh|-zh-tw].png, the message about a scheme file with a colour
// out of range.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>

#include "Core/KeyboardCore.h"
#include "ScreenshotWindow.h"
#include "View/KeyboardVIew/FileChoice.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/MainView/MainWindowController.h"

namespace {

constexpr int kSettleMs = 200;

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: file_buttons_screenshots OUTPUT_DIR [en|zh|zh-tw] [refused]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString language = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("en");
    const bool refused = argc == 4 && QString::fromLocal8Bit(argv[3]) == QLatin1String("refused");
    const QString suffix = language == QLatin1String("en") ? QStringLiteral(".png")
                                                           : QStringLiteral("-%1.png").arg(language);
    QDir().mkpath(out);
    ScreenshotWindow scene;
    MainWindowController& window = scene.window;
    KeyboardViewController& controller = scene.controller();
    if (!scene.waitForConnection()) {
        return 1;
    }
    scene.useLanguage(language);
    controller.keyboard_connect->click();

    if (refused) {
        // A scheme file with a colour out of range, chosen for import.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("broken.korvelin-schemes.json"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        file.write(R"({"format": "korvelin-schemes", "version": 1, "schemes": [{"name": "Evening",
            "keys": [{"key": "q", "keyCode": 20, "red": 300, "green": 0, "blue": 10}]}]})");
        file.close();
        FileChoice::Override choice([&path](FileChoice::Purpose, const QString&, const QString&,
                                            const QString&) { return path; });
        controller.userlight_btn->click();
        controller.userLightPage().userlight_btn_import->click();
        QTest::qWait(kSettleMs);
        return ScreenshotWindow::save(scene.grabWithAlert(),
                                      out + QStringLiteral("/scheme-file-refused") + suffix)
                   ? 0
                   : 1;
    }

    // The key page: the profile list with its buttons, ↓ import and ↑ export last.
    controller.customkey_btn->click();
    QTest::qWait(kSettleMs);
    if (!ScreenshotWindow::save(window.grab(),
                                out + QStringLiteral("/key-page-file-buttons") + suffix)) {
        return 1;
    }

    // The user lighting page with two schemes and the export choice open under its button.
    controller.userlight_btn->click();
    KeyboardViewUserLight& page = controller.userLightPage();
    page.userlight_btn_add->click();
    page.userlight_btn_add->click();
    page.setUserLightTableSelect(0);
    page.userlight_btn_export->click();
    QTest::qWait(kSettleMs);
    QPixmap shot = window.grab();
    if (page.userlight_export_menu->isVisible()) {
        QPainter painter(&shot);
        painter.drawPixmap(page.userlight_export_menu->pos() - window.mapToGlobal(QPoint()),
                           page.userlight_export_menu->grab());
    }
    return ScreenshotWindow::save(shot, out + QStringLiteral("/user-lighting-file-buttons") + suffix)
               ? 0
               : 1;
}
