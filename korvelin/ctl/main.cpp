// korvelinctl: changes the keyboard's profile, lighting, keys and game mode without a window.
#include <QCoreApplication>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Core/StoreFile.h"
#include "Helper/DeviceComm.h"
#include "Helper/ProcessReportLog.h"
#include "InstanceSocket.h"
#include "Language/DesktopLanguage.h"
#include "SingleInstance.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"
#include "ctl/CtlCommandLine.h"
#include "ctl/CtlMessages.h"
#include "ctl/CtlSession.h"

namespace {

// Opens the session once a sub-command asks for it.
class SessionReach final : public ctl::Reach {
public:
    explicit SessionReach(bool virtualKeyboard) : virtualKeyboard_(virtualKeyboard) {}

    int open(ctl::Needs needs) override {
        std::unique_ptr<HIDDeviceSource> source;
        if (virtualKeyboard_) {
            source = std::make_unique<vkb::VirtualKeyboardSource>(
                std::make_shared<vkb::VirtualConfigKeyboard>());
        }
        session_ = std::make_unique<ctl::Session>(std::move(source));
        if (!session_->open()) {
            ctl::tell(session_->language(), ctl::kTextStoreNotOpened);
            return ctl::kExitUnreachable;
        }
        if (needs == ctl::Needs::keyboard && !session_->keyboardPresent()) {
            ctl::tell(session_->language(), ctl::kTextNotConnected);
            return ctl::kExitUnreachable;
        }
        return ctl::kExitDone;
    }

    ctl::Session& session() override { return *session_; }

private:
    bool virtualKeyboard_;
    std::unique_ptr<ctl::Session> session_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ctl::Reading reading = ctl::readCommandLine(arguments);
    switch (reading.action) {
    case ctl::Action::help: std::cout << ctl::helpText(ctl::kProgramName); return ctl::kExitDone;
    case ctl::Action::version:
        std::cout << ctl::kProgramName << ' ' << commandline::projectVersion().toStdString() << '\n';
        return ctl::kExitDone;
    case ctl::Action::refuse:
        ctl::tellEnglish(reading.error);
        std::cerr << "Try '" << ctl::kProgramName << " --help' for more information.\n";
        return ctl::kExitUsage;
    case ctl::Action::run: break;
    }
    const ctl::Invocation& invocation = reading.invocation;
    ctl::separateOutput(invocation.verbose);
    setVerboseReportDiagnostics(invocation.verbose);

    const QCoreApplication app(argc, argv);
    // One writer per store: while the window runs, it alone writes. This run holds the window's
    // socket until it ends, so a window started meanwhile waits for it.
    SingleInstance instance(
        instancesocket::path(invocation.virtualKeyboard),
        QString::fromUtf8(ctl::kProgramName.data(), static_cast<qsizetype>(ctl::kProgramName.size())));
    if (instance.claim(false) != SingleInstance::Claim::First) {
        ctl::tell(
            languageBeforeStore(korvelin::KeyboardCore::peekLanguage(korvelin::kKeyboardStoreFile)),
            ctl::kTextWindowRunning);
        return ctl::kExitUnreachable;
    }
    // Before anything can reach the keyboard: a run asked to be logged never goes unlogged.
    if (std::string error;
        !invocation.reportLog.empty() && !openProcessReportLog(invocation.reportLog, error)) {
        ctl::tellEnglish(error);
        return ctl::kExitUsage;
    }
    SessionReach reach(invocation.virtualKeyboard);
    return invocation.command->run(reach, invocation);
}
