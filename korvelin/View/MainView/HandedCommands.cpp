/*
 * Runs korvelinctl requests handed to the running window. take() decodes a request and reads its
 * command line, holds it while the first connection loads, and otherwise passes it to run(). run()
 * refuses while busy(); otherwise it executes the command through a WindowReach. That reach works
 * on the window's core or, when the window has no store open, on a store-only core of its own. The
 * answer carries the status and the text the command wrote to the reach's streams; after a stored
 * change the pages show the store again.
 */
#include "View/MainView/HandedCommands.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/KeyboardCore.h"
#include "Core/StoreFile.h"
#include "Language/DesktopLanguage.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "ctl/CtlCommandLine.h"
#include "ctl/CtlHandover.h"
#include "ctl/CtlMessages.h"

namespace {

// The core of a command run while the window has no store open (no keyboard connected yet): it
// reads and writes the store in the window's stead and sends nothing.
class StoreOnlyHost final : public korvelin::CoreHost {
public:
    // post drops the function it is given, and the three change notices are ignored.
    void post(std::function<void()>) override {}
    void changeWaitsForKeyboard() override {}
    void changeNotTaken() override {}
    void changeNotStored() override {}
};

// A command's reach into the window: its core, its keyboard, and text kept for the answer.
class WindowReach final : public ctl::Reach {
public:
    // The message language is fixed once: from the open store's system settings, or without a
    // store, the one peeked from the store file.
    explicit WindowReach(KeyboardViewController& window)
        : window_(&window),
          language_(languageBeforeStore(window.core().storeOpen() ? window.core().system().language()
                                                                  : korvelin::KeyboardCore::peekLanguage(
                                                                        korvelin::kKeyboardStoreFile))) {
    }

    int open(ctl::Needs needs) override {
        // A reading command (Needs::store) goes on without a keyboard; a changing one is refused
        // with status 1.
        if (needs == ctl::Needs::keyboard && !keyboardPresent()) {
            ctl::tell(err_, language_, ctl::kTextNotConnected);
            return ctl::kExitUnreachable;
        }
        // Without a store in the window, a private one is opened; the window's core is left as it
        // is.
        if (!window_->core().storeOpen() && !openOwnStore()) {
            ctl::tell(err_, language_, ctl::kTextStoreNotOpened);
            return ctl::kExitUnreachable;
        }
        return ctl::kExitDone;
    }

    // Once openOwnStore() has made a core, the command uses it instead of the window's.
    korvelin::KeyboardCore& core() override { return ownCore_ ? *ownCore_ : window_->core(); }
    bool keyboardPresent() const override { return window_->core().keyboardPresent(); }
    int language() const override { return language_; }
    std::ostream& out() override { return out_; }
    std::ostream& err() override { return err_; }

    void afterChange(std::function<void(ChangeEnd)> end) override {
        // The change counts as taken when changeTroubles() gives the same value after the
        // downloads as before. A window destroyed meanwhile makes it notTaken.
        const std::uint64_t troubles = window_->changeTroubles();
        QPointer<KeyboardViewController> window(window_);
        window_->afterDownloads([window, troubles, end = std::move(end)] {
            end(window && window->changeTroubles() == troubles ? ChangeEnd::taken : ChangeEnd::notTaken);
        });
    }

    ctl::Answer answer(int status) const { return ctl::Answer{status, out_.str(), err_.str()}; }

private:
    // Opens the store as korvelinctl does without a window, the stored profile current.
    bool openOwnStore() {
        // The stored profile is selected if it is in the list, else the first. Example: ids 4, 7,
        // 9 with stored 7 selects 7; with stored 12 it selects 4.
        ownCore_ = std::make_unique<korvelin::KeyboardCore>(ownHost_, korvelin::kKeyboardStoreFile);
        ownCore_->openStore(std::to_string(desktopLanguage()));
        if (!ownCore_->storeOpen()) return false;
        const std::vector<korvelin::Profile> profiles = ownCore_->profiles().list();
        // An empty profile list counts as a failed open, answered with status 1.
        if (profiles.empty()) return false;
        std::int64_t profile = profiles.front().id;
        for (const korvelin::Profile& p : profiles) {
            if (p.id == ownCore_->profiles().storedSelection()) profile = p.id;
        }
        ownCore_->selectProfile(profile);
        return true;
    }

