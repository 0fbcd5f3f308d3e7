#include "CFimbrelApp.h"

#include "AppendedData.h"
#include "CFimbrelDlg.h"
#include "DocumentsFolder.h"
#include "FaultList.h"
#include "HidFeatureDevice.h"
#include "IniFile.h"
#include "LaunchOptions.h"
#include "LoggingHidAccess.h"
#include "PackageNames.h"
#include "PackageReader.h"
#include "ProgressMessage.h"
#include "QuitOnSignal.h"
#include "ResultCodes.h"
#include "SingleInstance.h"
#include "Timing.h"
#include "UpgradeSettings.h"
#include "VirtualKeyboardArrivals.h"
#include "VirtualUpgradeKeyboard.h"
#include "WorkFolder.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QTemporaryFile>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
// Exit status when the report log cannot be opened; nothing else has happened then.
constexpr int kReportLogFailureStatus = 2;
// Exit status when the faults asked of the virtual keyboard are not understood.
constexpr int kFaultOptionStatus = 2;
// Exit status of a start refused because another run of this user is under way; nothing else
// has happened then. Above every result code of a run (sysexits' EX_TEMPFAIL: try again later).
constexpr int kAlreadyRunningStatus = 75;
constexpr const char* kAlreadyRunningMessage = "another upgrade is already running";
constexpr const char* kTryLaterMessage = "start again when it has ended";
constexpr const char* kBroughtForwardMessage = "its window was brought forward";
// Exit status when there is no home folder to work in; nothing else has happened then.
constexpr int kNoHomeFolderStatus = 1;
constexpr const char* kNoHomeFolderMessage =
    "no home folder (HOME is not set to an absolute path): nowhere to unpack the upgrade";
// Hex digits of the working folder's hash in the lock's name.
constexpr qsizetype kLockHashDigits = 16;

// The one-run lock and socket of a working folder: "fimbrel-<hash of the folder>-<user id>" in
// the user's runtime folder.
QString runLockPath(const std::string& workFolder) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(workFolder), QCryptographicHash::Sha256);
    return SingleInstance::runtimePath(QLatin1String(fimbrel::kProgramName) + '-' +
                                       QString::fromLatin1(hash.toHex().left(kLockHashDigits)));
}
}  // namespace

CFimbrelApp::CFimbrelApp(QStringList arguments, std::string executablePath)
    : arguments_(std::move(arguments)), executablePath_(std::move(executablePath)) {}

