/*
 * Runs the window that edits one key's custom function. The constructor builds the controls, fills
 * the choice lists and shows the key's stored assignment. After that, the type combo box drives
 * ResetFunctionType, which shows either the key-combination field (fed by the keylogger's local
 * monitor) or a function list, plus the play-mode controls for macros. The choice lives in
 * key_functiontypevalue, key_functionvalue and the captured currentModifyKeys/currentModifyKeysStr
 * pair. assignmentForChoice turns that state into a KeyAssignment, which Save stores through the
 * model before closing the window. customKeyWindowClose then posts the close notification once.
 */
#include "View/KeyboardVIew/CustomKeyViewController.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "Catalogue/CustomKeyCodeMap.h"
#include "Catalogue/KeyCode.h"
#include "Helper/CallBackFunctions.h"
#include "Helper/Keylogger.h"
#include "Helper/NotificationCenter.h"
#include "Language/LanguageText.h"
#include "View/KeyboardVIew/control/AccessibleText.h"
#include "View/KeyboardVIew/control/KeyCaptureExit.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {

// Text keys of the window's labels.
constexpr int kTextFunctionType = 165;
constexpr int kTextSave = 166;
constexpr int kTextSelectType = 167;
constexpr int kTextLoopCount = 171;
constexpr int kTextDisableKeys = 102;
constexpr int kTextFunction = 172;
constexpr int kTextKeyCombination = 173;
constexpr int kTextPressCombination = 174;
constexpr int kTextClose = 175;
constexpr int kTextCombinationTip = 1066;
constexpr int kTextPlayMode = 1067;

// Keys of every choice-list entry: "text" is the shown label and "mode" is the code kept as the
// combo item's data, so a combo row maps back to the list entry of the same index.
const QString kText = QStringLiteral("text");
const QString kMode = QStringLiteral("mode");
const QString kDefaultLoopCount = QStringLiteral("1");
const QString kCombinationSeparator = QStringLiteral(" + ");

// Geometry of the controls, in points from the window's top-left corner.
constexpr int kMarginX = 30;
constexpr int kFieldX = 160;
constexpr int kFieldWidth = 250;
constexpr int kRowHeight = 30;
constexpr int kTitleY = 20;
constexpr int kTypeRowY = 76;
constexpr int kFunctionRowY = 120;
constexpr int kPlayModeRowY = 164;
constexpr int kLoopCountRowY = 208;
constexpr int kLoopCountWidth = 80;
constexpr int kSaveWidth = 120;
constexpr int kSaveHeight = 34;
constexpr int kSaveBottomMargin = 24;
constexpr int kCloseSize = 28;
constexpr int kCloseMargin = 8;

// A surface and frame of its own, so the window stands out from the main window behind it
// (frame and field borders above 3:1 on the surface, texts above 4.5:1).
const char* const kStyle =
    "CustomKeyViewController { background: @popupBackground; border: 1px solid @popupFrame; }"
    "QLabel { color: @popupText; }"
    "QLineEdit, QComboBox { background: @fieldBackground; color: @text;"
    "  border: 1px solid @popupFrame; border-radius: 4px; padding: 2px 8px; }"
    "QLineEdit:focus, QComboBox:focus { border-color: @highlightOrangeHover; }"
    "QLineEdit#key_textfield { background: transparent; border: none; color: white;"
    "  font-size: 18px; font-weight: bold; }"
    "QComboBox QAbstractItemView { background: @fieldBackground; color: @text;"
    "  selection-background-color: @highlightOrange; }"
    "QPushButton#key_savedatabtn { background: @highlightOrange; color: white; border: none;"
    "  border-radius: 4px; font-weight: bold; }"
    "QPushButton#key_savedatabtn:hover { background: @highlightOrangeHover; }"
    "QPushButton#key_closebtn { background: transparent; color: @text; border: none;"
    "  border-radius: 4px; font-size: 15px; }"
    "QPushButton#key_closebtn:hover { background: @popupCloseHover; }";

const QColor kPlaceholderColour = palette::placeholderText();

QString uiText(int key) { return QString::fromStdString(languageText(key)); }

// Keeps the order of `choices`, so row n of a combo filled from the result is choices[n].
QList<QVariantMap> choiceList(const std::vector<FunctionChoice>& choices) {
    QList<QVariantMap> list;
    for (const FunctionChoice& choice : choices) {
        list.append(QVariantMap{{kText, uiText(choice.textId)}, {kMode, choice.code}});
    }
    return list;
}

