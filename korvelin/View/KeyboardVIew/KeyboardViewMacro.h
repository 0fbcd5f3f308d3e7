#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "Core/MacroBook.h"
#include "Protocol/MacroTable.h"
#include "View/KeyboardVIew/DataSource/EventListTable.h"
#include "View/KeyboardVIew/KeyboardPage.h"

class LocalKeyMonitor;
class MacroListDelegate;
class MacroMemoryGauge;
class PageListTable;
class QButtonGroup;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TagTextField;

// State of the macro recorder (macroRecordType).
enum class MacroRecordState : int {
    idle = 1,       // the record button reads "Record"
    recording = 2,  // the record button reads "Stop Record"
};

// The macro page: the macro list, the selected macro's event list, recording from the keyboard,
// inserting and deleting events, and the delay mode of each macro. Every change to the stored
// macros goes through the macro book (korvelin::MacroBook), which stores it and sends the macro
// table, so the keyboard holds what the store holds.
//
// Keys: every control is reached by Tab. While recording, the focus rests on the Stop button and
// none of the page's controls takes a key, so every keystroke (Tab, Enter, Space and Escape
// too) goes to the recording only; the exit chord (control/KeyCaptureExit.h) stops it, as do a
// click on Stop and the button's press action for screen readers. The key to insert is taken
// only while the insert field has the focus and "Keyboard" is the kind to insert; then it takes
// every key and nothing else does, until the exit chord moves the focus on to Insert.
//
// The keyboard's macro memory is shown as a gauge (protocol::macroMemoryUse, as the download
// counts it). An edit that would pass its limit is refused with a message, a recording stops at
// it; macros stored past it are kept and shown in red, and the download waits until they fit.
class KeyboardViewMacro : public KeyboardPage {
    Q_OBJECT

public:
    // At most this many macros (the keyboard's macro table has as many headers).
    static constexpr int kMaxMacroCount = static_cast<int>(korvelin::MacroBook::kMaxMacros);
    // Longest recorded delay, in milliseconds; longer pauses are stored as this.
    static constexpr std::int64_t kMaxRecordedDelayMs = korvelin::MacroBook::kMaxDelayMs;
    // Tags of the number fields: the default delay and the delay to insert. Both take whole
    // numbers up to kMaxFieldDelayMs; anything else becomes kFieldFallbackText.
    static constexpr int kTagDelayTime = 101;
    static constexpr int kTagInsertEvent = 103;
    static constexpr int kMaxFieldDelayMs = static_cast<int>(korvelin::MacroBook::kMaxFixedDelayMs);
    static constexpr const char* kFieldFallbackText = "10";

    // Kinds of event to insert (insertEventType).
    static constexpr int kInsertKeyboard = 0;
    static constexpr int kInsertMouse = 1;
    static constexpr int kInsertDelay = 2;
    // Positions of the insert position list.
    static constexpr int kInsertBefore = 0;
    static constexpr int kInsertAfter = 1;

    // Event kinds as numbers (the stored record types).
    static constexpr int kEventDelay = static_cast<int>(korvelin::MacroEventKind::delay);
    static constexpr int kEventKeyDown = static_cast<int>(korvelin::MacroEventKind::keyPress);
    static constexpr int kEventKeyUp = static_cast<int>(korvelin::MacroEventKind::keyRelease);
    static constexpr int kEventMouseDown = static_cast<int>(korvelin::MacroEventKind::mousePress);
    static constexpr int kEventMouseUp = static_cast<int>(korvelin::MacroEventKind::mouseRelease);

    KeyboardViewMacro(const PageContext& context, QWidget* view);
    ~KeyboardViewMacro() override;

    QList<PageListTable*> lists() const override;
    // Leaving the page puts the insert kind back to delays (which ends the choice of a key) and
    // ends a running recording as the record button does.
    void leave() override;
    void applyLanguage() override;

    // ---- Lists ----
    // Fills the page from the store (after a connection, after a factory reset).
    void initMacroList();
    void setMacroTableSelect(int row);
    void setRecordTableSelect(int row);
    // The macro list's selection moved to `row` (-1: none).
    void macroSelectionDidChange(int row);
    // The event list's selection moved to `row` (-1: none).
    void recordSelectionDidChange(int row);
    // Shows the macro of that row: its events and its delay mode.
    void loadMacroRecordData(int row);
    // New macro "Macro n" (the lowest n from 1 that no macro's name takes), selected; nothing at
    // kMaxMacroCount, refused with a message when one more macro would not fit the macro memory.
    void addMacroData();
    // Deletes the selected macro (an alert when none is selected).
    void deleteMacroData();
    // The macro of `row` renamed to `text` (at most 30 characters; blank names are refused).
    void renameMacro(int row, const QString& text);

