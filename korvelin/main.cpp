#include <QApplication>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "Helper/DeviceComm.h"
#include "Helper/HIDDeviceSource.h"
#include "Helper/ProcessReportLog.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

namespace {

// Exit status of a start that went no further: a bad command line or a report log that
// cannot be opened.
constexpr int kStartFailureStatus = 2;

struct Options {
    bool virtualKeyboard = false;
    bool verbose = false;
    bool quitAfterConnect = false;  // end once the first connection's loading is done
    bool quitAfterShow = false;     // end once the main window is shown
    std::string reportLog;
};

void printUsage() {
    std::cout << "usage: korvelin [--virtual-keyboard] [--report-log FILE] [--verbose] "
                 "[--quit-after-connect] [--quit-after-show]\n";
}

// Returns false on an unknown option or a missing value.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--virtual-keyboard") {
            options.virtualKeyboard = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--quit-after-connect") {
            options.quitAfterConnect = true;
        } else if (arg == "--quit-after-show") {
            options.quitAfterShow = true;
        } else if (arg == "--report-log") {
            if (i + 1 >= argc) {
                return false;
            }
            options.reportLog = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Options options;
    if (!parseOptions(argc, argv, options)) {
        printUsage();
        return kStartFailureStatus;
    }
    setVerboseReportDiagnostics(options.verbose);
    // Before anything can reach the keyboard: a run asked to be logged never goes unlogged.
    if (std::string error; !options.reportLog.empty() && !openProcessReportLog(options.reportLog, error)) {
        std::cerr << "korvelin: " << error << '\n';
        return kStartFailureStatus;
    }

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();

    // The virtual keyboard is plugged in before start-up; otherwise the system's devices.
    std::unique_ptr<HIDDeviceSource> source;
    if (options.virtualKeyboard) {
        source = std::make_unique<vkb::VirtualKeyboardSource>(
            std::make_shared<vkb::VirtualConfigKeyboard>());
    }
    MainWindowController window(std::move(source));
    if (options.quitAfterConnect) {
        QObject::connect(window.keyboardViewController(), &KeyboardViewController::connectDeviceFinished,
                         &app, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    if (options.quitAfterShow) {
        QObject::connect(&window, &MainWindowController::windowShown, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
    }
    window.show();
    return app.exec();
}
