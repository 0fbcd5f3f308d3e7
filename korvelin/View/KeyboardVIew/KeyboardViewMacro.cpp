/*
 * Runs the macro page: the macro rows in MacroListDatas, the selected macro's events in
 * RecordListDatas, and the controls that record, insert, delete, move and re-time those events.
 * Keys arrive twice. The local monitor started by startMacroRecordMoniter calls fillMacroRecord,
 * which reads the last captured usage from GLOBAL_LAST_PRESS_KEY_SCANCODE and lastKeyOperate.
 * eventFilter swallows the same keystrokes before the page's widgets act on them. fillMacroRecord
 * hands a key first to an open key editor, then to the insert field, then to a running recording.
 * Edits are checked against macro memory through core().macros() before they are stored, and a
 * failed store reloads the stored events.
 */
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "Core/KeyboardCore.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Helper/CallBackFunctions.h"
#include "Helper/Keylogger.h"
#include "View/KeyboardVIew/DataSource/MacroListDelegate.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/DefaultName.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/AccessibleText.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/KeyCaptureExit.h"
#include "View/KeyboardVIew/control/MacroMemoryGauge.h"
#include "View/KeyboardVIew/control/Palette.h"
#include "View/KeyboardVIew/control/PlaceholderColour.h"
#include "View/KeyboardVIew/control/TagTextField.h"
#include "View/KeyboardVIew/control/TitleFit.h"

// Macro page: the macro and event lists, recording through the local key monitor, inserting
// and deleting events, the delay modes, and the downloads that follow every stored change.

