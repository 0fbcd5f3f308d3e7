/*
 * Lets the controller find out whether the keyboard's device nodes can be reached, and install an
 * access rule when they cannot. systemKeyboardAccessSetup pairs a probe for the vendor and product
 * ids with a program runner. setKeyboardAccessSetup stores that pair and checks at once.
 * checkKeyboardAccess has the access panel show the probed state and lays out the home view again.
 * button_allow_access starts the privilege program with the rule-installation arguments. Its
 * callback reaches accessFixFinished, which either looks again, at once and after a delay, or
 * shows a warning.
 */
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "Helper/HIDDeviceMonitor.h"
#include "View/KeyboardVIew/KeyboardAccessPanel.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/control/AlertSheet.h"

namespace {

// udev applies a reloaded rule to the nodes shortly after the installation returns; the nodes'
// change events retry the keyboard then, and this second look covers a missed event.
constexpr int kAccessRecheckDelayMs = 1500;

}  // namespace

KeyboardAccessSetup systemKeyboardAccessSetup(QObject* owner) {
    KeyboardAccessSetup setup;
    setup.probe = [] { return scanKeyboardAccess(vendor_id, product_id); };
    setup.runner = processProgramRunner(owner);
    return setup;
}

void KeyboardViewController::setKeyboardAccessSetup(KeyboardAccessSetup setup) {
    access_ = std::move(setup);
    checkKeyboardAccess();
}

void KeyboardViewController::checkKeyboardAccess() {
    if (access_panel == nullptr) {
        return;
    }
    // With a HID device already open, or with no probe set, the panel is shown absent and the
    // probe is never called.
    const KeyboardAccessState state = (kbHIDdevice || !access_.probe) ? KeyboardAccessState::absent
                                                                      : access_.probe().state;
    // The last argument only tells the panel whether a runner is set.
    access_panel->showState(state, access_.ruleTarget, static_cast<bool>(access_.runner));
    layoutHomeView();
}

void KeyboardViewController::deviceAccessChanged(const Notification& /*notification*/) {
    checkKeyboardAccess();
}

void KeyboardViewController::button_allow_access() {
    // A click while an installation is still running, or with no runner set, does nothing.
    if (accessFixRunning_ || !access_.runner) {
        return;
    }
    QStringList arguments;
    for (const std::string& argument : ruleInstallArguments(access_.ruleTarget)) {
        arguments << QString::fromStdString(argument);
    }
    // The flag and the busy panel stay set until accessFixFinished clears them from the runner's
    // callback.
    accessFixRunning_ = true;
    access_panel->setBusy(true);
    // The callback may come after the controller is destroyed. The guarded pointer is then null
    // and the exit code is dropped.
    const QPointer<KeyboardViewController> self(this);
    access_.runner(
        QString::fromUtf8(kPrivilegeProgram.data(), static_cast<qsizetype>(kPrivilegeProgram.size())),
        arguments, [self](int exitCode) {
            if (self != nullptr) {
                self->accessFixFinished(exitCode);
            }
        });
}

void KeyboardViewController::accessFixFinished(int exitCode) {
    accessFixRunning_ = false;
    access_panel->setBusy(false);
    // On success, pending devices are retried and the state is checked at once, then once more
    // after 1500 ms. The timer is bound to this controller, so it does not fire after the
    // controller is gone.
    if (exitCode == 0) {
        rfDeviceMonitor->retryPending();
        checkKeyboardAccess();
        QTimer::singleShot(kAccessRecheckDelayMs, this, [this] {
            rfDeviceMonitor->retryPending();
            checkKeyboardAccess();
        });
        return;
    }
    // Only these two codes count as a refusal. Any other non-zero code shows the message that the
    // rule was not installed.
    const bool refused = exitCode == kProgramNotAuthorised || exitCode == kProgramNotStarted;
    AlertSheet::showMessage(this, AlertSheet::Style::warning,
                            refused ? KeyboardAccessPanel::kTextAccessNotAllowed
                                    : KeyboardAccessPanel::kTextRuleNotInstalled,
                            refused ? KeyboardAccessPanel::kTextNoPasswordOrPkexec
                                    : KeyboardAccessPanel::kTextRunCommandsByHand);
}
