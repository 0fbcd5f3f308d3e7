#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "FaultSpec.h"
#include "Helper/DeviceComm.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/HIDDeviceSource.h"
#include "Helper/NotificationCenter.h"
#include "Helper/ProcessReportLog.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

#include <fcntl.h>
#include <unistd.h>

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
    std::vector<std::string> virtualFaults;  // --virtual-fault, each occurrence
};

void printUsage() {
    std::cout << "usage: korvelin [--virtual-keyboard] [--report-log FILE] [--verbose] "
                 "[--quit-after-connect] [--quit-after-show] [--virtual-fault SPEC]...\n";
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
        } else if (arg == "--virtual-fault") {
            if (i + 1 >= argc) {
                return false;
            }
            options.virtualFaults.emplace_back(argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

// SIGUSR1 unplugs the virtual keyboard, SIGUSR2 plugs it in again. The handler only writes the
// signal's number to a pipe; the main thread reads it there and acts.
int gPlugSignalPipe[2] = {-1, -1};

void forwardPlugSignal(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gPlugSignalPipe[1], &number, 1);
}

// Returns the notifier that acts on the signals (owned by `app`), or nullptr when the pipe
// cannot be made (the keyboard then stays plugged in).
QSocketNotifier* watchPlugSignals(QApplication& app, vkb::VirtualKeyboardSource& source) {
    if (::pipe2(gPlugSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "korvelin: no unplug and plug signals: " << std::strerror(errno) << '\n';
        return nullptr;
    }
    // What the program then sees, for whoever sent the signal.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(
        HIDDeviceConnected, [](const Notification&) { std::cout << "keyboard connected" << std::endl; },
        &app);
    center.addObserver(
        HIDDeviceDisconnected, [](const Notification&) { std::cout << "keyboard removed" << std::endl; },
        &app);
    auto* notifier = new QSocketNotifier(gPlugSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&source] {
        unsigned char number = 0;
        while (::read(gPlugSignalPipe[0], &number, 1) == 1) {
            // Acknowledged first: the watch thread reports the change as soon as it happens.
            if (number == SIGUSR1) {
                std::cout << "virtual keyboard unplugged" << std::endl;
                source.unplug();
            } else if (number == SIGUSR2) {
                std::cout << "virtual keyboard plugged in" << std::endl;
                source.replug();
            }
        }
    });
    struct sigaction action {};
    action.sa_handler = forwardPlugSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
    ::sigaction(SIGUSR2, &action, nullptr);
    return notifier;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Options options;
    if (!parseOptions(argc, argv, options)) {
        printUsage();
        return kStartFailureStatus;
    }
    std::string faultError;
    const auto faults =
        vkb::parseFaultSpecs(options.virtualFaults, vkb::FaultTarget::ConfigKeyboard, faultError);
    if (!options.virtualFaults.empty() && !options.virtualKeyboard) {
        faultError = "--virtual-fault needs --virtual-keyboard";
    }
    if (!faults || !faultError.empty()) {
        std::cerr << "korvelin: " << faultError << '\n';
        return kStartFailureStatus;
    }
    setVerboseReportDiagnostics(options.verbose);
    // Before anything can reach the keyboard: a run asked to be logged never goes unlogged.
    if (std::string error;
        !options.reportLog.empty() && !openProcessReportLog(options.reportLog, error)) {
        std::cerr << "korvelin: " << error << '\n';
        return kStartFailureStatus;
    }

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();

    // The virtual keyboard is plugged in before start-up; otherwise the system's devices.
    std::unique_ptr<HIDDeviceSource> source;
    if (options.virtualKeyboard) {
        auto keyboard = std::make_shared<vkb::VirtualConfigKeyboard>();
        keyboard->applyFaults(*faults);
        auto virtualSource = std::make_unique<vkb::VirtualKeyboardSource>(std::move(keyboard));
        // The source lives as long as the window that takes it, which outlives the event loop.
        watchPlugSignals(app, *virtualSource);
        source = std::move(virtualSource);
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