namespace {

// ---- Geometry, in points, top-left origin of the 1020 x 560 page ----
constexpr int kPageWidth = KeyboardPage::kPageWidth;
constexpr int kPageHeight = KeyboardPage::kPageHeight;
constexpr int kMargin = 10;
constexpr int kLabelY = 10;
constexpr int kLabelHeight = 24;
constexpr int kListY = 40;
constexpr int kListHeight = 440;
// The buttons sit below the lists at 40 + 440 + 10 = 490.
constexpr int kButtonY = kListY + kListHeight + 10;
constexpr int kButtonHeight = 32;
constexpr int kButtonGap = 10;

constexpr int kMacroListX = kMargin;
constexpr int kMacroListWidth = 200;
// The macro list leaves room for the Duplicate button above New and Delete.
constexpr int kMacroListHeight = kListHeight - kButtonHeight - kButtonGap;
// The event list starts at 10 + 200 + 16 = 226, right of the macro list. The macro list itself is
// 440 - 32 - 10 = 398 tall.
constexpr int kEventListX = kMacroListX + kMacroListWidth + 16;
// The event list with its column of move buttons on the right.
constexpr int kEventAreaWidth = 370;
constexpr int kMoveButtonSize = 32;
constexpr int kMoveButtonGap = 6;
// The rows get 370 - 32 - 6 = 332 points of width. The move buttons take the column at 226 + 332 +
// 6 = 564.
constexpr int kEventListWidth = kEventAreaWidth - kMoveButtonSize - kMoveButtonGap;

// The right-hand panels start at 226 + 370 + 20 = 616 and take the page width left of the margin.
constexpr int kPanelX = kEventListX + kEventAreaWidth + 20;
constexpr int kPanelWidth = kPageWidth - kPanelX - kMargin;
constexpr int kPanelPadding = 12;
constexpr int kRowHeight = 30;
constexpr int kRowGap = 8;
constexpr int kDelayPanelY = kListY;
// Room for three radio rows: 2 * 12 + 3 * 30 + 2 * 8 = 130.
constexpr int kDelayPanelHeight = 2 * kPanelPadding + 3 * kRowHeight + 2 * kRowGap;
constexpr int kDelayRadioWidth = 170;
constexpr int kDelayFieldWidth = 90;
constexpr int kUnitWidth = 40;
constexpr int kUnitGap = 8;
constexpr int kDelayTitleMinWidth = 90;
// The insert label sits at 40 + 130 + 14 = 184, and its panel at 184 + 24 + 4 = 212.
constexpr int kInsertLabelY = kDelayPanelY + kDelayPanelHeight + 14;
constexpr int kInsertPanelY = kInsertLabelY + kLabelHeight + 4;
// Position, kind, value to insert, text to type.
constexpr int kInsertPanelHeight = 2 * kPanelPadding + 4 * kRowHeight + 3 * kRowGap;
constexpr int kInsertButtonWidth = 110;
constexpr int kSaveWidth = 140;
constexpr int kRecordIconSize = 12;
// The insert panel is 2 * 12 + 4 * 30 + 3 * 8 = 168 tall, so the gauge starts at 212 + 168 + 12 =
// 392. It fills down to 8 points above the buttons: 490 - 8 - 392 = 90.
constexpr int kGaugeY = kInsertPanelY + kInsertPanelHeight + 12;
constexpr int kGaugeHeight = kButtonY - 8 - kGaugeY;

// ---- Text keys ----
constexpr int kTextYes = 2;
// Keys into the page's texts for uiText. Some runs are reached by arithmetic, so their order
// matters.
constexpr int kTextMacroList = 180;
constexpr int kTextMacroRecord = 181;
constexpr int kTextNew = 182;
constexpr int kTextDelete = 183;
constexpr int kTextRecordingDelay = 184;
constexpr int kTextNoDelay = 185;
constexpr int kTextDefaultDelay = 186;
constexpr int kTextInsertEvent = 188;
constexpr int kTextKeyboard = 189;
constexpr int kTextMouse = 190;
constexpr int kTextDelay = 191;
constexpr int kTextInsert = 192;
constexpr int kTextSave = 193;
constexpr int kTextSaved = 778;
constexpr int kTextStopRecord = 200;
constexpr int kTextRecord = 201;
constexpr int kTextMacro = 210;
constexpr int kTextDeleteMacro = 211;
constexpr int kTextSelectMacro = 212;
constexpr int kTextMouseDownLeft = 220;  // down/up texts alternate: 220 + 2 * (button - 1) + up
constexpr int kTextInsertBefore = 230;
constexpr int kTextInsertAfter = 231;
constexpr int kTextLeftButton = 232;
// Three buttons. kTextLeftButton + 0 to 2 name them in the mouse list, and kTextMouseDownLeft to +
// 5 hold their press and release texts. Example: the release of button 2 is 220 + 2 * 1 + 1 = 223.
constexpr int kMouseButtonCount = 3;
constexpr int kTextMacroMemory = 720;
constexpr int kTextMacroMemoryFull = 721;
constexpr int kTextChangeWouldNotFit = 722;     // %1 bytes needed, %2 the limit
constexpr int kTextRecordingStoppedFull = 723;  // %1 the limit
constexpr int kTextStoredPastLimit = 724;       // %1 bytes needed, %2 the limit
constexpr int kTextDelayRefused = 725;
constexpr int kTextDelayWholeNumber = 726;
constexpr int kTextPressKeyToInsert = 727;
constexpr int kTextDefaultDelayField = 1028;
constexpr int kTextInsertValueField = 1029;
constexpr int kTextKeyDownPrefix = 771;
constexpr int kTextKeyUpPrefix = 772;
constexpr int kTextDelayPrefix = 773;
constexpr int kTextMoveUp = 930;
constexpr int kTextMoveDown = 931;
constexpr int kTextDuplicate = 932;
constexpr int kTextCopyName = 933;  // %1 the original's name
constexpr int kTextTypeText = 934;
constexpr int kTextTextToType = 935;
constexpr int kTextApplyDelay = 936;
constexpr int kTextApplyDelayTip = 937;
constexpr int kTextNotMoved = 938;
constexpr int kTextReleaseBeforePress = 939;
constexpr int kTextKeyNotChanged = 940;
constexpr int kTextCharactersSkipped = 941;
constexpr int kTextSkippedList = 942;  // %1 the characters
constexpr int kTextPressNewKey = 943;
constexpr int kTextEventListTip = 944;
constexpr int kTextRecordTip = 1060;
constexpr int kTextInsertPosition = 1061;
constexpr int kTextMouseButtonToInsert = 1062;
constexpr int kTextInsertFieldTip = 1063;
constexpr int kTextRecordingStarted = 1064;
constexpr int kTextRecordingStopped = 1065;

// Usages of the keys held for the stop chord (Ctrl is Command on macOS), which a recording
// stopped by the chord leaves out.
constexpr int kUsageEscape = 0x29;
constexpr int kChordModifierUsages[] = {0xE0, 0xE1, 0xE3, 0xE4, 0xE5, 0xE7};

// Row keys of the lists.
const QString kIcon = QStringLiteral("icon");
// Rows of both tables are QVariantMaps. kText is the column the tables show, kMacroId links a
// macro row to its stored macro, and kIcon holds its own name as value.
const QString kText = QStringLiteral("text");
const QString kMacroId = QStringLiteral("macroid");

using korvelin::EditResult;
using korvelin::MacroDelayType;
using korvelin::MacroEvent;
using korvelin::MacroEventKind;

// The @ words are not style sheet syntax; each use of this text in the page goes through
// palette::styleSheet first.
const char* const kPageStyle =
    "QWidget#macro_content { background: transparent; }"
    "QLabel { color: @text; background: transparent; }"
    "QLabel#macro_label_macrolist, QLabel#macro_label_recordlist, QLabel#macro_label_insertevent"
    "  { font-weight: bold; }"
    "QTableWidget#macrolist, QTableWidget#recordlist { background: @listBackground; color: @text;"
    "  border: 1px solid @frame; border-radius: 4px; }"
    "QFrame#macro_delay_panel, QFrame#macro_insert_panel { background: @cardBackground;"
    "  border: 1px solid @frame; border-radius: 6px; }"
    "QPushButton { background: @controlSurface; color: @text; border: none; border-radius: 4px;"
    "  padding: 0 10px; }"
    "QPushButton:hover { background: @controlSurfaceHover; }"
    "QPushButton:disabled { background: @disabledControlSurface; color: @disabledText; }"
    "QPushButton#macro_btn_save { background: @highlightOrange; color: black; font-weight: bold; }"
    "QPushButton#macro_btn_save:hover { background: @highlightOrangeHover; }"
    "QRadioButton { color: @text; background: transparent; spacing: 8px; }"
    "QRadioButton:disabled { color: @disabledText; }"
    "QRadioButton::indicator { width: 12px; height: 12px; border-radius: 8px;"
    "  border: 2px solid @disabledText; background: @fieldBackground; }"
    "QRadioButton::indicator:checked { border: 2px solid @highlightOrange; background:"
    "  qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 @highlightOrange,"
    "  stop:0.5 @highlightOrange, stop:0.62 @fieldBackground, stop:1 @fieldBackground); }"
    "QLineEdit, QComboBox { background: @fieldBackground; color: @text;"
    "  border: 1px solid @controlBorder; border-radius: 4px; padding: 2px 8px; }"
    "QLineEdit:disabled, QComboBox:disabled { color: @disabledText; border-color: @frame; }"
    "QComboBox QAbstractItemView { background: @fieldBackground; color: @text;"
    "  selection-background-color: @highlightOrange; }";

// The record button while recording: the highlight colour. Titles on the highlight colour are
// black (4.7:1; white would be 4.48:1).
const char* const kRecordingButtonStyle =
    "QPushButton { background: @highlightOrange; color: black; font-weight: bold; }"
    "QPushButton:hover { background: @highlightOrangeHover; }";

// Icons of the record button: a red dot to start, a black square to stop.
QIcon recordIcon(bool recording) {
    // Drawn at the screen's device pixel ratio so the 12-point icon stays sharp. With ratio 2 the
    // pixmap is 24 x 24 pixels, while painting still uses 12-point coordinates.
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(kRecordIconSize, kRecordIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (recording) {
        painter.setBrush(Qt::black);
        // The one-point inset keeps the antialiased edge inside the pixmap.
        painter.drawRoundedRect(QRectF(1, 1, kRecordIconSize - 2, kRecordIconSize - 2), 2, 2);
    } else {
        painter.setBrush(QColor(230, 72, 60));
        painter.drawEllipse(QRectF(1, 1, kRecordIconSize - 2, kRecordIconSize - 2));
    }
    return QIcon(pixmap);
}

// Icons of the move buttons: a triangle pointing up or down.
QIcon arrowIcon(bool up) {
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(kRecordIconSize, kRecordIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::text());
    const qreal s = kRecordIconSize;
    // With s = 12 the up triangle is (1, 10), (11, 10), (6, 2); the down one is its mirror top to
    // bottom.
    const QPolygonF triangle =
        up ? QPolygonF({QPointF(1, s - 2), QPointF(s - 1, s - 2), QPointF(s / 2, 2)})
           : QPolygonF({QPointF(1, 2), QPointF(s - 1, 2), QPointF(s / 2, s - 2)});
    painter.drawPolygon(triangle);
    return QIcon(pixmap);
}

// ShortcutOverride counts too, so a key that would trigger a shortcut is also swallowed by
// eventFilter.
bool isKeyEvent(const QEvent* event) {
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
           event->type() == QEvent::ShortcutOverride;
}

// The text becomes the event's description, which recordDisplayText shows after a prefix.
MacroEvent makeEvent(MacroEventKind kind, const QString& text, std::int64_t value) {
    return MacroEvent{kind, value, text.toStdString()};
}

// The list row of a stored macro, in the same shape that showAddedMacro builds for a new one.
QVariantMap macroRow(const korvelin::Macro& macro) {
    return QVariantMap{{kIcon, kIcon},
                       {kText, QString::fromStdString(macro.name)},
                       {kMacroId, QVariant::fromValue<qlonglong>(macro.id)}};
}

// Catalogue name of a key usage, or none when the current keyboard has no such key.
std::optional<QString> keyName(int usage) {
    const KeyCodeEntry* entry = currentKeyCode(usage);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return QString::fromStdString(entry->full_name);
}

}  // namespace

// The order matters. labelControls lays out widgets by their text widths, so it must follow
// buildControls. The event controls start disabled until a macro is loaded, and the keyboard
// insert kind starts with an empty field.
KeyboardViewMacro::KeyboardViewMacro(const PageContext& context, QWidget* view)
    : KeyboardPage(context, view) {
    buildControls();
    labelControls();
    fillInsertLists();
    showInsertKind(kInsertKeyboard, true);
    showRecordState();
    EnabledControl(false);
    updateNewMacroButton();
}

KeyboardViewMacro::~KeyboardViewMacro() = default;

QList<PageListTable*> KeyboardViewMacro::lists() const {
    return {macro_tableview.data(), record_tableview.data()};
}

// ---- Building ----

void KeyboardViewMacro::buildControls() {
    // The controls lie on one transparent layer that carries the page's style.
    auto* page = new QWidget(view());
    // Every control below is a child of this widget, and the event filter loop at the end of this
    // method walks its children.
    page->setObjectName(QStringLiteral("macro_content"));
    page->setGeometry(0, 0, kPageWidth, kPageHeight);
    page->setStyleSheet(palette::styleSheet(kPageStyle));

    auto label = [page](const char* name, int x, int y, int width) {
        auto* l = new QLabel(page);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, width, kLabelHeight);
        return l;
    };
    // Buttons are auto-default and call the given member function, with no arguments, on clicked.
    auto button = [this](const char* name, QWidget* parent, void (KeyboardViewMacro::*action)()) {
        auto* b = new QPushButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(true);  // Enter presses it as Space does
        b->setCursor(Qt::PointingHandCursor);
        keepTitleInside(b);
        connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        return b;
    };
    auto radio = [this](const char* name, QWidget* parent, void (KeyboardViewMacro::*action)()) {
        auto* r = new QRadioButton(parent);
        r->setObjectName(QString::fromLatin1(name));
        connect(r, &QRadioButton::clicked, this, [this, action] { (this->*action)(); });
        return r;
    };
    auto combo = [](const char* name, QWidget* parent) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setFocusPolicy(Qt::StrongFocus);  // Tab reaches it; the wheel passes over it
        return c;
    };

    // Macro list with New and Delete.
    macro_label_macrolist = label("macro_label_macrolist", kMacroListX, kLabelY, kMacroListWidth);
    macro_tableview = new PageListTable(listid::kMacroList, kText, page);
    macro_tableview->setGeometry(kMacroListX, kListY, kMacroListWidth, kMacroListHeight);
    setAccessibleText(macro_tableview, kTextMacroList);
    // Renames in the macro list arrive as nameEdited and are checked and stored by renameMacro.
    auto* names = MacroListDelegate::install(macro_tableview, MacroListDelegate::Kind::macros);
    connect(names, &MacroListDelegate::nameEdited, this, &KeyboardViewMacro::renameMacro);
    macro_btn_duplicate =
        button("macro_btn_duplicate", page, &KeyboardViewMacro::button_action_duplicatemacro);
    macro_btn_duplicate->setGeometry(kMacroListX, kListY + kMacroListHeight + kButtonGap,
                                     kMacroListWidth, kButtonHeight);
    // (200 - 10) / 2 = 95 points each for New and Delete, with the gap between them.
    const int half = (kMacroListWidth - kButtonGap) / 2;
    macro_btn_newmacro = button("macro_btn_newmacro", page, &KeyboardViewMacro::addMacroData);
    macro_btn_newmacro->setGeometry(kMacroListX, kButtonY, half, kButtonHeight);
    macro_btn_deletemacro = button("macro_btn_deletemacro", page, &KeyboardViewMacro::deleteMacroData);
    macro_btn_deletemacro->setGeometry(kMacroListX + half + kButtonGap, kButtonY, half, kButtonHeight);

    // Event list with Record and Delete.
    macro_label_recordlist = label("macro_label_recordlist", kEventListX, kLabelY, kEventListWidth);
    // Double click and Enter (in eventFilter) both go through editRecordItem. Dragging a row goes
    // through moveRecordItem, which stores the move.
    record_tableview = new EventListTable(listid::kRecordList, kText, page);
    record_tableview->setGeometry(kEventListX, kListY, kEventListWidth, kListHeight);
    setAccessibleText(record_tableview, kTextMacroRecord);
    eventDelegate_ = MacroListDelegate::install(record_tableview, MacroListDelegate::Kind::events);
    connect(record_tableview, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { editRecordItem(index.row()); });
    connect(record_tableview, &EventListTable::rowDragged, this, &KeyboardViewMacro::moveRecordItem);
    connect(eventDelegate_, &MacroListDelegate::delayEdited, this, &KeyboardViewMacro::changeDelay);
    connect(eventDelegate_, &MacroListDelegate::keyChosen, this, &KeyboardViewMacro::changeKey);
    // Queued, so eventEditorClosed runs on a later pass of the event loop, after the delegate's
    // close has returned.
    connect(eventDelegate_, &QAbstractItemDelegate::closeEditor, this,
            &KeyboardViewMacro::eventEditorClosed, Qt::QueuedConnection);
    const int moveX = kEventListX + kEventListWidth + kMoveButtonGap;
    record_btn_moveup = button("record_btn_moveup", page, &KeyboardViewMacro::button_action_moveup);
    record_btn_moveup->setGeometry(moveX, kListY, kMoveButtonSize, kMoveButtonSize);
    record_btn_movedown =
        button("record_btn_movedown", page, &KeyboardViewMacro::button_action_movedown);
    record_btn_movedown->setGeometry(moveX, kListY + kMoveButtonSize + kMoveButtonGap, kMoveButtonSize,
                                     kMoveButtonSize);
    record_btn_moveup->setIcon(arrowIcon(true));
    record_btn_movedown->setIcon(arrowIcon(false));
    // (370 - 10) / 2 = 180: Record and Delete share the event area's width, move column included.
    const int eventHalf = (kEventAreaWidth - kButtonGap) / 2;
    record_button = button("record_button", page, &KeyboardViewMacro::button_action_recordmacro);
    record_button->setGeometry(kEventListX, kButtonY, eventHalf, kButtonHeight);
    record_btn_delete = button("record_btn_delete", page, &KeyboardViewMacro::button_action_delrecord);
    record_btn_delete->setGeometry(kEventListX + eventHalf + kButtonGap, kButtonY, eventHalf,
                                   kButtonHeight);

    // Delay mode.
    delayPanel_ = new QFrame(page);
    delayPanel_->setObjectName(QStringLiteral("macro_delay_panel"));
    delayPanel_->setGeometry(kPanelX, kDelayPanelY, kPanelWidth, kDelayPanelHeight);
    recorddelay_radiobutton =
        radio("recorddelay_radiobutton", delayPanel_, &KeyboardViewMacro::radio_action_autodelaytime);
    nodelay_radiobutton =
        radio("nodelay_radiobutton", delayPanel_, &KeyboardViewMacro::radio_action_nodelaytime);
    defaultdelay_radiobutton = radio("defaultdelay_radiobutton", delayPanel_,
                                     &KeyboardViewMacro::radio_action_defaultdelaytime);
    // Rows at y = 12, 50 and 88 inside the panel.
    int y = kPanelPadding;
    for (QRadioButton* r :
         {recorddelay_radiobutton.data(), nodelay_radiobutton.data(), defaultdelay_radiobutton.data()}) {
        r->setGeometry(kPanelPadding, y, kDelayRadioWidth, kRowHeight);
        y += kRowHeight + kRowGap;
    }
    // A QButtonGroup is exclusive by default, so checking one mode unchecks the others.
    delayModeGroup_ = new QButtonGroup(this);
    delayModeGroup_->addButton(recorddelay_radiobutton);
    delayModeGroup_->addButton(nodelay_radiobutton);
    delayModeGroup_->addButton(defaultdelay_radiobutton);
    delaytime_edit = new TagTextField(kTagDelayTime, delayPanel_, &context().center);
    delaytime_edit->setObjectName(QStringLiteral("delaytime_edit"));
    setAccessibleText(delaytime_edit, kTextDefaultDelayField);
    // Placed on the default-delay row; labelControls moves it right of the title once the title's
    // text is known.
    delaytime_edit->setGeometry(kPanelPadding + kDelayRadioWidth, defaultdelay_radiobutton->y(),
                                kDelayFieldWidth, kRowHeight);
    delayUnitLabel_ = new QLabel(QStringLiteral("ms"), delayPanel_);
    delayUnitLabel_->setObjectName(QStringLiteral("delaytime_unit"));
    delayUnitLabel_->setGeometry(delaytime_edit->geometry().right() + kUnitGap, delaytime_edit->y(),
                                 kUnitWidth, kRowHeight);
    // Its geometry is set in labelControls, once the unit label's place is known.
    delay_btn_apply =
        button("delay_btn_apply", delayPanel_, &KeyboardViewMacro::button_action_applydelay);

    // Insert position, kind and value.
    macro_label_insertevent = label("macro_label_insertevent", kPanelX, kInsertLabelY, kPanelWidth);
    insertPanel_ = new QFrame(page);
    insertPanel_->setObjectName(QStringLiteral("macro_insert_panel"));
    insertPanel_->setGeometry(kPanelX, kInsertPanelY, kPanelWidth, kInsertPanelHeight);
    const int innerWidth = kPanelWidth - 2 * kPanelPadding;
    insertevent_combox = combo("insertevent_combox", insertPanel_);
    setAccessibleText(insertevent_combox, kTextInsertPosition);
    insertevent_combox->setGeometry(kPanelPadding, kPanelPadding, innerWidth, kRowHeight);
    keyboardevent_radiobutton =
        radio("keyboardevent_radiobutton", insertPanel_, &KeyboardViewMacro::radio_action_keyboardevent);
    mouseevent_radiobutton =
        radio("mouseevent_radiobutton", insertPanel_, &KeyboardViewMacro::radio_action_mouseevent);
    delayevent_radiobutton =
        radio("delayevent_radiobutton", insertPanel_, &KeyboardViewMacro::radio_action_delaytime);
    // Second row of the panel at 12 + 30 + 8 = 50; the three kinds share its width equally.
    const int kindY = kPanelPadding + kRowHeight + kRowGap;
    const int kindWidth = innerWidth / 3;
    int x = kPanelPadding;
    for (QRadioButton* r : {keyboardevent_radiobutton.data(), mouseevent_radiobutton.data(),
                            delayevent_radiobutton.data()}) {
        r->setGeometry(x, kindY, kindWidth, kRowHeight);
        x += kindWidth;
    }
    insertKindGroup_ = new QButtonGroup(this);
    insertKindGroup_->addButton(keyboardevent_radiobutton);
    insertKindGroup_->addButton(mouseevent_radiobutton);
    insertKindGroup_->addButton(delayevent_radiobutton);
    // The mouse list and the insert field share this rectangle, and showInsertKind shows one of
    // them.
    const int valueY = kindY + kRowHeight + kRowGap;
    const int valueWidth = innerWidth - kInsertButtonWidth - kButtonGap;
    mousevent_combox = combo("mousevent_combox", insertPanel_);
    setAccessibleText(mousevent_combox, kTextMouseButtonToInsert);
    mousevent_combox->setGeometry(kPanelPadding, valueY, valueWidth, kRowHeight);
    // Holds a delay in milliseconds or, read-only, the name of the key to insert.
    // controlTextDidChange checks its text only in the delay kind.
    insertevent_edit = new TagTextField(kTagInsertEvent, insertPanel_, &context().center);
    insertevent_edit->setObjectName(QStringLiteral("insertevent_edit"));
    setAccessibleText(insertevent_edit, kTextInsertValueField, kTextInsertFieldTip);
    insertevent_edit->setGeometry(kPanelPadding, valueY, valueWidth, kRowHeight);
    insertevent_button = button("insertevent_button", insertPanel_, &KeyboardViewMacro::insertNewEvent);
    insertevent_button->setGeometry(kPanelPadding + valueWidth + kButtonGap, valueY, kInsertButtonWidth,
                                    kRowHeight);
    // Fourth row at 88 + 30 + 8 = 126.
    const int typeY = valueY + kRowHeight + kRowGap;
    typetext_edit = new QLineEdit(insertPanel_);
    typetext_edit->setObjectName(QStringLiteral("typetext_edit"));
    for (QLineEdit* field : {static_cast<QLineEdit*>(insertevent_edit.data()), typetext_edit.data()}) {
        keepPlaceholderColour(field, palette::placeholderText());
    }
    typetext_edit->setGeometry(kPanelPadding, typeY, valueWidth, kRowHeight);
    // Return in the text field types the text, as the button does.
    connect(typetext_edit, &QLineEdit::returnPressed, this, &KeyboardViewMacro::button_action_typetext);
    setAccessibleText(typetext_edit, kTextTextToType);
    typetext_button =
        button("typetext_button", insertPanel_, &KeyboardViewMacro::button_action_typetext);
    typetext_button->setGeometry(kPanelPadding + valueWidth + kButtonGap, typeY, kInsertButtonWidth,
                                 kRowHeight);

    macro_memory_gauge = new MacroMemoryGauge(page);
    macro_memory_gauge->setGeometry(kPanelX, kGaugeY, kPanelWidth, kGaugeHeight);

    macro_btn_save = button("macro_btn_save", page, &KeyboardViewMacro::button_action_saverecord);
    macro_btn_save->setGeometry(kPanelX + kPanelWidth - kSaveWidth, kButtonY, kSaveWidth, kButtonHeight);

    // Keys for the recording reach none of these (see eventFilter).
    for (QWidget* child : page->findChildren<QWidget*>()) {
        // Widgets created later under the page, such as item editors, are not covered by this
        // loop.
        child->installEventFilter(this);
    }
}

