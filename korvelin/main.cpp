#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "CommandLine.h"
#include "FaultList.h"
#include "Helper/DeviceComm.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/HIDDeviceSource.h"
#include "Helper/NotificationCenter.h"
#include "Helper/ProcessReportLog.h"
#include "SingleInstance.h"
#include "StartOptions.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Exit status of a start that went no further: a report log that cannot be opened (a bad
// command line ends with the same status).
constexpr int kStartFailureStatus = commandline::kUsageStatus;
constexpr auto kProgramName = "korvelin";
// When set and not empty, names the one-instance socket (an absolute path, or a name placed in
// the private runtime folder) in place of "korvelin-<user id>" or, on the virtual keyboard,
// "korvelin-virtual-<user id>" in the runtime folder; tests use it to keep apart from each
// other and from a real instance.
constexpr auto kInstanceSocketVariable = "KORVELIN_INSTANCE_SOCKET";
constexpr auto kInstanceName = "korvelin";
constexpr auto kVirtualInstanceName = "korvelin-virtual";

QString instanceSocketPath(bool virtualKeyboard) {
    if (const QString path = qEnvironmentVariable(kInstanceSocketVariable); !path.isEmpty()) {
        return SingleInstance::absolutePath(path);
    }
    return SingleInstance::runtimePath(
        QLatin1String(virtualKeyboard ? kVirtualInstanceName : kInstanceName));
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
    StartOptions options;
    if (commandline::asksForHelpOrVersion(argc, argv)) {
        const QCoreApplication textOnly(argc, argv);
        if (const commandline::Reading reading =
                readStartOptions(QCoreApplication::arguments(), options);
            reading.action != commandline::Action::Run) {
            return commandline::finishCommandLine(reading, QLatin1String(kProgramName));
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QLatin1String(kProgramName));
    QApplication::setApplicationVersion(commandline::projectVersion());
    if (const commandline::Reading reading = readStartOptions(QApplication::arguments(), options);
        reading.action != commandline::Action::Run) {
        return commandline::finishCommandLine(reading, QLatin1String(kProgramName));
    }
    std::string faultError;
    const auto faults =
        vkb::parseFaultLists(options.virtualFaults, vkb::FaultTarget::ConfigKeyboard, faultError);
    if (!options.virtualFaults.empty() && !options.virtualKeyboard) {
        faultError = "--virtual-fault needs --virtual-keyboard";
    }
    if (!faults || !faultError.empty()) {
        std::cerr << "korvelin: " << faultError << '\n';
        return kStartFailureStatus;
    }
    // A later start only brings the running instance's window forward.
    SingleInstance instance(instanceSocketPath(options.virtualKeyboard), QLatin1String(kProgramName));
    switch (instance.claim(true)) {
    case SingleInstance::Claim::First: break;
    case SingleInstance::Claim::Forwarded:
    case SingleInstance::Claim::Busy:  // not given to a start that asks
        std::cout << "korvelin: already running; its window was brought forward" << std::endl;
        return 0;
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
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
        std::cout << "window brought forward for a later start" << std::endl;
    });
    window.show();
    return app.exec();
}
