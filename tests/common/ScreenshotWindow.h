#pragma once

// The main window on a virtual keyboard in a fresh data folder, for the programs that render
// the documentation screenshots.

#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "View/KeyboardVIew/KeyboardViewController.h"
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
