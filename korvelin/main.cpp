#include <QApplication>

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "CommandLine.h"
#include "Core/KeyboardCore.h"
#include "Core/StoreFile.h"
#include "FaultList.h"
#include "Helper/DeviceComm.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/HIDDeviceSource.h"
#include "Helper/NotificationCenter.h"
#include "Helper/ProcessReportLog.h"
#include "InstanceSocket.h"
#include "Language/DesktopLanguage.h"
#include "Language/LanguageText.h"
#include "ProcessSignals.h"
#include "SingleInstance.h"
#include "StartOptions.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/MainView/HandedCommands.h"
#include "View/MainView/MainWindowController.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

namespace {

// Exit status of a start that went no further: a report log that cannot be opened (a bad
// command line ends with the same status).
constexpr int kStartFailureStatus = commandline::kUsageStatus;
constexpr auto kProgramName = "korvelin";
// Exit status of a start that left the socket to its holder without a window of its own.
constexpr int kNotStartedStatus = 1;
// How long a start waits for korvelinctl working alone to end: longer than a run takes whose
// keyboard does not take its change (korvelinctl gives up on its downloads after 30 s).
constexpr int kCtlWaitMs = 45000;
// Texts of the interface text tables.
constexpr int kTextWaitingForCtl = 1040;
constexpr int kTextCtlStillWorking = 1041;
constexpr int kTextNotConfirmed = 1043;

// Writes "korvelin: <text>" on stderr in the interface language, read from the store as it
// stands (nothing is open yet).
void tell(int textKey) {
    const int language =
        languageBeforeStore(korvelin::KeyboardCore::peekLanguage(korvelin::kKeyboardStoreFile));
    std::cerr << kProgramName << ": " << languageText(textKey, language) << std::endl;
}

// Prints what the program sees of the keyboard, for whoever unplugs and plugs it with signals.
void reportPlugEvents(QObject* owner) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(
        HIDDeviceConnected, [](const Notification&) { std::cout << "keyboard connected" << std::endl; },
        owner);
    center.addObserver(
        HIDDeviceDisconnected, [](const Notification&) { std::cout << "keyboard removed" << std::endl; },
        owner);
}

}  // namespace

int main(int argc, char** argv) {
    processsignals::install();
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
    // A later start only brings the running instance's window forward. While korvelinctl works
    // alone it holds the socket: this start waits for it and never writes beside it.
    SingleInstance instance(instancesocket::path(options.virtualKeyboard), QLatin1String(kProgramName));
    switch (instance.claim(true, SingleInstance::kAnswerTimeoutMs,
                           {kCtlWaitMs, [] { tell(kTextWaitingForCtl); }})) {
    case SingleInstance::Claim::First: break;
    case SingleInstance::Claim::Forwarded:
    case SingleInstance::Claim::Busy:  // not given to a start that asks
        std::cout << "korvelin: already running; its window was brought forward" << std::endl;
        return 0;
    case SingleInstance::Claim::Held: tell(kTextCtlStillWorking); return kNotStartedStatus;
    case SingleInstance::Claim::Unconfirmed: tell(kTextNotConfirmed); return kNotStartedStatus;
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
    vkb::VirtualKeyboardSource* virtualKeyboard = nullptr;  // lives as long as the window
    if (options.virtualKeyboard) {
        auto keyboard = std::make_shared<vkb::VirtualConfigKeyboard>();
        keyboard->applyFaults(*faults);
        auto virtualSource = std::make_unique<vkb::VirtualKeyboardSource>(std::move(keyboard));
        virtualKeyboard = virtualSource.get();
        reportPlugEvents(&app);
        source = std::move(virtualSource);
    }
    MainWindowController window(std::move(source));
    if (options.quitAfterConnect) {
        // Once the first connection's downloads have reached the keyboard.
        KeyboardViewController* controller = window.keyboardViewController();
        QObject::connect(controller, &KeyboardViewController::connectDeviceFinished, &app,
                         [controller] { controller->afterDownloads(&QCoreApplication::quit); });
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
    // korvelinctl hands its commands to the running window: they change the store and the
    // keyboard through the window's core, one writer.
    HandedCommands commands(*window.keyboardViewController());
    QObject::connect(&instance, &SingleInstance::messageReceived, &commands,
                     [&instance, &commands](quint64 id, const QByteArray& message) {
                         commands.take(message, [&instance, id](const QByteArray& answer) {
                             instance.answer(id, answer);
                         });
                     });
    // A quit signal closes the window as Quit does; the queued downloads are sent first, for at
    // most the quit's grace time. SIGUSR1 unplugs the virtual keyboard and SIGUSR2 plugs it in
    // again; on a real keyboard they do nothing.
    processsignals::watch(&app, [&window, virtualKeyboard](int signal) {
        if (processsignals::isQuitSignal(signal)) {
            std::cout << "korvelin: quitting on signal " << signal << std::endl;
            window.close();
            QCoreApplication::quit();
        } else if (virtualKeyboard != nullptr && signal == SIGUSR1) {
            // Acknowledged first: the watch thread reports the change as soon as it happens.
            std::cout << "virtual keyboard unplugged" << std::endl;
            virtualKeyboard->unplug();
        } else if (virtualKeyboard != nullptr && signal == SIGUSR2) {
            std::cout << "virtual keyboard plugged in" << std::endl;
            virtualKeyboard->replug();
        }
    });
    window.show();
    return app.exec();
}
