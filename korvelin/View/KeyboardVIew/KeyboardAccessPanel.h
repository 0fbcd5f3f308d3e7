#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <filesystem>

#include "Helper/KeyboardAccess.h"

// The part of the home view that says why a plugged-in keyboard cannot be used and how to fix
// it: without the udev rule, the commands that install it and the "Allow access" button;
// with the rule installed, that the user must log in again. Hidden in every other state. Texts
// come from the UI text tables in the current language.
class KeyboardAccessPanel : public QWidget {
    Q_OBJECT

public:
    // Text keys.
    static constexpr int kTextNotAccessible = 650;
    static constexpr int kTextRunCommands = 651;
    static constexpr int kTextLogInAgain = 652;
    static constexpr int kTextAllowAccess = 653;
    static constexpr int kTextAccessNotAllowed = 654;
    static constexpr int kTextNoPasswordOrPkexec = 655;
    static constexpr int kTextRuleNotInstalled = 656;
    static constexpr int kTextRunCommandsByHand = 657;
    static constexpr int kTextRunCommandsInATerminal = 658;

    // Width of the panel, in pixels; its height follows the texts.
    static constexpr int kWidth = 860;

    explicit KeyboardAccessPanel(QWidget* parent);

    // Shows the state (hiding the panel unless the keyboard needs access): the commands that
    // install the program's rule text at `ruleTarget`, and the button when `canInstall`.
    void showState(KeyboardAccessState state, const std::filesystem::path& ruleTarget, bool canInstall);
    // Puts the texts of the current language on the panel.
    void applyLanguage();
    // Enabled unless an installation is running.
    void setBusy(bool busy);

    KeyboardAccessState state() const { return state_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* hintLabel() const { return hint_; }
    QLabel* commandsLabel() const { return commands_; }
    QPushButton* allowButton() const { return allow_; }

signals:
    void allowAccessClicked();

private:
    KeyboardAccessState state_ = KeyboardAccessState::absent;
    std::filesystem::path ruleTarget_;
    bool canInstall_ = false;
    QPointer<QLabel> message_;
    QPointer<QLabel> hint_;
    QPointer<QLabel> commands_;
    QPointer<QPushButton> allow_;
};