// Inclusive on both ends: a code equal to either bound is a modifier.
bool isModifier(std::int64_t code) {
    return code >= kKeyCodeFirstModifier && code <= kKeyCodeLastModifier;
}

// The loop count typed in the field, limited to 1-255 (a number too long to read counts as
// too large; anything else that is not a number counts as 0).
std::int64_t loopCountFromText(const QString& text) {
    // Worked cases: "12" gives 12; "300" clamps to kMaxLoopCount; " 0" clamps to kMinLoopCount; a
    // 25-digit number fails toLongLong but matches the digits pattern, so it gives kMaxLoopCount;
    // "" or "abc" give kMinLoopCount.
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok) {
        static const QRegularExpression kDigits(QStringLiteral("^\\d+$"));
        return kDigits.match(text.trimmed()).hasMatch() ? kMaxLoopCount : kMinLoopCount;
    }
    return std::clamp<qlonglong>(value, kMinLoopCount, kMaxLoopCount);
}

// Modifier field of a captured combination: one modifier as its key code; several as their
// modifier bits combined. Combined bits that would read as a single modifier's code keep only
// the last-pressed modifier.
std::int64_t modifierValue(const std::vector<std::int64_t>& modifiers) {
    // Inverse of the decoding in showAssignment. For example, modifiers {first+0, first+2} give
    // bits 1|4 = 5, while {first+3} gives the code first+3 itself. If the bits land inside the
    // modifier code range, they could not be told apart from one modifier, so the last code is
    // kept.
    if (modifiers.empty()) {
        return 0;
    }
    if (modifiers.size() == 1) {
        return modifiers.front();
    }
    std::int64_t bits = 0;
    for (std::int64_t code : modifiers) {
        bits |= std::int64_t{1} << (code - kKeyCodeFirstModifier);
    }
    return isModifier(bits) ? modifiers.back() : bits;
}

}  // namespace