    // ---- Recording ----
    void button_action_recordmacro();
    void startMacroRecord();
    // Ends the capture, stores the selected macro's events and sends the macro table; the
    // recorder state and the record button are left as they are.
    void stopMacroRecord();
    // Installs the local key monitor when none is installed; resets the last key.
    void startMacroRecordMoniter();
    // One keystroke seen by the local monitor: takes the key to insert (insert field focused,
    // "Keyboard" chosen), or records it; a recording stops at the macro memory's limit.
    void fillMacroRecord(QKeyEvent* event);
    // The exit chord during a recording: stops it as the Stop button does, without the chord's
    // own keys (the presses, and delays before them, that end the recording).
    void stopRecordingByKeys();

    // ---- Insert kind and delay mode ----
    void radio_action_keyboardevent();
    void radio_action_mouseevent();
    void radio_action_delaytime();
    void radio_action_autodelaytime();
    void radio_action_nodelaytime();
    void radio_action_defaultdelaytime();
    // Delays are the kind to insert again (after a recording, when the page is left).
    void resetInsertEventRadioButtons();

    // ---- Editing ----
    // Inserts the chosen events; a delay that is not a whole number, or events that would not
    // fit the macro memory, are refused with a message.
    void insertNewEvent();
    // Removes the selected event and its partner (see deleteRecordItem) and stores the list.
    void button_action_delrecord();
    // Removes event recordSelectIndex and its own partner: a key press takes the first later
    // release of the same key when no other press of that key comes between; a release takes
    // the nearest earlier press of the same key; mouse events pair the same way by button.
    // Delays go alone, and so does an event without a partner. Afterwards no event is
    // selected. Returns whether anything was removed.
    bool deleteRecordItem();
    // Ends a recording, stores the delay mode of the selected macro, sends the macro table. A
    // default delay that is not a whole number is refused with a message (nothing stored).
    void button_action_saverecord();
    // Writes RecordListDatas as the selected macro's events (its play mode as stored); the macro
    // book sends the macro table. When they are refused it says so (the store refused them, or
    // they would pass the macro memory), shows the stored events again and returns false. With
    // no macro to store them for it sends the macro table as stored and returns true.
    [[nodiscard]] bool SaveMacroRecordDataToDB();

    // ---- Editing comforts (each one macro book call; refusals are said with a message) ----
    // A double click on event `row`: a delay gets a field for its milliseconds (a whole number
    // up to kMaxFieldDelayMs, else refused with a message), a key press or release a field that
    // takes the next key pressed while it has the focus. Mouse rows are not edited.
    void editRecordItem(int row);
    // The delay of event `row` typed as `text` (from its field).
    void changeDelay(int row, const QString& text);
    // Event `row` and its partner become events of the key `usage`.
    void changeKey(int row, int usage);
    // Moves event `from` to position `to`; the selection follows it. A move that would release a
    // key or button before its press is refused with a message.
    void moveRecordItem(int from, int to);
    void button_action_moveup();
    void button_action_movedown();
    // With the default delay mode: puts the default delay between every two events of the
    // selected macro and stores the mode.
    void button_action_applydelay();
    // Inserts the key events that type the text of the type-text field at the insert position;
    // characters no key types are listed in a message and skipped.
    void button_action_typetext();
    // A copy of the selected macro ("<name> copy"), selected; nothing at kMaxMacroCount,
    // refused with a message when it would not fit the macro memory.
    void button_action_duplicatemacro();
    // The key editor of the event list when it has the focus (it then takes the keys).
    QLineEdit* focusedKeyEditor() const;

    // Sends the macro table (when the stored macros fit) and shows the memory gauge.
    void SaveMacroToKeyboard();
    // Shows how full the macro memory is with the stored macros.
    void updateMemoryGauge();
    // The macro memory the stored macros would take with the selected macro's events replaced
    // by `selectedEvents`.
    protocol::MacroMemoryUse memoryUseWith(const QList<korvelin::MacroEvent>& selectedEvents) const;
    // Enables or disables the event controls together.
    void EnabledControl(bool enabled);
    // A number field of this page (tags 101, 103) ended editing with `text`: a whole number is
    // kept (capped at kMaxFieldDelayMs); anything else is refused with a message and the field
    // shows its last kept text again (the insert field may also be left empty).
    void controlTextDidChange(int tag, const QString& text);
    // Whether keys go to the insert field now: "Keyboard" is the kind to insert, and the field
    // has the focus and was clicked, or Enter or Space was pressed on it (Tab passes through a
    // field it has only reached).
    bool insertFieldTakesKeys() const;

    // The text a number field keeps: a whole number up to kMaxFieldDelayMs as decimal text,
    // anything else kFieldFallbackText.
    static QString checkedFieldText(const QString& text);
    // The whole number the text holds (capped at kMaxFieldDelayMs), or none.
    static std::optional<std::int64_t> wholeFieldNumber(const QString& text);
    // How the event list shows an event in the current language: a key or delay event its
    // kind's tag, then its description; a mouse event of button 1-3 its button's text (any
    // other mouse event its stored description).
    static QString recordDisplayText(const korvelin::MacroEvent& event);