// Runs again on each language change through applyLanguage, so the layout that depends on text
// widths is worked out anew each time.
void KeyboardViewMacro::labelControls() {
    macro_label_macrolist->setText(uiText(kTextMacroList));
    macro_label_recordlist->setText(uiText(kTextMacroRecord));
    macro_btn_newmacro->setText(uiText(kTextNew));
    macro_btn_deletemacro->setText(uiText(kTextDelete));
    macro_label_insertevent->setText(uiText(kTextInsertEvent));
    macro_btn_save->setText(uiText(kTextSave));
    keyboardevent_radiobutton->setText(uiText(kTextKeyboard));
    delayevent_radiobutton->setText(uiText(kTextDelay));
    mouseevent_radiobutton->setText(uiText(kTextMouse));
    insertevent_button->setText(uiText(kTextInsert));
    recorddelay_radiobutton->setText(uiText(kTextRecordingDelay));
    nodelay_radiobutton->setText(uiText(kTextNoDelay));
    defaultdelay_radiobutton->setText(uiText(kTextDefaultDelay));
    record_btn_delete->setText(uiText(kTextDelete));
    macro_memory_gauge->setTitle(uiText(kTextMacroMemory));
    macro_btn_duplicate->setText(uiText(kTextDuplicate));
    record_btn_moveup->setToolTip(uiText(kTextMoveUp));
    record_btn_moveup->setAccessibleName(uiText(kTextMoveUp));
    record_btn_movedown->setToolTip(uiText(kTextMoveDown));
    record_btn_movedown->setAccessibleName(uiText(kTextMoveDown));
    record_tableview->setToolTip(uiText(kTextEventListTip));
    record_button->setToolTip(uiText(kTextRecordTip));
    record_button->setAccessibleDescription(uiText(kTextRecordTip));
    delay_btn_apply->setText(uiText(kTextApplyDelay));
    delay_btn_apply->setToolTip(uiText(kTextApplyDelayTip));
    typetext_edit->setPlaceholderText(uiText(kTextTextToType));
    typetext_button->setText(uiText(kTextTypeText));
    eventDelegate_->setKeyPrompt(uiText(kTextPressNewKey));
    insertevent_edit->setPlaceholderText(
        insertEventType == kInsertKeyboard ? uiText(kTextPressKeyToInsert) : QString());
    showRecordState();
    // The two delay titles alone on their rows take the width they need, up to the panel's.
    for (QRadioButton* r : {recorddelay_radiobutton.data(), nodelay_radiobutton.data()}) {
        // Example: a title that needs 140 points keeps 170, and one that needs 500 is cut to the
        // panel's inner width.
        r->resize(std::clamp(r->sizeHint().width(), kDelayRadioWidth, kPanelWidth - 2 * kPanelPadding),
                  r->height());
    }
    // The default delay field follows its button's title.
    const int fieldX = kPanelPadding +
                       std::max(defaultdelay_radiobutton->sizeHint().width(), kDelayTitleMinWidth) +
                       kButtonGap;
    // The field starts kButtonGap right of the default-delay title, and never closer to the panel
    // edge than 12 + 90.
    delaytime_edit->move(fieldX, delaytime_edit->y());
    delayUnitLabel_->move(delaytime_edit->geometry().right() + kUnitGap, delayUnitLabel_->y());
    // The apply button takes the rest of the row.
    const int applyX = delayUnitLabel_->geometry().right() + kUnitGap;
    delay_btn_apply->setGeometry(applyX, delaytime_edit->y(), kPanelWidth - kPanelPadding - applyX,
                                 kRowHeight);
}