    KeyboardViewController* window_;
    StoreOnlyHost ownHost_;
    std::unique_ptr<korvelin::KeyboardCore> ownCore_;
    int language_;
    std::ostringstream out_;
    std::ostringstream err_;
};

QByteArray bytes(const ctl::Answer& answer) {
    return QByteArray::fromStdString(ctl::encodeAnswer(answer));
}

// A refusal made before any reach exists is told in English, not in the interface language.
ctl::Answer refusal(int status, std::string_view line) {
    std::ostringstream err;
    ctl::tellEnglish(err, line);
    return ctl::Answer{status, {}, err.str()};
}

}  // namespace

HandedCommands::HandedCommands(KeyboardViewController& window, QObject* parent)
    : QObject(parent), window_(window) {
    // Commands held by take() while connecting are run when the connection's loading ends.
    connect(&window_, &KeyboardViewController::connectionLoadingEnded, this,
            &HandedCommands::runWaiting);
}

bool HandedCommands::busy() const {
    // Any open modal widget makes the window busy.
    if (QApplication::activeModalWidget() != nullptr) return true;
    // The first connection is loading its pages from the store.
    if (window_.connecting()) return true;
    // Pages not built yet: the window is not busy, and macroPage() and keyPage() are not called,
    // since asking for one builds them all.
    if (!window_.pagesBuilt()) return false;
    // Built pages only: asking for one builds them all.
    return window_.macroPage().recording() || !window_.keyPage().customKeyWindow.isNull() ||
           (window_.core().keyboardPresent() && !window_.initFinished());
}

void HandedCommands::take(const QByteArray& request, std::function<void(const QByteArray&)> answer) {
    std::string error;
    const std::optional<std::vector<std::string>> arguments = ctl::decodeRequest(
        std::string_view(request.constData(), static_cast<std::size_t>(request.size())), error);
    // A malformed request is answered at once with status 2 and the decoder's error.
    if (!arguments) {
        answer(bytes(refusal(ctl::kExitUsage, error)));
        return;
    }
    const ctl::Reading reading = ctl::readCommandLine(*arguments);
    // help and version are refused here as well as bad command lines, all with status 2.
    if (reading.action != ctl::Action::run) {
        answer(bytes(refusal(ctl::kExitUsage, reading.action == ctl::Action::refuse
                                                  ? reading.error
                                                  : "the window runs commands only")));
        return;
    }
    // Queued as read; busy() is checked only when it finally runs.
    if (window_.connecting()) {
        waiting_.push_back({reading.invocation, std::move(answer)});
        return;
    }
    run(reading.invocation, std::move(answer));
}

void HandedCommands::runWaiting() {
    // waiting_ is emptied before the loop, so the loop works on its own list whatever run() does
    // to the member.
    for (Waiting& waiting : std::exchange(waiting_, {})) {
        run(waiting.invocation, std::move(waiting.answer));
    }
}

void HandedCommands::run(const ctl::Invocation& command, Answer answer) {
    // A fresh reach for each command, so its streams and any private core are never shared between
    // commands.
    auto reach = std::make_shared<WindowReach>(window_);
    if (busy()) {
        ctl::tell(reach->err(), reach->language(), ctl::kTextWindowBusy);
        // While busy, the command is refused with status 1 before anything is opened.
        answer(bytes(reach->answer(ctl::kExitUnreachable)));
        return;
    }
    // The invocation and the reach live until the answer is given.
    auto invocation = std::make_shared<ctl::Invocation>(command);
    // running_ counts commands between execute() and their answer.
    ++running_;
    QPointer<HandedCommands> self(this);
    ctl::execute(*reach, *invocation, [self, reach, invocation, answer = std::move(answer)](int status) {
        // If HandedCommands is gone, the answer is still given, but the count and the pages are
        // left alone.
        if (self) {
            --self->running_;
            // Only a command that stored a change makes the pages reload the store.
            if (reach->changeMade) self->window_.showStoredState();
        }
        answer(bytes(reach->answer(status)));
    });
}