    // ---- State ----
    MacroRecordState macroRecordType = MacroRecordState::idle;
    // Whether a recording is under way.
    bool recording() const { return macroRecordType == MacroRecordState::recording; }
    int macroSelectIndex = -1;
    int recordSelectIndex = -1;
    std::int64_t lastRecordTime = 0;
    int insertEventType = kInsertKeyboard;
    // Usage of the key chosen for insertion in the insert field (0: none).
    int insertKeyUsage = 0;
    std::unique_ptr<LocalKeyMonitor> eventHandler;
    // {"icon", "text": name, "macroid"} per macro, in the store's order.
    QList<QVariantMap> MacroListDatas;
    // The events of the selected macro, in order.
    QList<korvelin::MacroEvent> RecordListDatas;

    // ---- Widgets ----
    QPointer<QLabel> macro_label_macrolist;
    QPointer<QLabel> macro_label_recordlist;
    QPointer<QLabel> macro_label_insertevent;
    QPointer<PageListTable> macro_tableview;
    QPointer<EventListTable> record_tableview;
    QPointer<QPushButton> macro_btn_newmacro;
    QPointer<QPushButton> macro_btn_deletemacro;
    QPointer<QPushButton> record_button;
    QPointer<QPushButton> record_btn_delete;
    QPointer<QPushButton> macro_btn_save;
    QPointer<QRadioButton> recorddelay_radiobutton;
    QPointer<QRadioButton> nodelay_radiobutton;
    QPointer<QRadioButton> defaultdelay_radiobutton;
    QPointer<TagTextField> delaytime_edit;
    QPointer<QComboBox> insertevent_combox;
    QPointer<QRadioButton> keyboardevent_radiobutton;
    QPointer<QRadioButton> mouseevent_radiobutton;
    QPointer<QRadioButton> delayevent_radiobutton;
    QPointer<QComboBox> mousevent_combox;
    QPointer<TagTextField> insertevent_edit;
    QPointer<QPushButton> insertevent_button;
    QPointer<MacroMemoryGauge> macro_memory_gauge;
    QPointer<QPushButton> macro_btn_duplicate;
    QPointer<QPushButton> record_btn_moveup;
    QPointer<QPushButton> record_btn_movedown;
    QPointer<QPushButton> delay_btn_apply;
    QPointer<QLineEdit> typetext_edit;
    QPointer<QPushButton> typetext_button;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void labelControls();
    void fillInsertLists();
    void reloadMacroTable();
    void reloadRecordTable();
    // Selects a macro row (-1: none) and shows it, also when the row was already selected.
    void showMacroRow(int row);
    // The names in the macro list, in its order.
    QList<QString> macroNames() const;
    // Appends a macro just added (new or duplicated) to the list and selects it; a macro the
    // store refused is said on the feedback line instead.
    void showAddedMacro(const korvelin::MacroAdded& added, const QString& name);
    void clearRecordSelection();
    // Shows the kind of event to insert (radio buttons, mouse list or insert field).
    void showInsertKind(int kind, bool emptyField);
    void removeRecordMonitor();
    // The record button's title and look, and the controls a recording locks, for the state.
    void showRecordState();
    // Keys reach no control of the page while recording (focus taken off, fields unfocusable).
    void lockKeysForRecording(bool locked);
    void updateNewMacroButton();
    void selectDelayMode(QRadioButton* button);
    // The message that a change would pass the macro memory's limit (informative text key
    // `informationKey`, filled with the bytes used and the limit).
    void showMemoryFullAlert(int informationKey, const protocol::MacroMemoryUse& use);
    // The message that a delay must be a whole number.
    void showDelayRefusedAlert();
    std::int64_t selectedMacroId() const;
    // Shows the selected macro's stored events with event `row` selected (-1: none).
    void showStoredEvents(int row);
    void updateMoveButtons();
    // Where inserted events go: the insert position against the selected event, or the end.
    int insertPosition() const;
    void showAlert(int messageKey, const QString& information);
    void eventEditorClosed();

    QPointer<QFrame> delayPanel_;
    QPointer<QFrame> insertPanel_;
    QPointer<QLabel> delayUnitLabel_;
    QPointer<QButtonGroup> insertKindGroup_;
    QPointer<QButtonGroup> delayModeGroup_;
    QPointer<MacroListDelegate> eventDelegate_;
    bool controlsEnabled_ = false;
    // Last text each number field kept (what a refused text gives way to).
    QString keptDelayTime_ = QString::fromLatin1(kFieldFallbackText);
    QString keptInsertDelay_;
    // The key to insert (usage, shown text) before the first key of the keys held now.
    std::pair<int, QString> insertKeyBeforeChord_{0, QString()};
    // The insert field takes keys (see insertFieldTakesKeys); false whenever it has no focus.
    bool insertFieldArmed_ = false;
};