void KeyboardViewMacro::fillInsertLists() {
    // Index 0 is before and 1 is after; insertNewEvent and insertPosition compare the index with
    // kInsertAfter.
    insertevent_combox->clear();
    insertevent_combox->addItems({uiText(kTextInsertBefore), uiText(kTextInsertAfter)});
    insertevent_combox->setCurrentIndex(0);
    mousevent_combox->clear();
    // Combo index b is mouse button b + 1, as insertNewEvent reads it.
    for (int b = 0; b < kMouseButtonCount; ++b) {
        mousevent_combox->addItem(uiText(kTextLeftButton + b));
    }
    mousevent_combox->setCurrentIndex(0);
}

// Every shown text comes from uiText, so all texts are set again, including the mouse button names
// and the prefixes of the event rows.
void KeyboardViewMacro::applyLanguage() {
    labelControls();
    fillInsertLists();
    updateMemoryGauge();
    reloadRecordTable();  // the events' tags
}

// ---- Page hooks ----

void KeyboardViewMacro::leave() {
    // Leaving the page ends a recording as the Stop button would, and stores what was recorded.
    if (macroRecordType == MacroRecordState::recording) {
        macroRecordType = MacroRecordState::idle;
        stopMacroRecord();
        showRecordState();
    }
    // Back to the delay kind, so the insert field no longer waits for a key.
    resetInsertEventRadioButtons();
    // No key is chosen for insertion while the page is not shown.
    removeRecordMonitor();
}

// Three jobs, in order: swallow keys the monitor is capturing, arm or disarm the insert field, and
// give the event list Enter and Delete.
bool KeyboardViewMacro::eventFilter(QObject* watched, QEvent* event) {
    // The local monitor has seen the keystroke already (application filters run first).
    if (eventHandler && isKeyEvent(event) &&
        (macroRecordType == MacroRecordState::recording || insertFieldTakesKeys())) {
        // Key events are swallowed while recording or while the armed insert field waits for a
        // key, since the monitor already has them.
        event->accept();
        if (isKeyCaptureExit(*event)) {
            if (recording()) {
                stopRecordingByKeys();
            } else {
                // The key chosen before the chord's keys; the insert button is next.
                insertKeyUsage = insertKeyBeforeChord_.first;
                insertevent_edit->setText(insertKeyBeforeChord_.second);
                insertevent_button->setFocus(Qt::TabFocusReason);
            }
        }
        return true;
    }
    if (watched == insertevent_edit) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            // Reached by Tab the field lets Tab through, so a walk through the page never
            // sticks in it; a click takes keys at once.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Example: a Tab into the field leaves it unarmed, so the next Tab moves on; a click
            // arms it.
            insertFieldArmed_ = reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason;
            break;
        }
        case QEvent::FocusOut: insertFieldArmed_ = false; break;
        case QEvent::MouseButtonPress: insertFieldArmed_ = true; break;
        case QEvent::KeyPress:
            // In the keyboard kind an unarmed field is armed by Return, Enter or Space, and that
            // key goes no further. Other keys, Tab included, pass on as usual.
            if (insertEventType == kInsertKeyboard && !insertFieldArmed_) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                    insertFieldArmed_ = true;
                    return true;
                }
            }
            break;
        default: break;
        }
    }
    // Only while not recording. Delete removes recordSelectIndex, while Enter edits the table's
    // current row.
    if (watched == record_tableview && event->type() == QEvent::KeyPress && !recording()) {
        // Enter edits the current event as a double click does; Delete deletes it.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int row = record_tableview->currentIndex().row();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && row >= 0) {
            editRecordItem(row);
            return true;
        }
        if (key == Qt::Key_Delete && recordSelectIndex >= 0) {
            button_action_delrecord();
            return true;
        }
    }
    return KeyboardPage::eventFilter(watched, event);
}

void KeyboardViewMacro::stopRecordingByKeys() {
    // The chord's own keys are no part of the macro: its presses, and the delays before them,
    // at the end of the recording.
    const auto chordKey = [](const MacroEvent& event) {
        // Delays count too, so the delays between and before the chord's presses go with them.
        return event.kind == MacroEventKind::delay ||
               (event.kind == MacroEventKind::keyPress &&
                (event.value == kUsageEscape ||
                 std::find(std::begin(kChordModifierUsages), std::end(kChordModifierUsages),
                           event.value) != std::end(kChordModifierUsages)));
    };
    // Trims from the end only. Example: A press, delay, A release, delay, modifier press, delay,
    // Escape press ends as A press, delay, A release.
    while (!RecordListDatas.isEmpty() && chordKey(RecordListDatas.last())) {
        RecordListDatas.removeLast();
    }
    // The trim comes before the stop, so the store in stopMacroRecord saves the shortened list.
    macroRecordType = MacroRecordState::idle;
    stopMacroRecord();
    showRecordState();
    record_button->setFocus(Qt::OtherFocusReason);
    host().showFeedback(kTextRecordingStopped);
}

bool KeyboardViewMacro::insertFieldTakesKeys() const {
    // All three must hold: the keyboard kind, the focus in the field, and the field armed by a
    // click or a key in eventFilter.
    return insertEventType == kInsertKeyboard && insertevent_edit->hasFocus() && insertFieldArmed_;
}

// ---- Lists ----

std::int64_t KeyboardViewMacro::selectedMacroId() const {
    // 0 stands for no macro; callers treat an id of 0 or less as nothing to store.
    if (macroSelectIndex < 0 || macroSelectIndex >= MacroListDatas.size()) {
        return 0;
    }
    return MacroListDatas[macroSelectIndex].value(kMacroId).toLongLong();
}

// Key and delay rows show their stored description after a prefix in the current language. Mouse
// rows are rebuilt from the button number.
QString KeyboardViewMacro::recordDisplayText(const MacroEvent& event) {
    const QString text = QString::fromStdString(event.description);
    const auto prefixed = [&text](int prefix) { return uiText(prefix) + QLatin1Char(' ') + text; };
    switch (event.kind) {
    case MacroEventKind::delay: return prefixed(kTextDelayPrefix);
    case MacroEventKind::keyPress: return prefixed(kTextKeyDownPrefix);
    case MacroEventKind::keyRelease: return prefixed(kTextKeyUpPrefix);
    case MacroEventKind::mousePress:
    case MacroEventKind::mouseRelease:
        // The stored text is in the language of its insertion; the list shows the current one.
        if (event.value >= 1 && event.value <= kMouseButtonCount) {
            // Example: the release of button 3 is 220 + 2 * 2 + 1 = 225.
            return uiText(kTextMouseDownLeft + 2 * static_cast<int>(event.value - 1) +
                          (event.kind == MacroEventKind::mouseRelease ? 1 : 0));
        }
        // A button number outside 1 to 3 falls back to the stored text.
        return text;
    }
    return text;
}

void KeyboardViewMacro::reloadMacroTable() {
    macro_tableview->reloadData(MacroListDatas);
    updateNewMacroButton();
}

// The table is rebuilt from RecordListDatas, so after this call its rows line up with the list row
// for row.
void KeyboardViewMacro::reloadRecordTable() {
    QList<QVariantMap> shown;
    shown.reserve(RecordListDatas.size());
    for (const MacroEvent& recorded : RecordListDatas) {
        shown.append(QVariantMap{{kText, recordDisplayText(recorded)}});
    }
    record_tableview->reloadData(shown);
    // How a double click edits each row.
    for (int row = 0; row < RecordListDatas.size(); ++row) {
        const MacroEvent& event = RecordListDatas[row];
        using Editor = MacroListDelegate::EventEditor;
        // Delay rows get the delay editor and key rows the key editor; mouse rows cannot be
        // edited.
        const Editor editor = event.kind == MacroEventKind::delay ? Editor::delay
                              : event.kind == MacroEventKind::keyPress ||
                                      event.kind == MacroEventKind::keyRelease
                                  ? Editor::key
                                  : Editor::none;
        QTableWidgetItem* item = record_tableview->item(row, 0);
        item->setData(MacroListDelegate::kEditorRole, static_cast<int>(editor));
        // The edit text is the number itself: milliseconds for a delay, the key usage for a key.
        item->setData(MacroListDelegate::kEditTextRole, QString::number(event.value));
    }
    // The move buttons depend on the row count, which may have changed.
    updateMoveButtons();
}

void KeyboardViewMacro::updateNewMacroButton() {
    // New needs room for another macro and no recording. Duplicate also needs a selected macro.
    const bool room = MacroListDatas.size() < kMaxMacroCount &&
                      macroRecordType != MacroRecordState::recording;
    macro_btn_newmacro->setEnabled(room);
    macro_btn_duplicate->setEnabled(room && macroSelectIndex >= 0 &&
                                    macroSelectIndex < MacroListDatas.size());
}

// Rebuilds the page from the store. Events are cleared first so no row of an old macro remains,
// then the macro rows are refilled and the first macro is selected if there is one.
void KeyboardViewMacro::initMacroList() {
    EnabledControl(false);
    RecordListDatas.clear();
    reloadRecordTable();
    MacroListDatas.clear();
    for (const korvelin::Macro& macro : core().macros().list()) {
        MacroListDatas.append(macroRow(macro));
    }
    reloadMacroTable();
    if (MacroListDatas.isEmpty()) {
        macroSelectIndex = -1;
    } else {
        showMacroRow(0);
    }
    // Also starts the key monitor, since the keyboard kind waits for a key.
    radio_action_keyboardevent();
    updateMemoryGauge();
}

void KeyboardViewMacro::setMacroTableSelect(int row) { macro_tableview->selectRowIndex(row); }

void KeyboardViewMacro::setRecordTableSelect(int row) { record_tableview->selectRowIndex(row); }

