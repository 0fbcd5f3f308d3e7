/*
 * Builds a fixed-width column of three wrapping labels and a button, hidden at first. showState
 * stores the state, rule path and install flag. applyLanguage derives every text, visibility and
 * the panel's height from those stored values, so calling it again after a language switch redraws
 * the same state. setBusy only toggles the button.
 */
#include "View/KeyboardVIew/KeyboardAccessPanel.h"

#include <QFontDatabase>
#include <QVBoxLayout>

#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {

// Vertical gap between the labels and the button.
constexpr int kSpacing = 10;

// On the home view's windowBackground: the message (text) 13.6:1, the hint (secondaryText)
// 10.4:1, the commands (text) 11.2:1 on commandBackground, and the button's black title 4.7:1 on
// the accent orange (white would be 4.48:1); disabled, disabledText on controlSurface 4.9:1.
const char* const kStyle =
    "QLabel { background: transparent; }"
    "QLabel#access_message { color: @text; font-size: 15px; font-weight: bold; }"
    "QLabel#access_hint { color: @secondaryText; font-size: 13px; }"
    "QLabel#access_commands { color: @text; background: @commandBackground;"
    "  border: 1px solid @frame; border-radius: 4px; padding: 8px 12px; font-size: 13px; }"
    "QPushButton#access_allow_btn { background: @highlightOrange; color: black; font-weight: bold;"
    "  font-size: 13px; border: 1px solid @highlightOrange; border-radius: 4px;"
    "  min-height: 28px; padding: 0px 20px; }"
    "QPushButton#access_allow_btn:hover { background: @highlightOrangeHover; }"
    "QPushButton#access_allow_btn:focus { border-color: @text; }"
    "QPushButton#access_allow_btn:disabled { background: @controlSurface; color: @disabledText;"
    "  border-color: @frame; }";

// The object name matches a selector in kStyle; labels wrap and are centred unless changed after.
QLabel* makeLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

}  // namespace

KeyboardAccessPanel::KeyboardAccessPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("access_panel"));
    // A plain QWidget subclass paints its style-sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(palette::styleSheet(kStyle));
    // The fixed width is what applyLanguage measures the wrapped height against.
    setFixedWidth(kWidth);

    message_ = makeLabel("access_message", this);
    hint_ = makeLabel("access_hint", this);
    commands_ = makeLabel("access_commands", this);
    // Left-aligned so the lines of commands line up; plain text so the command text is shown as
    // typed.
    commands_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    commands_->setTextFormat(Qt::PlainText);
    commands_->setTextInteractionFlags(Qt::TextSelectableByMouse);  // to copy into a terminal
    // A fixed-pitch system font keeps the commands legible as shell text.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    commands_->setFont(mono);
    allow_ = new QPushButton(this);
    allow_->setObjectName(QStringLiteral("access_allow_btn"));
    allow_->setCursor(Qt::PointingHandCursor);
    connect(allow_, &QPushButton::clicked, this, &KeyboardAccessPanel::allowAccessClicked);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    layout->addWidget(message_);
    layout->addWidget(hint_);
    layout->addWidget(commands_);
    layout->addWidget(allow_, 0, Qt::AlignHCenter);
    // Hidden until showState gives a state that needs access.
    hide();
}

void KeyboardAccessPanel::showState(KeyboardAccessState state, const std::filesystem::path& ruleTarget,
                                    bool canInstall) {
    state_ = state;
    ruleTarget_ = ruleTarget;
    canInstall_ = canInstall;
    // All drawing is left to applyLanguage, which reads the fields just set.
    applyLanguage();
}

void KeyboardAccessPanel::applyLanguage() {
    const bool needsRule = state_ == KeyboardAccessState::needsRule;
    const bool needsRelogin = state_ == KeyboardAccessState::needsRelogin;
    // Any other state hides the panel and leaves the old texts in place.
    if (!needsRule && !needsRelogin) {
        hide();
        return;
    }
    message_->setText(uiText(kTextNotAccessible));
    // Relogin gives the log-in hint; a missing rule gives the hint that mentions the button when
    // it can install, else the terminal hint.
    const int hint = !needsRule    ? kTextLogInAgain
                     : canInstall_ ? kTextRunCommands
                                   : kTextRunCommandsInATerminal;  // no button to mention
    hint_->setText(uiText(hint));
    // The commands are filled in every shown state, but visible only when the rule is missing.
    commands_->setText(QString::fromStdString(ruleInstallCommands(ruleTarget_)));
    commands_->setVisible(needsRule);
    allow_->setText(uiText(kTextAllowAccess));
    // The button shows only when the rule is missing and it can install.
    allow_->setVisible(needsRule && canInstall_);
    // The labels wrap: the height that shows every line at the fixed width.
    layout()->activate();
    setFixedHeight(layout()->hasHeightForWidth() ? layout()->heightForWidth(kWidth)
                                                 : layout()->sizeHint().height());
    show();
}

// Disabled while busy so a second installation cannot be started from the button.
void KeyboardAccessPanel::setBusy(bool busy) { allow_->setEnabled(!busy); }