int CFimbrelApp::InitInstance() {
    const fimbrel::LaunchOptions options = fimbrel::parseLaunchOptions(arguments_);
    std::vector<std::string> faultLists;
    for (const QString& faults : options.virtualFaults) faultLists.push_back(faults.toStdString());
    std::string faultError;
    const auto faults = vkb::parseFaultLists(faultLists, vkb::FaultTarget::BootKeyboard, faultError);
    if (!faultLists.empty() && !options.virtualKeyboard)
        faultError = "--virtual-fault needs --virtual-keyboard";
    if (!faults || !faultError.empty()) {
        std::fprintf(stderr, "fimbrel: %s\n", faultError.c_str());
        return kFaultOptionStatus;
    }
    // Without a home folder the working folder would land at the root of the file system.
    const std::string workFolder = fimbrel::WorkFolder();
    if (workFolder.empty()) {
        std::fprintf(stderr, "fimbrel: %s\n", kNoHomeFolderMessage);
        return kNoHomeFolderStatus;
    }
    // Every run of this user unpacks into the same working folder and removes it at its start
    // and end, so a second run would pull the package from under the first: it is refused, and
    // when started by hand it brings the first one's window forward.
    SingleInstance instance(runLockPath(workFolder), QLatin1String(fimbrel::kProgramName));
    switch (instance.claim(!options.silent)) {
    case SingleInstance::Claim::First: break;
    case SingleInstance::Claim::Forwarded:
        std::fprintf(stderr, "%s: %s; %s\n", fimbrel::kProgramName, kAlreadyRunningMessage,
                     kBroughtForwardMessage);
        return kAlreadyRunningStatus;
    case SingleInstance::Claim::Busy:
    // Something holds the socket and does not confirm: left alone, as a running upgrade.
    case SingleInstance::Claim::Held:
    case SingleInstance::Claim::Unconfirmed:
        std::fprintf(stderr, "%s: %s; %s\n", fimbrel::kProgramName, kAlreadyRunningMessage,
                     kTryLaterMessage);
        return kAlreadyRunningStatus;
    }
    // Before the working folder or the keyboard is touched: a run asked to be logged never
    // goes unlogged.
    std::unique_ptr<hidshared::ReportLog> reportLog;
    if (!options.reportLog.isEmpty()) {
        std::string error;
        reportLog = hidshared::ReportLog::open(options.reportLog.toStdString(), error);
        if (!reportLog) {
            std::fprintf(stderr, "fimbrel: %s\n", error.c_str());
            return kReportLogFailureStatus;
        }
    }

    fimbrel::PreciseTiming timing;

    fimbrel::RemoveFolderTree(workFolder);
    {
        // The working folder is created one level deep; a fresh account may lack the documents
        // folder it lives in.
        std::error_code ignored;
        std::filesystem::create_directories(fimbrel::DocumentsFolder(), ignored);
        // The package is read from what follows the program image, never from the image's own
        // copy of the package marker.
        QTemporaryFile appended;
        if (appended.open() &&
            fimbrel::CopyAppendedData(executablePath_, appended.fileName().toStdString())) {
            fimbrel::PackageReader(appended.fileName().toStdString(), workFolder, timing);
        }
    }

    // The keyboard: the real one through hidapi, or the virtual one modelled on the first
    // model of the device table, plugged in and in normal mode.
    std::unique_ptr<fimbrel::HidAccess> hardware;
    std::unique_ptr<vkb::VirtualUpgradeKeyboard> virtualKeyboard;
    if (options.virtualKeyboard) {
        const fimbrel::UpgradeSettings settings = fimbrel::LoadUpgradeSettings(
            fimbrel::IniFile::Load(fimbrel::FindPackageFile(workFolder, fimbrel::kSettingsFileName)));
        vkb::BootKeyboardConfig config = vkb::ConfigFor(settings.current);
        config.faults = vkb::BootFaultsFor(*faults);
        virtualKeyboard = std::make_unique<vkb::VirtualUpgradeKeyboard>(config, timing);
    } else {
        hardware = std::make_unique<fimbrel::HidapiAccess>();
    }
    fimbrel::HidAccess& keyboard = virtualKeyboard ? static_cast<fimbrel::HidAccess&>(*virtualKeyboard)
                                                   : *hardware;

    std::unique_ptr<fimbrel::LoggingHidAccess> loggedKeyboard;
    if (reportLog) loggedKeyboard = std::make_unique<fimbrel::LoggingHidAccess>(keyboard, *reportLog);

    fimbrel::SocketProgressSink progressSink;
    int exitCode = 0;
    {
        const fimbrel::FimbrelEnvironment env{
            workFolder, loggedKeyboard ? static_cast<fimbrel::HidAccess&>(*loggedKeyboard) : keyboard,
            timing,     progressSink,
            arguments_, true};
        CFimbrelDlg dlg(env);
        std::unique_ptr<fimbrel::VirtualKeyboardArrivals> virtualArrivals;
        if (virtualKeyboard && !dlg.silent()) {
            // The virtual keyboard being plugged in, or coming back, is a device arrival.
            virtualArrivals = std::make_unique<fimbrel::VirtualKeyboardArrivals>(*virtualKeyboard);
            QObject::connect(virtualArrivals.get(), &fimbrel::VirtualKeyboardArrivals::deviceArrived,
                             &dlg, &CFimbrelDlg::onDeviceArrived);
            virtualArrivals->start();
        }
        QObject::connect(&instance, &SingleInstance::activationRequested, &dlg, [&dlg] {
            dlg.setWindowState(dlg.windowState() & ~Qt::WindowMinimized);
            dlg.show();
            dlg.raise();
            dlg.activateWindow();
            std::printf("%s: window brought forward for a later start\n", fimbrel::kProgramName);
            std::fflush(stdout);
        });
        const fimbrel::QuitOnSignal quitOnSignal;
        dlg.show();
        QApplication::exec();
        const int outcome = dlg.endRun();
        if (dlg.silent()) {
            // Scripts that start the tool unattended read the outcome from the exit status.
            exitCode = outcome;
            const QByteArray line = dlg.statusText().toUtf8();
            if (exitCode == fimbrel::kResultVersionEqual)
                std::printf("fimbrel: %s\n", line.constData());  // nothing to do is no failure
            else if (exitCode != fimbrel::kResultSuccess)
                std::fprintf(stderr, "fimbrel: %s\n", line.constData());
        }
    }

    fimbrel::RemoveFolderTree(workFolder);
    return exitCode;
}