QList<QString> KeyboardViewMacro::macroNames() const {
    QList<QString> names;
    for (const QVariantMap& row : MacroListDatas) {
        names.append(row.value(kText).toString());
    }
    return names;
}

void KeyboardViewMacro::showAddedMacro(const korvelin::MacroAdded& added, const QString& name) {
    // A failed add changes no row.
    if (added.result != EditResult::done) {
        host().showNotStored();
        return;
    }
    MacroListDatas.append(QVariantMap{
        {kIcon, kIcon}, {kText, name}, {kMacroId, QVariant::fromValue<qlonglong>(added.id)}});
    reloadMacroTable();
    // The new macro is the last row; selecting it loads its events.
    showMacroRow(static_cast<int>(MacroListDatas.size()) - 1);
    updateMemoryGauge();
}

void KeyboardViewMacro::showMacroRow(int row) {
    // Example: with 3 macros, row 5 and row -2 both become -1, meaning no selection.
    row = row >= 0 && row < MacroListDatas.size() ? row : -1;
    if (macro_tableview->selectedRow() == row) {
        macroSelectionDidChange(row);  // the list reports nothing for the row it has
    } else {
        setMacroTableSelect(row);  // reported: macroSelectionDidChange
    }
}

void KeyboardViewMacro::macroSelectionDidChange(int row) {
    macroSelectIndex = row;
    updateNewMacroButton();
    // No macro: an empty event list and disabled event controls.
    if (row < 0) {
        RecordListDatas.clear();
        reloadRecordTable();
        EnabledControl(false);
        return;
    }
    setMacroTableSelect(row);
    // Loading replaces the event list and the delay mode with the stored ones.
    loadMacroRecordData(row);
}

void KeyboardViewMacro::clearRecordSelection() {
    setRecordTableSelect(-1);
    recordSelectIndex = -1;
    updateMoveButtons();
}

void KeyboardViewMacro::recordSelectionDidChange(int row) {
    recordSelectIndex = row;
    setRecordTableSelect(row);
    updateMoveButtons();
}

void KeyboardViewMacro::loadMacroRecordData(int row) {
    if (row < 0 || row >= MacroListDatas.size()) {
        return;
    }
    macroSelectIndex = row;
    const std::int64_t id = MacroListDatas[row].value(kMacroId).toLongLong();
    // The events are read from the store, not kept from an earlier view.
    const std::vector<MacroEvent> events = core().macros().events(id);
    RecordListDatas = QList<MacroEvent>(events.begin(), events.end());
    clearRecordSelection();  // a row of the previous macro's events means nothing here
    reloadRecordTable();
    // If the store no longer finds the macro, the delay radios stay as they were but the controls
    // are still enabled.
    if (const std::optional<korvelin::Macro> macro = core().macros().macro(id)) {
        switch (macro->playMode.delayType) {
        case MacroDelayType::recorded: selectDelayMode(recorddelay_radiobutton); break;
        case MacroDelayType::none: selectDelayMode(nodelay_radiobutton); break;
        case MacroDelayType::fixed:
            selectDelayMode(defaultdelay_radiobutton);
            // keptDelayTime_ is what controlTextDidChange restores after refused input. The
            // recorded and no-delay modes leave the field's text as it was.
            keptDelayTime_ = QString::number(macro->playMode.fixedDelayMs);
            delaytime_edit->setText(keptDelayTime_);
            break;
        }
    }
    EnabledControl(true);
}

void KeyboardViewMacro::addMacroData() {
    if (!context().storeOpen() || MacroListDatas.size() >= kMaxMacroCount ||
        macroRecordType == MacroRecordState::recording) {
        return;
    }
    // Checked before any name is made, so a full memory adds nothing.
    if (const protocol::MacroMemoryUse use = core().macros().memoryUseWithNewMacro(); !use.fits()) {
        showMemoryFullAlert(kTextChangeWouldNotFit, use);
        return;
    }
    const QList<QString> names = macroNames();
    // The next default name that is not already among the rows.
    const QString name = nextDefaultName(uiText(kTextMacro), names);
    const korvelin::MacroAdded added = core().macros().add(name.toStdString());
    showAddedMacro(added, name);
}

void KeyboardViewMacro::deleteMacroData() {
    // With nothing selected the alert is shown even if the store is closed or a recording runs.
    if (macroSelectIndex < 0 || macroSelectIndex >= MacroListDatas.size()) {
        auto* alert = new AlertSheet(AlertSheet::Style::warning, AlertSheet::Buttons::ok,
                                     uiText(kTextDeleteMacro), uiText(kTextSelectMacro),
                                     context().alertParent);
        alert->acceptButton()->setText(uiText(kTextYes));
        alert->open();
        return;
    }
    if (!context().storeOpen() || macroRecordType == MacroRecordState::recording) {
        return;
    }
    // Kept before the removal, since showMacroRow changes macroSelectIndex.
    const int row = macroSelectIndex;
    // The macro book also clears the keys that played the macro and sends the macro table.
    if (core().macros().remove(MacroListDatas[row].value(kMacroId).toLongLong()) != EditResult::done) {
        host().showNotStored();
        return;
    }
    // The row leaves the list only after the store has removed the macro.
    MacroListDatas.removeAt(row);
    reloadMacroTable();
    showMacroRow(-1);  // the event list empties, the controls are disabled
    updateMemoryGauge();
    // The macros after the deleted one moved up a place, and keys that played it are free:
    // through the profile's reselection the key page shows the freed keys and the keyboard gets
    // the key table that points into the new macro table.
    host().selectProfile(core().currentProfile());
}

void KeyboardViewMacro::renameMacro(int row, const QString& text) {
    // Names longer than kMaxNameLength are cut, not refused.
    const QString name = text.left(MacroListDelegate::kMaxNameLength);
    // A refused or failed rename reloads the table, so the edited cell shows the old name again.
    if (row < 0 || row >= MacroListDatas.size() || name.trimmed().isEmpty() || !context().storeOpen()) {
        reloadMacroTable();
        return;
    }
    if (core().macros().rename(MacroListDatas[row].value(kMacroId).toLongLong(), name.toStdString()) !=
        EditResult::done) {
        host().showNotStored();
        reloadMacroTable();
        return;
    }
    // The row changes only after the store has accepted the name.
    MacroListDatas[row][kText] = name;
    reloadMacroTable();
    // Keys that play the macro are shown by its name (the store renamed them too).
    host().showKeyMacroMarks();
}

// ---- Recording ----

void KeyboardViewMacro::button_action_recordmacro() {
    // No selected macro, nothing to record into.
    if (macroSelectIndex < 0) {
        return;
    }
    if (macroRecordType == MacroRecordState::idle) {
        // Checked before the recording starts, since the fixed delay goes between recorded keys.
        if (defaultdelay_radiobutton->isChecked() && !wholeFieldNumber(delaytime_edit->text())) {
            showDelayRefusedAlert();  // the delay every recorded key would take
            return;
        }
        macroRecordType = MacroRecordState::recording;
        startMacroRecord();
        // Starting clears the shown events; the stop stores the new recording in their place.
        RecordListDatas.clear();
        clearRecordSelection();
        reloadRecordTable();
    } else {
        // Stopping stores the events through stopMacroRecord.
        macroRecordType = MacroRecordState::idle;
        stopMacroRecord();
    }
    // The button's text, icon and style, and the controls locked during a recording, follow
    // macroRecordType.
    showRecordState();
}

void KeyboardViewMacro::startMacroRecord() {
    // Locking first ends any field edit, so its rule applies before keys go to the recording.
    lockKeysForRecording(true);
    // The delay kind keeps the insert field from taking keys during the recording.
    showInsertKind(kInsertDelay, false);
    startMacroRecordMoniter();
    // The focus rests on the Stop button, which takes no key: every key goes to the recording,
    // and a screen reader's press action on the button stops it.
    record_button->setFocus(Qt::OtherFocusReason);
    host().showFeedback(kTextRecordingStarted);
}

void KeyboardViewMacro::stopMacroRecord() {
    // The monitor goes first, so no key arrives while the events are stored.
    removeRecordMonitor();
    // A usage left over from the recording must not be read later as a new key.
    GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
    lockKeysForRecording(false);
    // Only a successful store refreshes the gauge.
    const bool stored = SaveMacroRecordDataToDB();
    resetInsertEventRadioButtons();
    if (stored) {
        updateMemoryGauge();
    }
}

void KeyboardViewMacro::startMacroRecordMoniter() {
    // Reset before the check, so even with a monitor already running the next key must be a fresh
    // one.
    GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
    // At most one monitor: a second call keeps the running one.
    if (eventHandler) {
        return;
    }
    eventHandler = context().inputMonitor.addLocalMonitorForKeyEvents(
        [this](QKeyEvent* event) { fillMacroRecord(event); });
}

// Resetting the handle ends the monitor.
void KeyboardViewMacro::removeRecordMonitor() { eventHandler.reset(); }

void KeyboardViewMacro::showRecordState() {
    const bool recording = macroRecordType == MacroRecordState::recording;
    record_button->setText(uiText(recording ? kTextStopRecord : kTextRecord));
    record_button->setIcon(recordIcon(recording));
    record_button->setStyleSheet(recording ? palette::styleSheet(kRecordingButtonStyle) : QString());
    // The recording belongs to the selected macro until it stops.
    macro_tableview->setEnabled(!recording);
    macro_btn_deletemacro->setEnabled(!recording);
    // The events change only through the recording until it stops.
    record_tableview->setDragAllowed(!recording);
    // The text and apply controls also need the event controls enabled, as EnabledControl set
    // them.
    typetext_edit->setEnabled(controlsEnabled_ && !recording);
    typetext_button->setEnabled(controlsEnabled_ && !recording);
    delay_btn_apply->setEnabled(controlsEnabled_ && !recording && defaultdelay_radiobutton->isChecked());
    updateNewMacroButton();
    updateMoveButtons();
}

