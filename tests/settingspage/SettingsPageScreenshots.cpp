// Renders the settings page into PNG files for the documentation: the page in Simplified
// Chinese (settings-page-zh.png) and, with "en", also in English (settings-page-en.png), with
// game mode on and two of its blocks ticked. Runs the whole application content on the virtual
// keyboard. Usage: settingspage_screenshots OUTPUT_DIR [en] (offscreen or under an X server).

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "ScreenshotWindow.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"

namespace {

constexpr int kSettleMs = 200;
// Positions of the language box.
constexpr int kPositionEnglish = 0;
constexpr int kPositionSimplifiedChinese = 1;

bool save(const QPixmap& pixmap, const QString& path) {
    if (!pixmap.save(path)) {
        std::cerr << "cannot write " << path.toStdString() << '\n';
        return false;
    }
    std::cout << "wrote " << path.toStdString() << '\n';
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool english = argc == 3 && QLatin1String(argv[2]) == QLatin1String("en");
    if (argc != 2 && !english) {
        std::cerr << "usage: settingspage_screenshots OUTPUT_DIR [en]\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    ScreenshotWindow scene;
    MainWindowController& window = scene.window;
    KeyboardViewController& content = scene.controller();
    if (!scene.waitForConnection()) {
        return 1;
    }
    content.keyboard_connect->click();
    content.config_btn->click();
    KeyboardViewConfig& page = content.configPage();
    page.config_btn_disable_gamemode->click();
    page.config_btn_disable_alttab->click();
    page.config_btn_disable_lockwin->click();

    const struct {
        int position;
        const char* file;
    } shots[] = {
        {kPositionSimplifiedChinese, "/settings-page-zh.png"},
        {kPositionEnglish, "/settings-page-en.png"},
    };
    for (const auto& shot : shots) {
        if (shot.position == kPositionEnglish && !english) {
            continue;
        }
        page.combo_language->setCurrentIndex(shot.position);
        QTest::qWait(kSettleMs);
        if (!save(window.grab(), out + QLatin1String(shot.file))) {
            return 1;
        }
    }
    return 0;
}
