#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/ColorPanel.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"
#include "View/KeyboardVIew/control/Palette.h"
#include "resources/KorvelinImages.h"

// Undo and redo of the user's edits (korvelin::EditHistory): the two buttons under the page
// buttons, which name the step they take back or make again, the keys Ctrl+Z, Ctrl+Shift+Z and
// Ctrl+Y, and every page showing the store again afterwards.

namespace {

constexpr int kTextUndo = 980;  // "Undo: %1"
constexpr int kTextRedo = 981;
constexpr int kTextNothingToUndo = 982;
constexpr int kTextNothingToRedo = 983;
constexpr int kTextWaitForRecording = 1050;
constexpr int kTextWaitForKeyToInsert = 1051;

// Below the six page buttons of the column.
constexpr int kHistoryButtonHeight = 44;
constexpr int kHistoryButtonsY = 6 * kPageButtonImageSize + 16;

const char* const kHistoryButtonStyle =
    "QPushButton { color: @text; background: transparent; border: none; font-size: 22px; }"
    "QPushButton:hover { background: @frame; }"
    "QPushButton:disabled { color: @secondaryText; }";

int editKindText(korvelin::EditKind kind) {
    using korvelin::EditKind;
    switch (kind) {
    case EditKind::change: return 984;
    case EditKind::keyAssignment: return 985;
    case EditKind::addProfile: return 986;
    case EditKind::deleteProfile: return 987;
    case EditKind::renameProfile: return 988;
    case EditKind::resetProfile: return 989;
    case EditKind::addMacro: return 990;
    case EditKind::deleteMacro: return 991;
    case EditKind::renameMacro: return 992;
    case EditKind::editMacro: return 993;
    case EditKind::lighting: return 994;
    case EditKind::addScheme: return 995;
    case EditKind::deleteScheme: return 996;
    case EditKind::applyScheme: return 997;
    case EditKind::resetScheme: return 998;
    case EditKind::settings: return 999;
    }
    return 984;
}

// "Undo: delete macro 'Copy'", or the text of `noneKey` without a step.
QString stepLabel(const std::optional<korvelin::EditName>& name, int textKey, int noneKey) {
    if (!name) {
        return uiText(noneKey);
    }
    const QString action = uiText(editKindText(name->kind))
                               .replace(QStringLiteral("%1"), QString::fromStdString(name->subject));
    return uiText(textKey).replace(QStringLiteral("%1"), action);
}

// What the user is told when a recording or a key capture of the macro page refuses undo and
// redo; 0 when neither is running.
int busyText(const KeyboardViewMacro* macros) {
    if (macros == nullptr) {
        return 0;
    }
    if (macros->recording()) {
        return kTextWaitForRecording;
    }
    return macros->insertFieldTakesKeys() ? kTextWaitForKeyToInsert : 0;
}

}  // namespace

void KeyboardViewController::initEditHistoryUI() {
    const auto makeButton = [this](const char* name, const QString& glyph, int y) {
        auto* button = new QPushButton(glyph, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::TabFocus);
        button->setStyleSheet(palette::styleSheet(kHistoryButtonStyle));
        button->setGeometry(0, y, kPageButtonImageSize, kHistoryButtonHeight);
        return button;
    };
    undo_btn = makeButton("undo_btn", QStringLiteral("\u21B6"), kHistoryButtonsY);
    redo_btn = makeButton("redo_btn", QStringLiteral("\u21B7"), kHistoryButtonsY + kHistoryButtonHeight);
    // Under the home view, as the page buttons are.
    if (nodevice_view != nullptr) {
        undo_btn->stackUnder(nodevice_view);
        redo_btn->stackUnder(nodevice_view);
    }
    connect(undo_btn, &QPushButton::clicked, this, &KeyboardViewController::undoEdit);
    connect(redo_btn, &QPushButton::clicked, this, &KeyboardViewController::redoEdit);

    // A text field with the focus takes these keys for its own undo first.
    new QShortcut(QKeySequence::Undo, this, this, &KeyboardViewController::undoEdit);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        new QShortcut(keys, this, this, &KeyboardViewController::redoEdit);
    }
    core_->history().setListener([this] { showEditHistory(); });
    showEditHistory();
}

void KeyboardViewController::showEditHistory() {
    if (undo_btn == nullptr || redo_btn == nullptr) {
        return;
    }
    const korvelin::EditHistory& history = core_->history();
    const QString undoLabel = stepLabel(history.undoName(), kTextUndo, kTextNothingToUndo);
    const QString redoLabel = stepLabel(history.redoName(), kTextRedo, kTextNothingToRedo);
    undo_btn->setEnabled(history.canUndo());
    undo_btn->setToolTip(undoLabel);
    undo_btn->setAccessibleName(undoLabel);
    redo_btn->setEnabled(history.canRedo());
    redo_btn->setToolTip(redoLabel);
    redo_btn->setAccessibleName(redoLabel);
}

bool KeyboardViewController::editHistoryBusy() const {
    // A recording or a key capture takes every key; the store is not open without a keyboard;
    // while the first connection loads, the pages do not show the store yet.
    return !core_->storeOpen() || connecting_ ||
           (macroPage_ != nullptr && (macroPage_->recording() || macroPage_->insertFieldTakesKeys()));
}

void KeyboardViewController::undoEdit() {
    if (!startEditHistoryStep() || !core_->history().canUndo()) {
        return;
    }
    const QString label = stepLabel(core_->history().undoName(), kTextUndo, kTextNothingToUndo);
    runEditHistoryStep(core_->history().undo(), label);
}

void KeyboardViewController::redoEdit() {
    if (!startEditHistoryStep() || !core_->history().canRedo()) {
        return;
    }
    const QString label = stepLabel(core_->history().redoName(), kTextRedo, kTextNothingToRedo);
    runEditHistoryStep(core_->history().redo(), label);
}

bool KeyboardViewController::startEditHistoryStep() {
    if (editHistoryBusy()) {
        // The recording or capture goes on undisturbed; the user learns why nothing happened.
        if (const int text = busyText(macroPage_.get()); text != 0) {
            feedback_line->showMessage(uiText(text));
        }
        return false;
    }
    // An open colour panel's session is a step of its own: it ends here, before the history
    // moves, so the panel never holds a group across an undo.
    ColorPanel::closeShared(this);
    return true;
}

void KeyboardViewController::runEditHistoryStep(korvelin::EditResult result, const QString& label) {
    if (result == korvelin::EditResult::notStored) {
        showNotStored();
        return;
    }
    if (result != korvelin::EditResult::done) {
        return;
    }
    showStoreAgain();
    feedback_line->showMessage(label);
}

void KeyboardViewController::showStoreAgain() {
    if (!pagesBuilt()) {
        return;  // they load the store when they are built
    }
    // The pages' loading writes the user's choices again as they are stored: no step of its own.
    const korvelin::EditHistory::Unrecorded loading(core_->history());
    clearListSelections();
    getAllProfile();
    selectProfile(core_->currentProfile());
    initMacroList();
    showKeyMacroMarks();
}