void KeyboardViewMacro::lockKeysForRecording(bool locked) {
    if (locked) {
        // Ending an edit applies its field rule before the keys go to the recording.
        QWidget* focus = QApplication::focusWidget();
        // Only a focus inside this page is cleared.
        if (focus != nullptr && view()->isAncestorOf(focus)) {
            focus->clearFocus();
        }
    }
    // While locked, every line edit under the page refuses focus, so no keystroke types into a
    // field.
    for (QLineEdit* field : view()->findChildren<QLineEdit*>()) {
        field->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    }
    // While locked, the macro list cannot be renamed by double click or edit key.
    macro_tableview->setEditTriggers(locked ? QAbstractItemView::NoEditTriggers
                                            : QAbstractItemView::DoubleClicked |
                                                  QAbstractItemView::EditKeyPressed);
}

void KeyboardViewMacro::fillMacroRecord(QKeyEvent*) {
    // A usage of 0 means no key has been captured since the last reset.
    if (GLOBAL_LAST_PRESS_KEY_SCANCODE == 0 || macroSelectIndex < 0) {
        return;
    }
    std::cout << "fillMacroRecord " << std::endl;
    const int usage = GLOBAL_LAST_PRESS_KEY_SCANCODE;
    // No name means the current keyboard lacks the key; the branches below treat that as no key.
    const std::optional<QString> name = keyName(usage);
    // An open key editor in the event list comes before the insert field and the recording.
    if (QLineEdit* editor = focusedKeyEditor()) {
        // The new key of an event: its press chooses it, and the field closes once the
        // keystroke has been delivered (to the field, which keeps it from every other control).
        if (name && lastKeyOperate == "down" &&
            !editor->property(MacroListDelegate::kKeyUsageProperty).isValid()) {
            // The property marks the editor as having its key, so later presses before it closes
            // change nothing.
            editor->setProperty(MacroListDelegate::kKeyUsageProperty, usage);
            editor->setText(*name);
            QMetaObject::invokeMethod(
                editor, [editor] { editor->clearFocus(); }, Qt::QueuedConnection);
        }
        return;
    }
    if (insertFieldTakesKeys()) {
        // The keys held in pressedFlags and pressedNormalKey together must be at most one. So only
        // the first key of a chord saves the field's state, and the chord's later keys leave it.
        if (lastKeyOperate == "down" && pressedFlags.size() + pressedNormalKey.size() <= 1) {
            // The first key of what may be the exit chord: what it would undo.
            insertKeyBeforeChord_ = {insertKeyUsage, insertevent_edit->text()};
        }
        // The key to insert, chosen by its press (the release of the key that made the field
        // take keys chooses nothing); a key this keyboard lacks chooses nothing.
        if (lastKeyOperate == "down") {
            // A key the keyboard lacks clears both the usage and the shown name.
            insertKeyUsage = name ? usage : 0;
            insertevent_edit->setText(name.value_or(QString()));
        }
        return;
    }
    // Only a running recording goes on, and only with a key the keyboard has.
    if (macroRecordType != MacroRecordState::recording || !name) {
        return;
    }
    // Changes go into a copy, so a recording that would overflow memory leaves RecordListDatas as
    // it was.
    QList<MacroEvent> recorded = RecordListDatas;
    // No delay goes before the first event.
    if (!recorded.isEmpty()) {
        std::optional<std::int64_t> delay;
        if (recorddelay_radiobutton->isChecked()) {
            // A recorded delay is the time since the last kept event, held between 0 and
            // kMaxRecordedDelayMs. Example: a difference of -5 gives 0.
            delay = std::clamp<std::int64_t>(lastMovedTime - lastRecordTime, 0, kMaxRecordedDelayMs);
        } else if (defaultdelay_radiobutton->isChecked()) {
            // Text the field would refuse becomes kFieldFallbackText; if that is no whole number
            // either, no delay is added.
            delay = wholeFieldNumber(checkedFieldText(delaytime_edit->text()));
        }
        // In the no-delay mode, or without a valid fixed delay, the key follows with no delay
        // event.
        if (delay) {
            recorded.append(makeEvent(MacroEventKind::delay, QString::number(*delay), *delay));
        }
    }
    // The key event keeps the usage as its value and the key's name as its description.
    recorded.append(makeEvent(
        lastKeyOperate == "down" ? MacroEventKind::keyPress : MacroEventKind::keyRelease, *name, usage));
    // Checked with the whole list as it would be stored.
    if (const protocol::MacroMemoryUse use = memoryUseWith(recorded); !use.fits()) {
        // The events recorded so far are stored as the stop stores them. This runs inside the
        // monitor's handler: the monitor goes once the keystroke has been delivered.
        macroRecordType = MacroRecordState::idle;
        if (eventHandler) {
            eventHandler.release()->deleteLater();
        }
        // stopMacroRecord stores RecordListDatas, which still lacks the event that did not fit;
        // removeRecordMonitor there finds the handle already empty.
        stopMacroRecord();
        showRecordState();
        showMemoryFullAlert(kTextRecordingStoppedFull, use);
        return;
    }
    RecordListDatas = recorded;
    // lastRecordTime moves only when an event is kept, so the next delay counts from that event.
    lastRecordTime = lastMovedTime;
    reloadRecordTable();
    // Keeps the newest event in view.
    record_tableview->scrollToBottom();
}

// ---- Insert kind and delay mode ----

void KeyboardViewMacro::showInsertKind(int kind, bool emptyField) {
    // insertEventType is read by eventFilter, fillMacroRecord, insertNewEvent and
    // controlTextDidChange.
    insertEventType = kind;
    QRadioButton* radio = kind == kInsertKeyboard ? keyboardevent_radiobutton.data()
                          : kind == kInsertMouse  ? mouseevent_radiobutton.data()
                                                  : delayevent_radiobutton.data();
    radio->setChecked(true);
    mousevent_combox->setVisible(kind == kInsertMouse);
    insertevent_edit->setVisible(kind != kInsertMouse);
    // Enabled only with the event controls, and never in the mouse kind.
    insertevent_edit->setEnabled(controlsEnabled_ && kind != kInsertMouse);
    // A key to insert is chosen by pressing it while the field has the focus, never typed.
    insertevent_edit->setReadOnly(kind == kInsertKeyboard);
    insertevent_edit->setPlaceholderText(kind == kInsertKeyboard ? uiText(kTextPressKeyToInsert)
                                                                 : QString());
    // The field is emptied when asked, or when leaving the keyboard kind with a key chosen, so a
    // key name never stays behind as delay text. Example: keyboard kind with a key chosen, then
    // the delay kind with emptyField false clears the field.
    if (emptyField || (kind != kInsertKeyboard && insertKeyUsage != 0)) {
        insertevent_edit->clear();
        keptInsertDelay_.clear();
    }
    // The chosen key survives only a keyboard-kind call with emptyField false.
    if (kind != kInsertKeyboard || emptyField) {
        insertKeyUsage = 0;
    }
}

void KeyboardViewMacro::radio_action_keyboardevent() {
    showInsertKind(kInsertKeyboard, true);
    // Resetting the usage makes the next key pressed the one chosen.
    GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
    startMacroRecordMoniter();
}

void KeyboardViewMacro::radio_action_mouseevent() {
    showInsertKind(kInsertMouse, false);
    if (macroRecordType != MacroRecordState::recording) {
        removeRecordMonitor();  // a running recording keeps its capture
    }
    // A usage captured before is not reused later.
    GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
}

void KeyboardViewMacro::radio_action_delaytime() {
    showInsertKind(kInsertDelay, true);
    if (macroRecordType != MacroRecordState::recording) {
        removeRecordMonitor();
    }
    GLOBAL_LAST_PRESS_KEY_SCANCODE = 0;
}

void KeyboardViewMacro::resetInsertEventRadioButtons() { showInsertKind(kInsertDelay, false); }

// Only the radios and the delay field change here; the mode is stored by Save.
void KeyboardViewMacro::selectDelayMode(QRadioButton* button) {
    button->setChecked(true);
    delaytime_edit->setEnabled(controlsEnabled_ && button == defaultdelay_radiobutton);
    delay_btn_apply->setEnabled(controlsEnabled_ && button == defaultdelay_radiobutton && !recording());
}

void KeyboardViewMacro::radio_action_autodelaytime() { selectDelayMode(recorddelay_radiobutton); }
void KeyboardViewMacro::radio_action_nodelaytime() { selectDelayMode(nodelay_radiobutton); }
void KeyboardViewMacro::radio_action_defaultdelaytime() { selectDelayMode(defaultdelay_radiobutton); }

// ---- Editing ----

void KeyboardViewMacro::insertNewEvent() {
    // Needs a selected macro.
    if (macroSelectIndex < 0) {
        return;
    }
    QList<MacroEvent> events;
    switch (insertEventType) {
    case kInsertKeyboard: {
        const int usage = insertKeyUsage;
        // A usage of 0 (no key chosen) or a key the keyboard lacks inserts nothing, with no alert.
        const std::optional<QString> name = usage != 0 ? keyName(usage) : std::nullopt;
        if (!name) {
            return;
        }
        // A key always goes in as its press followed by its release.
        events = {makeEvent(MacroEventKind::keyPress, *name, usage),
                  makeEvent(MacroEventKind::keyRelease, *name, usage)};
        break;
    }
    case kInsertMouse: {
        // The combo index is clamped to 0 to 2, then made a button number. Example: index 1 is
        // button 2, with texts 222 and 223.
        const int button = std::clamp(mousevent_combox->currentIndex(), 0, kMouseButtonCount - 1) + 1;
        const int downText = kTextMouseDownLeft + 2 * (button - 1);
        events = {makeEvent(MacroEventKind::mousePress, uiText(downText), button),
                  makeEvent(MacroEventKind::mouseRelease, uiText(downText + 1), button)};
        break;
    }
    case kInsertDelay: {
        const std::optional<std::int64_t> delay = wholeFieldNumber(insertevent_edit->text());
        if (!delay) {
            showDelayRefusedAlert();  // nothing inserted
            return;
        }
        // The field shows the number as it was read; for example " 0250" becomes "250".
        keptInsertDelay_ = QString::number(*delay);
        insertevent_edit->setText(keptInsertDelay_);
        events = {makeEvent(MacroEventKind::delay, QString::number(*delay), *delay)};
        break;
    }
    default: return;
    }
    const int count = static_cast<int>(RecordListDatas.size());
    const int s = recordSelectIndex;
    // Example with 5 events and row 2 selected: before gives 2, after gives 3. Without a selection
    // the events go to the end, 5.
    int at = count;
    if (s >= 0 && count > 0) {
        at = std::min(insertevent_combox->currentIndex() == kInsertAfter ? s + 1 : s, count);
    }
    QList<MacroEvent> inserted = RecordListDatas;
    for (const MacroEvent& added : events) {
        // at++ keeps a press and its release next to each other, in order.
        inserted.insert(at++, added);
    }
    // The memory check uses the list as it would be stored; if it would not fit, nothing changes.
    if (const protocol::MacroMemoryUse use = memoryUseWith(inserted); !use.fits()) {
        showMemoryFullAlert(kTextChangeWouldNotFit, use);
        return;
    }
    RecordListDatas = inserted;
    reloadRecordTable();
    // A failed store reloads the stored events inside SaveMacroRecordDataToDB.
    if (SaveMacroRecordDataToDB()) {
        updateMemoryGauge();
    }
}

