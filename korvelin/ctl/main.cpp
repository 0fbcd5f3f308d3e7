// korvelinctl: changes the keyboard's profile, lighting, keys and game mode; a running window is
// handed the command and does it.
#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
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
#include "ctl/CtlHandover.h"
#include "ctl/CtlMessages.h"
#include "ctl/CtlSession.h"

namespace {

// How long a run waits for a running window's answer: the window answers once the change's
// downloads have their results, which korvelinctl itself waits for at most Session::kDownloadWait.
constexpr int kWindowAnswerWaitMs =
    static_cast<int>(std::chrono::milliseconds(ctl::Session::kDownloadWait).count()) * 2;

// What this run, holding the socket while it works alone, tells a start meanwhile.
constexpr char kBusyReason[] = "korvelinctl is changing the store";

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
            ctl::tell(err(), session_->language(), ctl::kTextStoreNotOpened);
            return ctl::kExitUnreachable;
        }
        if (needs == ctl::Needs::keyboard && !session_->keyboardPresent()) {
            ctl::tell(err(), session_->language(), ctl::kTextNotConnected);
            return ctl::kExitUnreachable;
        }
        return ctl::kExitDone;
    }

    korvelin::KeyboardCore& core() override { return session_->core(); }
    bool keyboardPresent() const override { return session_->keyboardPresent(); }
    int language() const override { return session_->language(); }
    std::ostream& out() override { return ctl::output(); }
    std::ostream& err() override { return std::cerr; }
    void afterChange(std::function<void(ChangeEnd)> end) override {
        if (session_->finish()) end(ChangeEnd::taken);
        else end(session_->notStored() ? ChangeEnd::notStored : ChangeEnd::notTaken);
    }

private:
    bool virtualKeyboard_;
    std::unique_ptr<ctl::Session> session_;
};

int languageBeforeSession() {
    return languageBeforeStore(korvelin::KeyboardCore::peekLanguage(korvelin::kKeyboardStoreFile));
}

// What the running window answered, written as if this run had done the work.
int windowAnswered(const QByteArray& bytes) {
    const std::optional<ctl::Answer> answer =
        ctl::decodeAnswer(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!answer) {
        ctl::tell(std::cerr, languageBeforeSession(), ctl::kTextWindowNoAnswer);
        return ctl::kExitUnreachable;
    }
    ctl::output() << answer->out << std::flush;
    std::cerr << answer->err;
    return answer->status;
}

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
        ctl::tellEnglish(std::cerr, reading.error);
        std::cerr << "Try '" << ctl::kProgramName << " --help' for more information.\n";
        return ctl::kExitUsage;
    case ctl::Action::run: break;
    }
    const ctl::Invocation& invocation = reading.invocation;
    ctl::separateOutput(invocation.verbose);
    setVerboseReportDiagnostics(invocation.verbose);

    const QCoreApplication app(argc, argv);
    // One writer per store: while a window runs, it alone writes, and it is handed the command.
    std::error_code folderError;
    const std::filesystem::path workingFolder = std::filesystem::current_path(folderError);
    const std::string request =
        ctl::encodeRequest(ctl::handedArguments(invocation, folderError ? "/" : workingFolder));
    if (request.size() > static_cast<std::size_t>(InstanceServer::kMaxMessageBytes)) {
        ctl::tellEnglish(std::cerr, "the command line is too long");
        return ctl::kExitUsage;
    }
    SingleInstance instance(
        instancesocket::path(invocation.virtualKeyboard),
        QString::fromUtf8(ctl::kProgramName.data(), static_cast<qsizetype>(ctl::kProgramName.size())));
    // Alone, this run holds the socket until it ends and a thread of its own answers on it: a
    // window started meanwhile waits, another korvelinctl ends with status 1.
    std::ostringstream busy;
    ctl::tell(busy, languageBeforeSession(), ctl::kTextAnotherCtlBusy);
    instance.serveBusy(kBusyReason, QByteArray::fromStdString(ctl::encodeAnswer(
                                        ctl::Answer{ctl::kExitUnreachable, {}, busy.str()})));
    QByteArray answer;
    switch (instance.deliver(QByteArray::fromStdString(request), answer, kWindowAnswerWaitMs)) {
    case SingleInstance::Delivery::answered: return windowAnswered(answer);
    case SingleInstance::Delivery::unanswered:
        ctl::tell(std::cerr, languageBeforeSession(), ctl::kTextWindowNoAnswer);
        return ctl::kExitUnreachable;
    case SingleInstance::Delivery::nobody: break;
    }
    // Before anything can reach the keyboard: a run asked to be logged never goes unlogged.
    if (std::string error;
        !invocation.reportLog.empty() && !openProcessReportLog(invocation.reportLog, error)) {
        ctl::tellEnglish(std::cerr, error);
        return ctl::kExitUsage;
    }
    SessionReach reach(invocation.virtualKeyboard);
    int status = ctl::kExitUnreachable;
    ctl::execute(reach, invocation, [&status](int end) { status = end; });
    return status;
}
