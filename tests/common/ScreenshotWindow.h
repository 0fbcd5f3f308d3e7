#pragma once

// The main window on a virtual keyboard in a fresh data folder, for the programs that render
// the documentation screenshots.

#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "Language/LanguageText.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

class ScreenshotWindow {
public:
    // How long the first connection may take, in milliseconds.
    static constexpr int kConnectWaitMs = 20000;

    // Shows the window at the screen's top-left corner; the keyboard connects in the event loop
    // unless `plugged` is false.
    explicit ScreenshotWindow(bool plugged = true)
        : keyboard(makeKeyboard(plugged)),
          window(std::make_unique<vkb::VirtualKeyboardSource>(keyboard)) {
        window.move(0, 0);
        window.show();
    }

    KeyboardViewController& controller() { return *window.keyboardViewController(); }

    // Waits for the first connection's loading. False, with a line on standard error, when the
    // keyboard did not connect.
    bool waitForConnection() {
        if (!QTest::qWaitFor([this] { return controller().initFinish; }, kConnectWaitMs)) {
            std::cerr << "the virtual keyboard did not connect\n";
            return false;
        }
        return true;
    }

    // Switches the window to the language a program's argument names: "zh" (Simplified Chinese),
    // "zh-tw" (Traditional Chinese); anything else keeps English.
    void useLanguage(const QString& code) {
        if (code == QLatin1String("zh") || code == QLatin1String("zh-tw")) {
            setCurLanguage(code == QLatin1String("zh") ? kLanguageSimplifiedChinese
                                                       : kLanguageTraditionalChinese);
            controller().LanguageSwicth();
        }
    }

    // The window with the alert open over it, if one is: an alert is a window of its own, which
    // grabbing the main window leaves out.
    QPixmap grabWithAlert() {
        QPixmap shot = window.grab();
        if (auto* alert = controller().findChild<AlertSheet*>(QString(AlertSheet::kObjectName))) {
            QPainter painter(&shot);
            painter.drawPixmap(alert->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()),
                               alert->grab());
        }
        return shot;
    }

    // Writes `shot` as PNG and says so on standard output; false, said on standard error, when it
    // cannot be written.
    static bool save(const QPixmap& shot, const QString& path) {
        if (shot.isNull() || !shot.save(path)) {
            std::cerr << "cannot write " << path.toStdString() << '\n';
            return false;
        }
        std::cout << "wrote " << path.toStdString() << '\n';
        return true;
    }

private:
    static std::shared_ptr<vkb::VirtualConfigKeyboard> makeKeyboard(bool plugged) {
        auto made = std::make_shared<vkb::VirtualConfigKeyboard>();
        if (!plugged) made->unplug();
        return made;
    }

    static bool useDataHome(const QTemporaryDir& dir) {
        return ::setenv("XDG_DATA_HOME", dir.path().toLocal8Bit().constData(), 1) == 0;
    }

    // The store is made in this folder; set before anything can open it.
    QTemporaryDir dataHome_;
    bool dataHomeSet_ = useDataHome(dataHome_);

public:
    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard;
    MainWindowController window;
};