void KeyboardViewMacro::button_action_delrecord() {
    // Nothing selected: nothing is deleted and nothing is stored.
    if (!deleteRecordItem()) {
        return;
    }
    if (SaveMacroRecordDataToDB()) {
        updateMemoryGauge();
    }
}

bool KeyboardViewMacro::deleteRecordItem() {
    const int s = recordSelectIndex;
    if (s < 0 || s >= RecordListDatas.size()) {
        return false;
    }
    // A press and its release are deleted together; a delay is deleted alone.
    const MacroEventKind type = RecordListDatas[s].kind;
    const std::int64_t value = RecordListDatas[s].value;
    // The same key (or button) pressed or released.
    auto is = [this, value](int i, MacroEventKind kind) {
        return RecordListDatas[i].kind == kind && RecordListDatas[i].value == value;
    };
    int partner = -1;
    if (type == MacroEventKind::keyPress || type == MacroEventKind::mousePress) {
        const MacroEventKind release = type == MacroEventKind::keyPress ? MacroEventKind::keyRelease
                                                                        : MacroEventKind::mouseRelease;
        // A press looks forward for the first release with the same value, and gives up at the
        // next press with that value. Example: A press, B press, A release, B release with row 0
        // selected removes rows 2 and 0, leaving B press, B release.
        for (int i = s + 1; i < RecordListDatas.size() && !is(i, type); ++i) {
            if (is(i, release)) {
                partner = i;
                break;
            }
        }
    } else if (type == MacroEventKind::keyRelease || type == MacroEventKind::mouseRelease) {
        const MacroEventKind press = type == MacroEventKind::keyRelease ? MacroEventKind::keyPress
                                                                        : MacroEventKind::mousePress;
        // A release looks back for the nearest press with the same value.
        for (int i = s - 1; i >= 0; --i) {
            if (is(i, press)) {
                partner = i;
                break;
            }
        }
    }
    // The later of the two first, so the earlier keeps its place.
    RecordListDatas.removeAt(std::max(s, partner));
    // A press or release with no partner is deleted alone.
    if (partner >= 0) {
        RecordListDatas.removeAt(std::min(s, partner));
    }
    reloadRecordTable();
    clearRecordSelection();  // the next click chooses anew
    return true;
}

void KeyboardViewMacro::button_action_saverecord() {
    // Save ends a recording first, and that stores its events.
    if (macroRecordType == MacroRecordState::recording) {
        macroRecordType = MacroRecordState::idle;
        stopMacroRecord();
        showRecordState();
    }
    // Ends an edit of the delay field, which applies its rule.
    QWidget* focus = QApplication::focusWidget();
    if (focus == delaytime_edit) {
        focus->clearFocus();
    }
    const std::int64_t id = selectedMacroId();
    // With no macro or no store, the macros are only downloaded to the keyboard.
    if (id <= 0 || !context().storeOpen()) {
        SaveMacroToKeyboard();
        return;
    }
    korvelin::MacroPlayMode mode;  // play times 0, recorded delays
    // Only the play mode is stored here; the events were stored with each change.
    if (nodelay_radiobutton->isChecked()) {
        mode.delayType = MacroDelayType::none;
    } else if (defaultdelay_radiobutton->isChecked()) {
        // An invalid fixed delay stores nothing.
        const std::optional<std::int64_t> delay = wholeFieldNumber(delaytime_edit->text());
        if (!delay) {
            showDelayRefusedAlert();
            return;
        }
        mode.delayType = MacroDelayType::fixed;
        mode.fixedDelayMs = *delay;
    }
    if (core().macros().setPlayMode(id, mode) != EditResult::done) {
        host().showNotStored();
        loadMacroRecordData(macroSelectIndex);  // the stored delay mode again
        return;
    }
    host().showFeedback(kTextSaved);
    updateMemoryGauge();
}

bool KeyboardViewMacro::SaveMacroRecordDataToDB() {
    const std::int64_t id = selectedMacroId();
    // This path only downloads and counts as stored, so callers refresh the gauge.
    if (id <= 0 || !context().storeOpen()) {
        SaveMacroToKeyboard();
        return true;
    }
    // The macro's play mode is written back as it is stored: only the events change here.
    const std::optional<korvelin::Macro> macro = core().macros().macro(id);
    const std::vector<MacroEvent> events(RecordListDatas.begin(), RecordListDatas.end());
    // A macro the store no longer has counts as notStored.
    const EditResult result = macro ? core().macros().saveEvents(id, macro->playMode, events)
                                    : EditResult::notStored;
    if (result == EditResult::done) {
        return true;
    }
    // Memory is named only when the store refused the events and they do exceed the limit; any
    // other failure gets the general message.
    if (const protocol::MacroMemoryUse use = memoryUseWith(RecordListDatas);
        result == EditResult::invalid && !use.fits()) {
        showMemoryFullAlert(kTextChangeWouldNotFit, use);
    } else {
        host().showNotStored();
    }
    // The list goes back to the stored events, dropping the change that failed.
    loadMacroRecordData(macroSelectIndex);
    return false;
}

void KeyboardViewMacro::SaveMacroToKeyboard() {
    // Sends the stored macros to the keyboard, then shows the memory they use.
    core().macros().download();
    updateMemoryGauge();
}

protocol::MacroMemoryUse KeyboardViewMacro::memoryUseWith(
    const QList<MacroEvent>& selectedEvents) const {
    // The memory use if the selected macro held exactly these events.
    return core().macros().memoryUseWith(
        selectedMacroId(), std::vector<MacroEvent>(selectedEvents.begin(), selectedEvents.end()));
}

void KeyboardViewMacro::updateMemoryGauge() {
    const protocol::MacroMemoryUse use = core().macros().memoryUse();
    // A note appears only past the limit, giving the used bytes and then the limit.
    const QString note =
        use.fits() ? QString() : uiText(kTextStoredPastLimit).arg(use.usedBytes()).arg(use.limitBytes());
    macro_memory_gauge->showUse(use.percent(), !use.fits(), note);
}

void KeyboardViewMacro::showMemoryFullAlert(int informationKey, const protocol::MacroMemoryUse& use) {
    // kTextRecordingStoppedFull takes only the limit; the other texts take the bytes needed and
    // then the limit.
    QString information = uiText(informationKey);
    information = informationKey == kTextRecordingStoppedFull
                      ? information.arg(use.limitBytes())
                      : information.arg(use.usedBytes()).arg(use.limitBytes());
    auto* alert = new AlertSheet(AlertSheet::Style::warning, AlertSheet::Buttons::ok,
                                 uiText(kTextMacroMemoryFull), information, context().alertParent);
    alert->open();
}

void KeyboardViewMacro::showDelayRefusedAlert() {
    AlertSheet::showMessage(context().alertParent, AlertSheet::Style::warning, kTextDelayRefused,
                            kTextDelayWholeNumber);
}

void KeyboardViewMacro::EnabledControl(bool enabled) {
    // controlsEnabled_ is read later by showRecordState, showInsertKind, selectDelayMode,
    // updateMoveButtons and editRecordItem, so the controls they set agree with this call.
    controlsEnabled_ = enabled;
    record_tableview->setEnabled(enabled);
    record_btn_delete->setEnabled(enabled);
    insertevent_combox->setEnabled(enabled);
    mousevent_combox->setEnabled(enabled);
    // The insert field stays off in the mouse kind, and the delay field stays off outside the
    // fixed mode.
    insertevent_edit->setEnabled(enabled && insertEventType != kInsertMouse);
    insertevent_button->setEnabled(enabled);
    record_button->setEnabled(enabled);
    delaytime_edit->setEnabled(enabled && defaultdelay_radiobutton->isChecked());
    delay_btn_apply->setEnabled(enabled && defaultdelay_radiobutton->isChecked() && !recording());
    typetext_edit->setEnabled(enabled && !recording());
    typetext_button->setEnabled(enabled && !recording());
    updateMoveButtons();
}

// ---- Number fields ----

std::optional<std::int64_t> KeyboardViewMacro::wholeFieldNumber(const QString& text) {
    const QString digits = text.trimmed();
    // Only digits after trimming: no sign, no inner spaces, no decimals. Examples: " 250 " gives
    // 250, while "-5", "1.5" and "" give nothing.
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    bool ok = false;
    // A number above kMaxFieldDelayMs, or one with too many digits for toULongLong, gives
    // kMaxFieldDelayMs.
    const qulonglong value = digits.toULongLong(&ok);
    // Too many digits to read is more than the limit.
    return !ok || value > static_cast<qulonglong>(kMaxFieldDelayMs) ? kMaxFieldDelayMs
                                                                    : static_cast<std::int64_t>(value);
}

QString KeyboardViewMacro::checkedFieldText(const QString& text) {
    const std::optional<std::int64_t> value = wholeFieldNumber(text);
    // Valid text comes back normalised, for example "007" as "7"; anything else becomes
    // kFieldFallbackText.
    return value ? QString::number(*value) : QString::fromLatin1(kFieldFallbackText);
}