CustomKeyViewController::CustomKeyViewController(CustomKeyTarget target, Keylogger* keylogger,
                                                 NotificationCenter* center, QWidget* parent)
    : QWidget(parent),
      currentProfile(target.profile),
      keyValue(target.keyValue),
      fnLayer(target.layer),
      keyModel(target.keys),
      keylogger_(keylogger),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()) {
    // The object name is what the stylesheet's CustomKeyViewController selector and
    // WA_StyledBackground rely on to paint the surface and frame.
    setObjectName(QStringLiteral("CustomKeyViewController"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(palette::styleSheet(kStyle));
    setFixedSize(kWidth, kHeight);
    // The controls must exist before anything below touches them, and initCustomKeyData must fill
    // the lists before viewWillAppear loads them into the combo boxes.
    buildControls();
    // On load: only the type choice is visible; the lists and labels are filled.
    keyfunc_combox->hide();
    keyfunc_edit->hide();
    label_function->hide();
    key_textfield->setText(target.description);
    key_textfield->setAccessibleName(target.description);  // the key edited
    // The labels name their controls for screen readers that read a combo box by its value.
    keyfunc_label->setBuddy(keyfunctype_combox);
    label_macrotype->setBuddy(combox_macrotype);
    label_macroplaytime->setBuddy(edit_macroplaytime);
    initCustomKeyData();
    keyfunc_label->setText(uiText(kTextFunctionType));
    key_savedatabtn->setText(uiText(kTextSave));
    label_macrotype->setText(uiText(kTextSelectType));
    label_macroplaytime->setText(uiText(kTextLoopCount));
    keyfunc_edit->setPlaceholderText(uiText(kTextPressCombination));
    setToolTipText(key_closebtn, kTextClose);
    // The controls are named by their labels' texts (the combination field also says how to
    // leave it), so a screen reader reads them in the interface language.
    setAccessibleText(keyfunctype_combox, kTextFunctionType);
    setAccessibleText(keyfunc_combox, kTextFunction);
    setAccessibleText(keyfunc_edit, kTextKeyCombination, kTextCombinationTip);
    setAccessibleText(combox_macrotype, kTextPlayMode);
    setAccessibleText(edit_macroplaytime, kTextLoopCount);
    // Runs last, once the lists and texts exist; it may replace the hidden state above with the
    // controls of the stored assignment.
    viewWillAppear();
}

CustomKeyViewController::~CustomKeyViewController() = default;

void CustomKeyViewController::buildControls() {
    // Every control is parented to this window, so Qt deletes them with it and the QPointer
    // members then read null.
    key_textfield = new QLineEdit(this);
    key_textfield->setObjectName(QStringLiteral("key_textfield"));
    key_textfield->setReadOnly(true);
    key_textfield->setFocusPolicy(Qt::NoFocus);
    key_textfield->setAlignment(Qt::AlignCenter);
    // The title spans the width between the margins: 440 - 2*30 = 380 points wide, 36 high.
    key_textfield->setGeometry(kMarginX, kTitleY, kWidth - 2 * kMarginX, 36);

    keyfunc_label = new QLabel(this);
    keyfunc_label->setObjectName(QStringLiteral("keyfunc_label"));
    keyfunc_label->setGeometry(kMarginX, kTypeRowY, kFieldX - kMarginX, kRowHeight);
    keyfunctype_combox = new QComboBox(this);
    keyfunctype_combox->setObjectName(QStringLiteral("key_functiontype"));
    keyfunctype_combox->setGeometry(kFieldX, kTypeRowY, kFieldWidth, kRowHeight);

    label_function = new QLabel(this);
    label_function->setObjectName(QStringLiteral("label_function"));
    label_function->setGeometry(kMarginX, kFunctionRowY, kFieldX - kMarginX, kRowHeight);
    keyfunc_combox = new QComboBox(this);
    keyfunc_combox->setObjectName(QStringLiteral("key_function"));
    keyfunc_combox->setGeometry(kFieldX, kFunctionRowY, kFieldWidth, kRowHeight);
    keyfunc_edit = new QLineEdit(this);
    keyfunc_edit->setObjectName(QStringLiteral("keyfunc_edit"));
    // Read-only so typing never inserts characters. Its text is set only by fillBindInput,
    // showAssignment and the exit chord.
    keyfunc_edit->setReadOnly(true);
    // Shares the second row's geometry with keyfunc_combox; ResetFunctionType shows one of them at
    // a time.
    keyfunc_edit->setGeometry(kFieldX, kFunctionRowY, kFieldWidth, kRowHeight);
    // Routes the field's events to eventFilter, which swallows keys while capturing.
    keyfunc_edit->installEventFilter(this);
    QPalette hint = keyfunc_edit->palette();
    hint.setColor(QPalette::PlaceholderText, kPlaceholderColour);
    keyfunc_edit->setPalette(hint);

    label_macrotype = new QLabel(this);
    label_macrotype->setObjectName(QStringLiteral("label_macrotype"));
    label_macrotype->setGeometry(kMarginX, kPlayModeRowY, kFieldX - kMarginX, kRowHeight);
    combox_macrotype = new QComboBox(this);
    combox_macrotype->setObjectName(QStringLiteral("macroplaytype"));
    combox_macrotype->setGeometry(kFieldX, kPlayModeRowY, kFieldWidth, kRowHeight);

    label_macroplaytime = new QLabel(this);
    label_macroplaytime->setObjectName(QStringLiteral("label_macroplaytime"));
    label_macroplaytime->setGeometry(kMarginX, kLoopCountRowY, kFieldX - kMarginX, kRowHeight);
    edit_macroplaytime = new QLineEdit(this);
    edit_macroplaytime->setObjectName(QStringLiteral("edit_macroplaytime"));
    edit_macroplaytime->setGeometry(kFieldX, kLoopCountRowY, kLoopCountWidth, kRowHeight);
    // Typing keeps to the numbers 1-255 (an empty field is stored as 1).
    static const QRegularExpression kLoopCounts(
        QStringLiteral("[1-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5]"));
    // The validator is parented to the field and deleted with it. "255" passes and "256" is
    // refused. Partial input such as an empty field can remain, and loopCountFromText turns an
    // empty field into kMinLoopCount.
    edit_macroplaytime->setValidator(new QRegularExpressionValidator(kLoopCounts, edit_macroplaytime));

    key_savedatabtn = new QPushButton(this);
    key_savedatabtn->setObjectName(QStringLiteral("key_savedatabtn"));
    // Bottom-right corner: x = 440-30-120 = 290, y = 300-24-34 = 242.
    key_savedatabtn->setGeometry(kWidth - kMarginX - kSaveWidth,
                                 kHeight - kSaveBottomMargin - kSaveHeight, kSaveWidth, kSaveHeight);
    key_savedatabtn->setCursor(Qt::PointingHandCursor);
    key_savedatabtn->setAutoDefault(true);  // Enter saves as Space does

    key_closebtn = new QPushButton(QStringLiteral("\u2715"), this);
    key_closebtn->setObjectName(QStringLiteral("key_closebtn"));
    // Top-right corner: x = 440-28-8 = 404, y = 8.
    key_closebtn->setGeometry(kWidth - kCloseSize - kCloseMargin, kCloseMargin, kCloseSize, kCloseSize);
    key_closebtn->setCursor(Qt::PointingHandCursor);
    // Kept out of the Tab order; Escape closes the window instead.
    key_closebtn->setFocusPolicy(Qt::NoFocus);

    // `activated` fires only on a user choice (including re-choosing the same row), never on
    // setCurrentIndex, so the code setting the index does not re-run ResetFunctionType.
    connect(keyfunctype_combox, &QComboBox::activated, this,
            [this] { functiontype_action(keyfunctype_combox); });
    // Both the closed box and its open list report their key events, so eventFilter can note the
    // keystroke that chose a row.
    keyfunctype_combox->installEventFilter(this);
    keyfunctype_combox->view()->installEventFilter(this);  // the open list
    // currentIndexChanged also fires on programmatic changes; fillCombo and showFunctionList block
    // it while they set rows.
    connect(keyfunc_combox, &QComboBox::currentIndexChanged, this,
            &CustomKeyViewController::SetFunctionValue);
    connect(combox_macrotype, &QComboBox::currentIndexChanged, this,
            &CustomKeyViewController::macroPlayTypeChanged);
    connect(key_savedatabtn, &QPushButton::clicked, this, &CustomKeyViewController::savekeyfunc_action);
    connect(key_closebtn, &QPushButton::clicked, this, &CustomKeyViewController::cancel_action);
}

void CustomKeyViewController::initCustomKeyData() {
    // Each list's order fixes its combo's rows; functionList and SetFunctionValue index these
    // lists by row.
    keyFunctionTypeDatas = choiceList(customKeyFunctionTypes());
    keyFunctionMouseDatas = choiceList(mouseFunctions());
    keyFunctionMultimediaDatas = choiceList(multimediaFunctions());
    keyFunctionMacShortcutsDatas = choiceList(macShortcuts());
    keyFunctionMacroTypeDatas = choiceList(macroPlayModes());
}

void CustomKeyViewController::fillCombo(QComboBox* combo, const QList<QVariantMap>& list) {
    // Blocked so clearing and refilling do not call SetFunctionValue or macroPlayTypeChanged with
    // transient rows.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const QVariantMap& entry : list) {
        combo->addItem(entry.value(kText).toString(), entry.value(kMode));
    }
    // Leaves no row chosen; each caller picks its row explicitly.
    combo->setCurrentIndex(-1);
}

void CustomKeyViewController::viewWillAppear() {
    fillCombo(keyfunctype_combox, keyFunctionTypeDatas);
    // Row 0 is shown, and the type value is set to defaultFunction directly rather than through
    // ResetFunctionType.
    keyfunctype_combox->setCurrentIndex(0);
    key_functiontypevalue = static_cast<int>(MacroType::defaultFunction);

    // Rebuilt from the model on each call: macro name as the text, macro id as the mode.
    keyFunctionMacroDatas.clear();
    if (keyModel != nullptr) {
        for (const korvelin::MacroName& macro : keyModel->macroNames()) {
            keyFunctionMacroDatas.append(QVariantMap{{kText, QString::fromStdString(macro.name)},
                                                     {kMode, QVariant::fromValue<qlonglong>(macro.id)}});
        }
    }
    fillCombo(combox_macrotype, keyFunctionMacroTypeDatas);
    {
        // Silent, so macroPlayTypeChanged does not run here; hidePlayModeControls resets the loop
        // count anyway.
        const QSignalBlocker blocker(combox_macrotype);
        combox_macrotype->setCurrentIndex(0);
    }
    hidePlayModeControls();

    if (keyModel != nullptr) {
        // With no stored assignment, the window stays on the default function set above.
        if (const std::optional<korvelin::KeyAssignment> stored =
                keyModel->assignment(currentProfile, layer(), keyValue)) {
            showAssignment(*stored);
        }
    }
}

void CustomKeyViewController::showAssignment(const korvelin::KeyAssignment& assignment) {
    const MacroType type = assignment.kind;
    const auto typeCode = static_cast<qlonglong>(type);
    if (type == MacroType::disabled) {
        // Not a choice of the type list: offered only for a key that is disabled already.
        keyFunctionTypeDatas.append(QVariantMap{{kText, uiText(kTextDisableKeys)}, {kMode, typeCode}});
        const QSignalBlocker blocker(keyfunctype_combox);
        keyfunctype_combox->addItem(uiText(kTextDisableKeys), typeCode);
    }
    int typeRow = -1;
    // No break, so with duplicate modes the last matching row wins, such as an appended disabled
    // row.
    for (int row = 0; row < keyFunctionTypeDatas.size(); ++row) {
        if (keyFunctionTypeDatas[row].value(kMode).toLongLong() == typeCode) {
            typeRow = row;
        }
    }
    if (typeRow < 0) {
        return;  // an unknown type: the window opens on "Default Function"
    }
    // Shows the type's controls and chooses its first function or starts the capture; the switch
    // below then overrides those defaults with the stored values.
    ResetFunctionType(typeRow);
    switch (type) {
    case MacroType::keyboardFunction: {
        // Modifiers first (one code, or the bits of several), the key last.
        std::vector<std::int64_t> codes;
        const std::int64_t modifiers = assignment.modifiers;
        // Mirrors modifierValue. A single modifier code is kept as is. Otherwise each set bit b
        // becomes code kKeyCodeFirstModifier + b; for example, bits 5 give first+0 and first+2.
        // The key code is then appended last.
        if (isModifier(modifiers)) {
            codes.push_back(modifiers);
        } else {
            for (int bit = 0; bit <= kKeyCodeLastModifier - kKeyCodeFirstModifier; ++bit) {
                if ((modifiers & (std::int64_t{1} << bit)) != 0) {
                    codes.push_back(kKeyCodeFirstModifier + bit);
                }
            }
        }
        codes.push_back(assignment.value);
        currentModifyKeys = codes;
        QStringList numbers;
        for (std::int64_t code : codes) {
            numbers.append(QString::number(code));
        }
        currentModifyKeysStr = numbers.join(QLatin1Char(','));
        // Shows the stored text, not names rebuilt from the codes.
        keyfunc_edit->setText(QString::fromStdString(assignment.text));
        break;
    }
    case MacroType::macro:
    case MacroType::mouse:
    case MacroType::multimedia:
    case MacroType::macShortcut: {
        // Rows of this list are the combo's rows, because showFunctionList filled the combo from
        // the same list.
        const QList<QVariantMap>* list = functionList(static_cast<int>(type));
        for (int row = 0; list != nullptr && row < list->size(); ++row) {
            if ((*list)[row].value(kMode).toLongLong() == assignment.value) {
                keyfunc_combox->setCurrentIndex(row);
                // Called directly because setCurrentIndex emits nothing when the row is already
                // current, such as row 0 chosen by showFunctionList.
                SetFunctionValue(row);
                break;
            }
        }
        if (type == MacroType::macro) {
            const int mode = static_cast<int>(assignment.playMode);
            // A play mode outside the combo's rows is ignored, leaving the once mode set by
            // ResetFunctionType.
            if (mode >= 0 && mode < combox_macrotype->count()) {
                combox_macrotype->setCurrentIndex(mode);
                // Called directly for the same reason as SetFunctionValue above; it resets the
                // loop count, so the stored count is written after it.
                macroPlayTypeChanged(mode);
            }
            if (mode == kPlayModeRepeat) {
                edit_macroplaytime->setText(QString::number(assignment.loopCount));
            }
        }
        break;
    }
    default: break;
    }
}

// Resets the loop count so a hidden field never carries an old count into a save.
void CustomKeyViewController::hidePlayModeControls() {
    label_macrotype->hide();
    combox_macrotype->hide();
    edit_macroplaytime->setText(kDefaultLoopCount);
    edit_macroplaytime->hide();
    label_macroplaytime->hide();
}

const QList<QVariantMap>* CustomKeyViewController::functionList(int type) const {
    switch (static_cast<MacroType>(type)) {
    case MacroType::macro: return &keyFunctionMacroDatas;
    case MacroType::mouse: return &keyFunctionMouseDatas;
    case MacroType::multimedia: return &keyFunctionMultimediaDatas;
    case MacroType::macShortcut: return &keyFunctionMacShortcutsDatas;
    default: return nullptr;
    }
}

void CustomKeyViewController::showFunctionList(const QList<QVariantMap>& list) {
    // fillCombo leaves row -1; the row is then set silently and its value taken once through the
    // explicit SetFunctionValue call.
    fillCombo(keyfunc_combox, list);
    keyfunc_combox->show();
    keyfunc_edit->hide();
    // The first entry is chosen at once; an empty list chooses nothing.
    {
        const QSignalBlocker blocker(keyfunc_combox);
        keyfunc_combox->setCurrentIndex(list.isEmpty() ? -1 : 0);
    }
    SetFunctionValue(list.isEmpty() ? -1 : 0);
}

void CustomKeyViewController::functiontype_action(QComboBox* combo) {
    ResetFunctionType(combo->currentIndex());
}

void CustomKeyViewController::ResetFunctionType(int row) {
    // A row outside the type list, such as -1 from an empty combo box, changes nothing.
    if (row < 0 || row >= keyFunctionTypeDatas.size()) {
        return;
    }
    if (keyfunctype_combox->currentIndex() != row) {
        const QSignalBlocker blocker(keyfunctype_combox);
        keyfunctype_combox->setCurrentIndex(row);
    }
    hidePlayModeControls();
    key_functiontypevalue = keyFunctionTypeDatas[row].value(kMode).toInt();
    // Cleared so a function chosen under a previous type is never saved under this one.
    key_functionvalue = 0;  // a type without a function list chooses none
    const auto type = static_cast<MacroType>(key_functiontypevalue);
    if (type == MacroType::keyboardFunction) {
        keyfunc_combox->hide();
        keyfunc_edit->show();
        // Focus goes to the field before the capture starts, because the monitor only captures
        // while the field holds the window's focus.
        keyfunc_edit->setFocus(Qt::OtherFocusReason);
        startLocalEventMoniter();
        showFunctionLabel();
        return;
    }
    // Leaving the keyboard type ends the capture. The captured combination is kept, but
    // assignmentForChoice reads it only for keyboardFunction.
    stopLocalEventMoniter();
    if (const QList<QVariantMap>* list = functionList(key_functiontypevalue)) {
        showFunctionList(*list);
        if (type == MacroType::macro) {
            const QSignalBlocker blocker(combox_macrotype);
            // A new macro choice always starts in the once mode, set silently;
            // hidePlayModeControls has already hidden the loop count.
            combox_macrotype->setCurrentIndex(kPlayModeOnce);
            label_macrotype->show();
            combox_macrotype->show();
        }
    } else {
        keyfunc_combox->hide();
        keyfunc_edit->hide();
    }
    showFunctionLabel();
}

void CustomKeyViewController::showFunctionLabel() {
    // The buddy follows whichever control is visible, so the label names the control that is
    // shown.
    label_function->setBuddy(keyfunc_edit->isHidden() ? static_cast<QWidget*>(keyfunc_combox.data())
                                                      : keyfunc_edit.data());
    if (!keyfunc_edit->isHidden()) {
        label_function->setText(uiText(kTextKeyCombination));
        label_function->show();
    } else if (!keyfunc_combox->isHidden()) {
        label_function->setText(uiText(kTextFunction));
        label_function->show();
    } else {
        label_function->hide();
    }
}

void CustomKeyViewController::SetFunctionValue(int row) {
    // Any row outside the current type's list, or a type without a list, leaves 0.
    // assignmentForChoice treats 0 as "no function" and stores the key's own function.
    key_functionvalue = 0;
    const QList<QVariantMap>* list = functionList(key_functiontypevalue);
    if (row >= 0 && list != nullptr && row < list->size()) {
        key_functionvalue = (*list)[row].value(kMode).toLongLong();
    }
}

void CustomKeyViewController::macroPlayTypeChanged(int row) {
    // Every play-mode change restarts the count at "1"; only the repeat row shows the count field
    // and its label.
    edit_macroplaytime->setText(kDefaultLoopCount);
    const bool repeat = row == kPlayModeRepeat;
    edit_macroplaytime->setVisible(repeat);
    label_macroplaytime->setVisible(repeat);
}

void CustomKeyViewController::startLocalEventMoniter() {
    // Does nothing if a capture is already running. Without a keylogger there is no capture, so
    // the combination stays empty and assignmentForChoice stores nothing for this type.
    if (eventHandler != nullptr || keylogger_ == nullptr) {
        return;
    }
    // The returned monitor is owned by eventHandler; stopLocalEventMoniter resets it, and
    // isCapturing reads it.
    eventHandler = keylogger_->addLocalMonitorForKeyEvents([this](QKeyEvent* event) {
        // Keys go where the focus is: only the combination field captures (the window is
        // modal, so its focus widget is where the keys go).
        if (isChoosingKeystroke(*event) || lastKeyOperate != "down" ||
            keyfunc_edit->window()->focusWidget() != keyfunc_edit) {
            return;
        }
        // At most one key held means a new chord is starting, so the current combination is saved
        // for the exit chord to restore.
        if (pressedFlags.size() + pressedNormalKey.size() <= 1) {
            // The first key of what may be the exit chord: what it would undo.
            beforeChord_ = Combination{currentModifyKeys, currentModifyKeysStr, keyfunc_edit->text()};
        }
        fillBindInput();
    });
}

bool CustomKeyViewController::isChoosingKeystroke(const QKeyEvent& event) {
    // Example: Return chooses "Keyboard Function" in the open list. eventFilter notes its scan
    // code and timestamp, and the same press reaching the monitor carries that timestamp, so it is
    // skipped. Its auto-repeats are skipped too. Its release clears the note, so the next press of
    // Return is captured. Any other scan code returns false.
    if (!choosingKey_ || event.nativeScanCode() != choosingKey_->nativeScanCode) {
        return false;
    }
    if (event.type() == QEvent::KeyRelease && !event.isAutoRepeat()) {
        choosingKey_.reset();  // let go: the next press of that key is a new keystroke
        return true;
    }
    return event.timestamp() == choosingKey_->timestamp || event.isAutoRepeat();
}

bool CustomKeyViewController::eventFilter(QObject* watched, QEvent* event) {
    // An open list chooses on Return's shortcut override; its key press then reaches the
    // combination field, which has the focus by then.
    if ((watched == keyfunctype_combox || watched == keyfunctype_combox->view()) &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Overwritten on each ShortcutOverride and KeyPress of the type list, so the note always
        // holds the latest keystroke there.
        choosingKey_ = Keystroke{key->nativeScanCode(), key->timestamp()};
    }
    // Application filters (the input monitor and the capture) have seen the key already.
    if (watched == keyfunc_edit && isCapturing()) {
        // The exit chord keeps the combination captured before it and moves on to Save.
        if (isKeyCaptureExit(*event)) {
            // Restores the snapshot taken at the chord's first key, undoing whatever the chord's
            // own keys captured.
            currentModifyKeys = beforeChord_.keys;
            currentModifyKeysStr = beforeChord_.codes;
            keyfunc_edit->setText(beforeChord_.shown);
            key_savedatabtn->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Escape leaves the window even while capturing (the picker offers Escape as a key).
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancel_action();
            return true;
        }
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        // Key events are accepted and consumed so neither the field nor the window acts on them;
        // other events pass through.
        case QEvent::KeyRelease: event->accept(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CustomKeyViewController::stopLocalEventMoniter() { eventHandler.reset(); }

void CustomKeyViewController::fillBindInput() {
    std::vector<std::int64_t> codes;
    QStringList names;
    // Records one key if this keyboard has a name for it. Example: held modifiers A, B and key K
    // give codes [A,B,K] and the text "A's name + B's name + K's name".
    auto take = [&](int code) {
        const KeyCodeEntry* entry = currentKeyCode(code);
        if (entry == nullptr) {
            return false;  // a key this keyboard lacks has no name to show
        }
        codes.push_back(code);
        names.append(QString::fromStdString(entry->full_name));
        return true;
    };
    // All named modifiers are taken in the held order; a nameless one is skipped without stopping
    // the loop.
    for (int code : pressedFlags) {
        take(code);
    }
    for (int code : pressedNormalKey) {
        // Only the first ordinary key with a name is taken; the rest are ignored.
        if (take(code)) {
            break;
        }
    }
    // Nothing named is held, so the previous combination stays shown.
    if (codes.empty()) {
        return;
    }
    currentModifyKeys = codes;
    QStringList numbers;
    for (std::int64_t code : codes) {
        numbers.append(QString::number(code));
    }
    currentModifyKeysStr = numbers.join(QLatin1Char(','));
    keyfunc_edit->setText(names.join(kCombinationSeparator));
}

korvelin::KeyLayer CustomKeyViewController::layer() const {
    // Any layer value other than fn's is treated as the top layer.
    return fnLayer == static_cast<std::int64_t>(korvelin::KeyLayer::fn) ? korvelin::KeyLayer::fn
                                                                        : korvelin::KeyLayer::top;
}

std::optional<korvelin::KeyAssignment> CustomKeyViewController::assignmentForChoice() const {
    // Starts from the key's default assignment for this layer, so the returned fields not set
    // below keep their defaults.
    const korvelin::KeyAssignment ownFunction = korvelin::KeyAssignment::defaultFor(keyValue, layer());
    korvelin::KeyAssignment assignment = ownFunction;
    assignment.kind = static_cast<MacroType>(key_functiontypevalue);
    switch (assignment.kind) {
    case MacroType::defaultFunction: return ownFunction;
    case MacroType::keyboardFunction: {
        if (currentModifyKeysStr.isEmpty() || currentModifyKeys.empty()) {
            return std::nullopt;
        }
        // Modifiers come first; the last code is the key (or the last modifier when only
        // modifiers are held).
        std::vector<std::int64_t> modifiers(currentModifyKeys.begin(), currentModifyKeys.end() - 1);
        assignment.value = currentModifyKeys.back();
        assignment.modifiers = modifierValue(modifiers);
        assignment.text = keyfunc_edit->text().toStdString();
        return assignment;
    }
    case MacroType::macro: {
        if (key_functionvalue == 0) {
            return ownFunction;  // no macro to play
        }
        assignment.value = key_functionvalue;
        // Row -1 (nothing chosen) counts as the once mode.
        const int mode = std::max(combox_macrotype->currentIndex(), kPlayModeOnce);
        assignment.playMode = mode;
        // Modes other than repeat store a loop count of 0.
        assignment.loopCount = mode == kPlayModeRepeat ? loopCountFromText(edit_macroplaytime->text())
                                                       : 0;
        assignment.text = keyfunc_combox->currentText().toStdString();
        return assignment;
    }
    case MacroType::mouse:
    case MacroType::multimedia:
    case MacroType::macShortcut:
        if (key_functionvalue == 0) {
            return ownFunction;
        }
        assignment.value = key_functionvalue;
        assignment.text = keyfunc_combox->currentText().toStdString();
        return assignment;
    case MacroType::disabled:
        // The disabled assignment always stores value 1 with the "disable keys" text.
        assignment.value = 1;
        assignment.text = languageText(kTextDisableKeys);
        return assignment;
    }
    // A kind not handled above, such as a value outside the enum, stores nothing.
    return std::nullopt;
}

void CustomKeyViewController::keyAssignment() {
    const std::optional<korvelin::KeyAssignment> assignment = assignmentForChoice();
    // No storable choice, or no model, means nothing is stored.
    if (!assignment || keyModel == nullptr) {
        return;
    }
    // A refused change leaves the stored assignment, which the key page shows again once the
    // window has closed.
    static_cast<void>(keyModel->assign(currentProfile, *assignment));
}

void CustomKeyViewController::savekeyfunc_action() {
    keyAssignment();
    // Set before close(), so a close notification posted while closing reports true, even when
    // keyAssignment stored nothing.
    saved_ = true;
    window()->close();
}

void CustomKeyViewController::cancel_action() { window()->close(); }

void CustomKeyViewController::keyPressEvent(QKeyEvent* event) {
    // Escape outside the capture closes the window here; during the capture, eventFilter handles
    // Escape first.
    if (event->key() == Qt::Key_Escape) {
        cancel_action();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CustomKeyViewController::customKeyWindowClose() {
    // The capture is ended on every call, but the notification is posted at most once even if the
    // window closes twice.
    stopLocalEventMoniter();
    if (closePosted_) {
        return;
    }
    closePosted_ = true;
    center_->post(notify::kCustomKeywindowCloseDid, QVariantMap{{QStringLiteral("saved"), saved_}});
}