void KeyboardViewMacro::controlTextDidChange(int tag, const QString& text) {
    // Only the default delay field and the insert field are handled; other tags return.
    TagTextField* field = tag == kTagDelayTime     ? delaytime_edit.data()
                          : tag == kTagInsertEvent ? insertevent_edit.data()
                                                   : nullptr;
    // The insert field holds a delay only while delays are the kind to insert.
    if (field == nullptr || (field == insertevent_edit && insertEventType != kInsertDelay)) {
        return;
    }
    // The last accepted text of this field, restored when new text is refused.
    QString& kept = field == delaytime_edit ? keptDelayTime_ : keptInsertDelay_;
    const std::optional<std::int64_t> value = wholeFieldNumber(text);
    // Accepted: a whole number, or an empty insert field. An empty default delay field is refused.
    if (value || (field == insertevent_edit && text.trimmed().isEmpty())) {
        kept = value ? QString::number(*value) : QString();
        // Rewritten only when normalising changed the text, for example "0042" to "42".
        if (field->text() != kept) {
            field->setText(kept);
        }
        return;
    }
    field->setText(kept);  // before the alert takes the focus, which ends the edit again
    showDelayRefusedAlert();
}

// ---- Editing comforts ----

QLineEdit* KeyboardViewMacro::focusedKeyEditor() const {
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // A key editor is told apart by its object name and by lying inside the event list.
    return editor != nullptr &&
                   editor->objectName() == QLatin1String(MacroListDelegate::kKeyEditorName) &&
                   record_tableview->isAncestorOf(editor)
               ? editor
               : nullptr;
}

void KeyboardViewMacro::editRecordItem(int row) {
    // No editing while recording or while the event controls are off.
    if (recording() || !controlsEnabled_ || row < 0 || row >= RecordListDatas.size()) {
        return;
    }
    const MacroEventKind kind = RecordListDatas[row].kind;
    if (kind == MacroEventKind::keyPress || kind == MacroEventKind::keyRelease) {
        startMacroRecordMoniter();  // the key editor takes the next key pressed
    } else if (kind != MacroEventKind::delay) {
        // Mouse events have no editor.
        return;
    }
    // Selecting first makes the edited row the one the other controls act on.
    recordSelectionDidChange(row);
    record_tableview->edit(record_tableview->model()->index(row, 0));
}

void KeyboardViewMacro::eventEditorClosed() {
    // The monitor stays for a key to insert and for a recording.
    if (insertEventType != kInsertKeyboard && !recording()) {
        removeRecordMonitor();
    }
}

void KeyboardViewMacro::showStoredEvents(int row) {
    // Reads back what the store holds, so the list matches the store whether the edit was stored
    // or not.
    const std::vector<MacroEvent> events = core().macros().events(selectedMacroId());
    RecordListDatas = QList<MacroEvent>(events.begin(), events.end());
    reloadRecordTable();
    // A row past the new end means no selection.
    row = row >= 0 && row < RecordListDatas.size() ? row : -1;
    setRecordTableSelect(row);
    recordSelectIndex = row;
    updateMoveButtons();
    updateMemoryGauge();
}

void KeyboardViewMacro::showAlert(int messageKey, const QString& information) {
    auto* alert = new AlertSheet(AlertSheet::Style::warning, AlertSheet::Buttons::ok, uiText(messageKey),
                                 information, context().alertParent);
    alert->open();
}

void KeyboardViewMacro::changeDelay(int row, const QString& text) {
    const std::int64_t id = selectedMacroId();
    if (recording() || id <= 0 || row < 0 || row >= RecordListDatas.size() ||
        RecordListDatas[row].kind != MacroEventKind::delay) {
        return;
    }
    const std::optional<std::int64_t> ms = wholeFieldNumber(text);
    if (!ms) {
        showDelayRefusedAlert();  // the delay stays as it was
        return;
    }
    // Example: entering "0100" for a 100 ms delay stores nothing.
    if (*ms == RecordListDatas[row].value) {
        return;  // unchanged: nothing stored, nothing sent
    }
    // Stored by index into the macro's events, the same index as in RecordListDatas.
    if (core().macros().setDelay(id, static_cast<std::size_t>(row), *ms) != EditResult::done) {
        host().showNotStored();
    }
    showStoredEvents(row);
}

void KeyboardViewMacro::changeKey(int row, int usage) {
    const std::int64_t id = selectedMacroId();
    // Giving an event the key it already has changes nothing.
    if (recording() || id <= 0 || row < 0 || row >= RecordListDatas.size() ||
        RecordListDatas[row].value == usage) {
        return;
    }
    switch (core().macros().setKey(id, static_cast<std::size_t>(row), usage)) {
    case EditResult::done: break;
    // A refused change is explained with the release-before-press text.
    case EditResult::invalid: showAlert(kTextKeyNotChanged, uiText(kTextReleaseBeforePress)); break;
    case EditResult::notStored: host().showNotStored(); break;
    }
    showStoredEvents(row);
}

void KeyboardViewMacro::moveRecordItem(int from, int to) {
    const std::int64_t id = selectedMacroId();
    const int count = static_cast<int>(RecordListDatas.size());
    // Moves out of range are rejected, such as up from the first row, which asks for row -1.
    if (recording() || id <= 0 || from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return;
    }
    switch (
        core().macros().moveEvent(id, static_cast<std::size_t>(from), static_cast<std::size_t>(to))) {
    // A stored move selects the event at its new place; otherwise the selection stays on the row
    // it came from.
    case EditResult::done: showStoredEvents(to); return;
    case EditResult::invalid: showAlert(kTextNotMoved, uiText(kTextReleaseBeforePress)); break;
    case EditResult::notStored: host().showNotStored(); break;
    }
    showStoredEvents(from);
}

void KeyboardViewMacro::button_action_moveup() {
    moveRecordItem(recordSelectIndex, recordSelectIndex - 1);
}

void KeyboardViewMacro::button_action_movedown() {
    moveRecordItem(recordSelectIndex, recordSelectIndex + 1);
}

void KeyboardViewMacro::updateMoveButtons() {
    const int row = recordSelectIndex;
    // Up needs a row above, and down a row below.
    const bool movable = controlsEnabled_ && !recording() && row >= 0 && row < RecordListDatas.size();
    record_btn_moveup->setEnabled(movable && row > 0);
    record_btn_movedown->setEnabled(movable && row + 1 < RecordListDatas.size());
}

void KeyboardViewMacro::button_action_applydelay() {
    const std::int64_t id = selectedMacroId();
    // Works only in the fixed delay mode, with a selected macro and outside a recording.
    if (recording() || id <= 0 || !defaultdelay_radiobutton->isChecked()) {
        return;
    }
    if (delaytime_edit->hasFocus()) {
        delaytime_edit->clearFocus();  // ends the edit, which applies the field's rule
    }
    const std::optional<std::int64_t> ms = wholeFieldNumber(delaytime_edit->text());
    if (!ms) {
        showDelayRefusedAlert();
        return;
    }
    // The store spaces the macro's events with the field's delay.
    switch (core().macros().spaceEvents(id, *ms)) {
    case EditResult::done: break;
    case EditResult::invalid: {
        const std::vector<MacroEvent> events(RecordListDatas.begin(), RecordListDatas.end());
        // invalid is taken to mean the spaced events do not fit; they are computed here only to
        // show the bytes they would need.
        const std::vector<MacroEvent> spaced = korvelin::MacroBook::spacedEvents(events, *ms);
        showMemoryFullAlert(kTextChangeWouldNotFit,
                            memoryUseWith(QList<MacroEvent>(spaced.begin(), spaced.end())));
        return;
    }
    case EditResult::notStored: host().showNotStored(); break;
    }
    // The selection is cleared, since added delays shift the row numbers.
    showStoredEvents(-1);
}

// The same rule as in insertNewEvent: the selected row or the one after it, or the end when
// nothing is selected.
int KeyboardViewMacro::insertPosition() const {
    const int count = static_cast<int>(RecordListDatas.size());
    const int s = recordSelectIndex;
    if (s < 0 || count == 0) {
        return count;
    }
    return std::min(insertevent_combox->currentIndex() == kInsertAfter ? s + 1 : s, count);
}

void KeyboardViewMacro::button_action_typetext() {
    const std::int64_t id = selectedMacroId();
    const QString text = typetext_edit->text();
    // An empty text does nothing.
    if (recording() || id <= 0 || text.isEmpty()) {
        return;
    }
    // The store turns the text into events at insertPosition and reports the characters it could
    // not type.
    const korvelin::TextInserted typed =
        core().macros().insertText(id, static_cast<std::size_t>(insertPosition()), text.toStdString());
    QStringList skipped;
    for (const std::string& character : typed.skipped) {
        skipped.append(QString::fromStdString(character));
    }
    // Built before the result is known, and shown only if characters were skipped.
    const QString skippedText = uiText(kTextSkippedList).arg(skipped.join(QLatin1Char(' ')));
    switch (typed.result) {
    case EditResult::done:
        typetext_edit->clear();
        showStoredEvents(recordSelectIndex);
        break;
    case EditResult::invalid:
        // invalid with events means they would not fit: nothing is stored and no skipped list
        // follows.
        if (typed.eventCount > 0) {
            showMemoryFullAlert(kTextChangeWouldNotFit, typed.memory);
            return;
        }
        break;  // nothing to type: said below
    case EditResult::notStored: host().showNotStored(); return;
    }
    // Reached after a stored typing or when nothing could be typed; a store failure has already
    // returned.
    if (!skipped.isEmpty()) {
        showAlert(kTextCharactersSkipped, skippedText);
    }
}

void KeyboardViewMacro::button_action_duplicatemacro() {
    const std::int64_t id = selectedMacroId();
    // The same limits as New, and a macro must be selected.
    if (!context().storeOpen() || recording() || id <= 0 || MacroListDatas.size() >= kMaxMacroCount) {
        return;
    }
    // Room for a copy is checked before any name is made.
    if (const protocol::MacroMemoryUse use = core().macros().memoryUseWithCopyOf(id); !use.fits()) {
        showMemoryFullAlert(kTextChangeWouldNotFit, use);
        return;
    }
    const QList<QString> names = macroNames();
    // The copy's name is made from the original's, within kMaxNameLength and unlike the names in
    // the list.
    const QString name = nextCopyName(uiText(kTextCopyName),
                                      MacroListDatas[macroSelectIndex].value(kText).toString(), names,
                                      MacroListDelegate::kMaxNameLength);
    const korvelin::MacroAdded added = core().macros().duplicate(id, name.toStdString());
    showAddedMacro(added, name);
}
