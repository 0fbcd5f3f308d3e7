// The macro page inside the application's window content, driven through its widgets, with
// the virtual keyboard plugged in. Keys arrive as the window system delivers them (native scan
// codes), and the input clock is set by the test so that recorded delays are exact. After
// every stored change the keyboard must hold the stored macros.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Catalogue/KeyCode.h"
#include "Core/EditHistory.h"
#include "Helper/CallBackFunctions.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/Keylogger.h"
#include "Helper/KeyloggerScanCodeMap.h"
#include "Helper/NotificationCenter.h"
#include "Language/LanguageText.h"
#include "Protocol/ReportFormat.h"
#include "Protocol/SlotTables.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/DataSource/MacroListDelegate.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"
#include "View/KeyboardVIew/control/KBToolTipsWindowController.h"
#include "View/KeyboardVIew/control/KeyView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "View/KeyboardVIew/control/MacroMemoryGauge.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/TagTextField.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

namespace {

// Drives the macro page of a KeyboardViewController through its buttons, lists and fields against
// a virtual configurable keyboard, and checks three places after each action: the page's lists,
// the SQLite store, and the macro table the keyboard received. The MacroPage fixture builds the
// keyboard, wraps it in a source that the controller takes over, and then opens the macro page.
// key() turns a HID usage into a native scan code before sending it. The fixture's clock field is
// what the page reads as the time. settled() waits for queued downloads before the keyboard's
// memory is read. expectKeyboardHoldsTheStoredMacros rebuilds the expected macro table from the
// store alone. MacroEditComforts adds mouse and editor helpers for the event list.
constexpr int kWaitMs = 20000;
// HID keyboard usages, the values stored in key events: 0x04 is A and 0x05 is B in the HID usage
// table.
constexpr int kUsageA = 0x04;
constexpr int kUsageB = 0x05;
constexpr int kUsageKeypad0 = 0x62;  // not a key of the 81-key keyboard
// Used with keyView and keyMacro on the key picture to reach the key that the bound profile gives
// usage A.
constexpr int kLayoutA = 44;
// Index into the keyboard's first key table of the slot that the A binding occupies.
constexpr int kKeyIndexA = 56;
// Longest delay one macro event carries.
constexpr int kMaxSentDelayMs = 65535;
// Delay the download puts between two events that are not delays.
constexpr int kInsertedDelayMs = 10;
// The test clock starts here. The tests only move it forward, by the pause each step needs.
constexpr std::int64_t kStartTime = 1'700'000'000'000;

using Page = KeyboardViewMacro;

// One stored macro record reduced to its type and value. The description is left out so that
// events compare by what they do.
struct Event {
    int type;
    std::int64_t value;
    bool operator==(const Event&) const = default;
};

// Lets gtest print the events of a mismatching vector.
std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{" << e.type << ", " << e.value << "}";
}

// The page's text for `key` in the language set at the time of the call. Call it after
// setCurLanguage so it matches what the widgets show.
QString text(int key) { return QString::fromStdString(languageText(key)); }

// Each test gets a fresh data directory, a fresh virtual keyboard and a controller that is
// connected and showing the macro page.
class MacroPage : public ::testing::Test {
protected:
    // The order matters: the data directory and the clock are in place before the controller
    // exists, and the page is opened only once initialisation has finished.
    void SetUp() override {
        ASSERT_TRUE(dataHome_.isValid());
        ::setenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit().constData(), 1);
        // The key logger must be running before the page can capture keys for a recording or for
        // the insert field.
        AppDelegate::keylogger().scheduleWithRunLoop();
        // From here on, every time the app reads comes from now_, so a recorded delay equals the
        // sum of the now_ steps between two keys.
        CallBackFunctions::setClock([this] { return now_; });
        // Shared ownership: the fixture keeps the keyboard to inspect it, and the source feeds it
        // to the controller.
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        auto source = std::make_unique<vkb::VirtualKeyboardSource>(keyboard_);
        // The raw pointer stays usable after the move below because the controller owns the source
        // for as long as controller_ lives.
        source_ = source.get();
        controller_ = std::make_unique<KeyboardViewController>(std::move(source), &center_);
        controller_->show();
        // Waits up to kWaitMs for the controller to finish starting. ASSERT ends SetUp, and with
        // it the test, if it never does.
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
        // Connecting is what lets downloads to the keyboard start, so every check of the
        // keyboard's memory depends on this click.
        controller_->keyboard_connect->click();
        controller_->macro_btn->click();
        // ASSERT in SetUp skips the test body when the macro page did not open.
        ASSERT_TRUE(page().view()->isVisible());
    }

    // The controller is destroyed first, while the test clock and the data directory still exist.
    // Only then is the clock cleared.
    void TearDown() override {
        controller_.reset();
        CallBackFunctions::setClock({});
        ::unsetenv("XDG_DATA_HOME");
    }

    // The page object lives inside the controller, so it is only valid between SetUp and TearDown.
    Page& page() { return controller_->macroPage(); }
    // The same store the page writes to. Reads through it show what was saved, independent of the
    // page's lists.
    DeviceSQLite& store() { return *controller_->core().store(); }

    // One key value as the window system delivers it, to `target` (the window by default).
    void key(QEvent::Type type, int usage, QWidget* target = nullptr, Qt::Key qtKey = Qt::Key_unknown) {
        // Usages with no native scan code fail here. As an ASSERT inside a void helper, it returns
        // from this helper only, and the calling test goes on.
        const auto scanCode = nativeScanCodeForHidUsage(static_cast<std::uint16_t>(usage));
        ASSERT_TRUE(scanCode.has_value()) << usage;
        // The scan code goes in the native scan code argument; the native virtual key and the
        // native modifiers are 0. Qt::Key_unknown by default, so only the scan code identifies the
        // key.
        QKeyEvent event(type, qtKey, Qt::NoModifier, *scanCode, 0, 0);
        // Every event gets a strictly rising timestamp. Recorded delays come from now_, not from
        // this value.
        event.setTimestamp(++timestamp_);
        // sendEvent delivers synchronously, so the page has handled the key when key() returns.
        QApplication::sendEvent(target != nullptr ? target : controller_.get(), &event);
    }
    // Sends to the main window, the target a recording listens on whatever has the focus.
    void press(int usage) { key(QEvent::KeyPress, usage); }
    void release(int usage) { key(QEvent::KeyRelease, usage); }

    // New macros through the New button; returns their rows' identifiers.
    void addMacros(int count) {
        // Each click adds one macro at the end of the list and selects it (see the test of lowest
        // free numbers).
        for (int i = 0; i < count; ++i) {
            page().macro_btn_newmacro->click();
        }
    }
    // The list's names in row order, read from the page's data rather than from the view.
    QStringList macroNames() {
        QStringList names;
        for (const QVariantMap& row : page().MacroListDatas) {
            names.append(row.value("text").toString());
        }
        return names;
    }
    // The store's macro id behind the list row `row`.
    std::int64_t macroIdAt(int row) {
        return page().MacroListDatas.at(row).value("macroid").toLongLong();
    }

    // Reads the macro's records straight from the store, so it shows what was saved, not what the
    // list shows.
    std::vector<Event> storedEvents(std::int64_t macroId) {
        std::vector<RecordInfo> records;
        store().queryMacroRecord(macroId, records);
        std::vector<Event> events;
        for (const RecordInfo& r : records) {
            events.push_back({static_cast<int>(r.recordType), r.recordValue});
        }
        return events;
    }
    // Gives the macro of `row` these events and shows it.
    void setEvents(int row, const std::vector<Event>& events) {
        // ASSERT stops this helper when the row has no stored macro, and the caller goes on.
        MacroInfo info;
        ASSERT_TRUE(store().queryMacroInfo(macroIdAt(row), info));
        std::vector<RecordInfo> records;
        for (const Event& e : events) {
            RecordInfo r;
            r.recordType = e.type;
            r.recordValue = e.value;
            // The description is the value as text. A key event set this way is therefore shown
            // with its usage number as its name, for example "4" for A.
            r.recordDesc = std::to_string(e.value);
            records.push_back(r);
        }
        // Writes the store directly, bypassing the page, so nothing is sent to the keyboard by
        // this call itself.
        ASSERT_TRUE(store().saveMacroRecords(info, records));
        // Deselecting first makes the reselection of `row` a real change even when `row` was
        // already selected, so the page reloads the event list from the store.
        page().macro_tableview->selectRowIndex(-1);
        page().macro_tableview->selectRowIndex(row);
    }
    // Counts the macro table commands the keyboard has received so far. settled() first waits for
    // queued downloads.
    int macroDownloads() const {
        int count = 0;
        for (const auto& report : settled()->received()) {
            // A bool added to an int counts as 0 or 1, so only command reports with the macro
            // table code count.
            count += report.isCommand &&
                     report.bytes[protocol::kCommandCodeOffset] == protocol::kCmdMacroTable;
        }
        return count;
    }

    // The keyboard's macro table holds every stored macro in order, with its events as sent:
    // delays capped at one event's limit and 10 ms between two events that are not delays.
    void expectKeyboardHoldsTheStoredMacros() {
        // The expected table is built from the store alone, in the store's macro order.
        std::vector<MacroInfo> macros;
        store().queryAllMacroData(macros);
        std::vector<vkb::DecodedMacro> expected;
        for (const MacroInfo& macro : macros) {
            vkb::DecodedMacro m;
            // A macro with no events is present with hasEvents false.
            m.present = true;
            bool afterNonDelay = false;
            for (const Event& e : storedEvents(macro.macroId)) {
                m.hasEvents = true;
                const bool delay = e.type == Page::kEventDelay;
                // Example: stored {2,A},{3,A} becomes {2,A},{1,10},{3,A}. Stored
                // {2,A},{1,120},{3,A} stays as it is, because a delay already separates the two
                // events.
                if (!delay && afterNonDelay) {
                    m.events.push_back({Page::kEventDelay, kInsertedDelayMs});
                }
                m.events.push_back(
                    {e.type, static_cast<int>(delay ? std::min<std::int64_t>(e.value, kMaxSentDelayMs)
                                                    : e.value)});
                afterNonDelay = !delay;
            }
            expected.push_back(m);
        }
        const auto memory = settled()->memory();
        // ASSERT ends this check when the keyboard never got a macro table.
        ASSERT_TRUE(memory.macros.has_value()) << "no macro table was sent";
        EXPECT_EQ(*memory.macros, expected);
        // The virtual keyboard's own list of protocol problems must stay empty.
        EXPECT_TRUE(settled()->problems().empty());
    }

    // Finds the open sheet by its object name, or gives null when none is open.
    AlertSheet* alert() { return controller_->findChild<AlertSheet*>(QString(AlertSheet::kObjectName)); }
    // Closes the open alert after checking its texts; fails when none is open.
    void expectAlert(int message, const QString& information) {
        AlertSheet* sheet = alert();
        ASSERT_NE(sheet, nullptr) << "no alert";
        EXPECT_EQ(sheet->message(), text(message));
        EXPECT_EQ(sheet->informativeText(), information);
        // Accepting closes the sheet. expectAlert always takes the accept button.
        sheet->acceptButton()->click();
        // Runs pending deferred deletions so that a sheet scheduled for deletion on accept is gone
        // before alert() is asked again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(alert(), nullptr);
    }
    // Gives `widget` the keyboard focus in the active window.
    void focus(QWidget* widget) {
        // Focus only sticks in the active window, so the window is activated and awaited first.
        controller_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller_.get()));
        // Checking hasFocus right away makes a failed focus stop the helper instead of misleading
        // the keystroke checks that follow.
        widget->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(widget->hasFocus());
    }
    // Gives the macro of `row` `count` delays of 1 ms (4 bytes each in the size check).
    void setDelays(int row, int count) { setEvents(row, std::vector<Event>(count, Event{1, 1})); }

    // Deleted last of the members listed here, after the controller that keeps its files open.
    QTemporaryDir dataHome_;
    // Declared before controller_, so it outlives the controller that holds its address.
    NotificationCenter center_;
    // The keyboard once every download queued so far has reached it.
    vkb::VirtualConfigKeyboard* settled() const {
        if (controller_) {
            // Without a controller there is nothing to wait for.
            EXPECT_TRUE(controller_->waitForDownloads()) << "downloads still queued";
        }
        return keyboard_.get();
    }

    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard_;
    // Not owned. It is valid only while controller_ exists, and unplug() and replug() go through
    // it.
    vkb::VirtualKeyboardSource* source_ = nullptr;
    std::unique_ptr<KeyboardViewController> controller_;
    // Advanced by the tests before and between keys. The clock lambda reads it by reference
    // through `this`.
    std::int64_t now_ = kStartTime;
    // The starting value is arbitrary; only the increase per event matters.
    std::uint64_t timestamp_ = 1000;
};

// A new data directory gives an empty macro list with nothing selected. Recording and inserting
// stay disabled until a macro is selected.
TEST_F(MacroPage, StartsWithoutMacrosAndEventControlsDisabled) {
    EXPECT_TRUE(page().MacroListDatas.isEmpty());
    EXPECT_EQ(page().macroSelectIndex, -1);
    EXPECT_FALSE(page().record_button->isEnabled());
    EXPECT_FALSE(page().insertevent_button->isEnabled());
    EXPECT_TRUE(page().macro_btn_newmacro->isEnabled());
    // text(201) is the record button's label when idle and text(200) its label while recording, as
    // the other tests check.
    EXPECT_EQ(page().record_button->text(), text(201));
    // No macro table at connection.
    EXPECT_EQ(macroDownloads(), 0);
}

TEST_F(MacroPage, RecordsAKeyWithEachDelayMode) {
    // One recording per delay mode. `mode` is a pointer to the radio button member to click, and
    // `field` is what is typed into the default delay field.
    struct Case {
        const char* name;
        QPointer<QRadioButton> Page::*mode;
        const char* field;   // default delay typed
        std::int64_t pause;  // between press and release, ms
        std::vector<Event> stored;
        int delayType;  // stored by Save
        int delayTime;
    };
    // The last case pauses 180000 ms and expects the delay stored as 100000. The download then
    // sends it as 65535, per the expectation helper.
    const Case cases[] = {
        {"real delays",
         &Page::recorddelay_radiobutton,
         "",
         120,
         {{2, kUsageA}, {1, 120}, {3, kUsageA}},
         0,
         0},
        {"no delays", &Page::nodelay_radiobutton, "", 120, {{2, kUsageA}, {3, kUsageA}}, 1, 0},
        {"default delay",
         &Page::defaultdelay_radiobutton,
         "50",
         120,
         {{2, kUsageA}, {1, 50}, {3, kUsageA}},
         2,
         50},
        {"three-minute pause",
         &Page::recorddelay_radiobutton,
         "",
         180000,
         {{2, kUsageA}, {1, 100000}, {3, kUsageA}},
         0,
         0},
    };
    // One macro serves every case. Each recording replaces its events, which is why `stored` lists
    // only that case's events.
    addMacros(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The macro as it was before this case's recording, to show that nothing is stored while
        // recording.
        const std::vector<Event> before = storedEvents(macroIdAt(0));
        (page().*c.mode)->click();
        page().delaytime_edit->setText(QString::fromLatin1(c.field));
        page().record_button->click();
        ASSERT_EQ(page().macroRecordType, MacroRecordState::recording);
        EXPECT_EQ(page().record_button->text(), text(200));
        EXPECT_TRUE(page().RecordListDatas.isEmpty());
        // No delay is recorded before the first key: the 5000 ms between the start of recording
        // and the press never shows up in `stored`.
        now_ += 5000;  // the time since the last recording does not count
        press(kUsageA);
        now_ += c.pause;
        release(kUsageA);
        EXPECT_EQ(storedEvents(macroIdAt(0)), before) << "stored only when the recording stops";
        page().record_button->click();
        EXPECT_EQ(page().macroRecordType, MacroRecordState::idle);
        EXPECT_EQ(page().record_button->text(), text(201));
        // In real-delay mode the 120 ms pause becomes {1,120}. With no delays it disappears. With
        // the default delay it becomes {1,50}, whatever the real pause was.
        EXPECT_EQ(storedEvents(macroIdAt(0)), c.stored);
        expectKeyboardHoldsTheStoredMacros();

        // Save stores the mode as delayType 0, 1 or 2 for real, none or default. delayTime is
        // nonzero only for the default delay.
        page().macro_btn_save->click();
        MacroInfo info;
        ASSERT_TRUE(store().queryMacroInfo(macroIdAt(0), info));
        EXPECT_EQ(info.delayType, c.delayType);
        EXPECT_EQ(info.delayTime, c.delayTime);
        EXPECT_EQ(info.playTimes, 0);
    }
    // The rows show their events' tags.
    EXPECT_EQ(page().record_tableview->rows().at(1).value("text").toString(), "[Delay:ms] 100000");
    // These rows show the last case's recording: press, the 100000 ms delay, release.
    EXPECT_EQ(page().record_tableview->rows().at(0).value("text").toString(), "[KEY DOWN] A");
    EXPECT_EQ(page().record_tableview->rows().at(2).value("text").toString(), "[KEY UP] A");
}

// A key the keyboard has no code for is left out of the recording, and the time around it is not
// lost.
TEST_F(MacroPage, ARecordedKeyTheKeyboardLacksIsSkipped) {
    // Precondition: usage 0x62 has no key code on this keyboard.
    ASSERT_EQ(currentKeyCode(kUsageKeypad0), nullptr);
    addMacros(1);
    page().recorddelay_radiobutton->click();
    page().record_button->click();
    press(kUsageA);
    now_ += 30;
    press(kUsageKeypad0);
    now_ += 30;
    release(kUsageKeypad0);
    now_ += 40;
    release(kUsageA);
    page().record_button->click();
    // The pauses of 30, 30 and 40 ms around the skipped key add up to the single {1,100} between
    // A's press and release.
    EXPECT_EQ(storedEvents(macroIdAt(0)), (std::vector<Event>{{2, kUsageA}, {1, 100}, {3, kUsageA}}));
}

// Inserts go after or before the selected event, or at the end when none is selected.
TEST_F(MacroPage, InsertsEventsAtTheChosenPlace) {
    addMacros(1);
    // Five delays, appended while no event is selected.
    page().delayevent_radiobutton->click();
    // With no event selected, each insert is appended, giving delays 1 to 5 in order.
    for (int ms : {1, 2, 3, 4, 5}) {
        page().insertevent_edit->setText(QString::number(ms));
        page().insertevent_button->click();
    }
    ASSERT_EQ(storedEvents(macroIdAt(0)).size(), 5u);

    // A middle-button click after the third event takes positions 3 and 4.
    page().record_tableview->selectRowIndex(2);
    EXPECT_EQ(page().recordSelectIndex, 2);
    page().insertevent_combox->setCurrentIndex(Page::kInsertAfter);
    page().mouseevent_radiobutton->click();
    // Choosing mouse events swaps the number field for the button chooser.
    EXPECT_TRUE(page().mousevent_combox->isVisibleTo(page().view()));
    EXPECT_FALSE(page().insertevent_edit->isVisibleTo(page().view()));
    // Index 1 is stored as button value 2. Index 0 gives value 1, as the language test shows.
    page().mousevent_combox->setCurrentIndex(1);
    page().insertevent_button->click();
    EXPECT_EQ(storedEvents(macroIdAt(0)),
              (std::vector<Event>{{1, 1}, {1, 2}, {1, 3}, {4, 2}, {5, 2}, {1, 4}, {1, 5}}));
    // Each inserted mouse event carries its description text in the page's list.
    EXPECT_EQ(QString::fromStdString(page().RecordListDatas.at(3).description), text(222));
    EXPECT_EQ(QString::fromStdString(page().RecordListDatas.at(4).description), text(223));
    expectKeyboardHoldsTheStoredMacros();

    // A key chosen by pressing it in the insert field goes before the selected event.
    page().keyboardevent_radiobutton->click();
    // In keyboard mode the field is read-only and shows the key pressed in it rather than typed
    // text.
    EXPECT_TRUE(page().insertevent_edit->isReadOnly());
    // The selection is still row 2, {1,3}, so B's press and release go in front of it.
    page().insertevent_combox->setCurrentIndex(Page::kInsertBefore);
    focus(page().insertevent_edit);
    // The key goes to the focused field, where the page's capture turns the scan code into the
    // key's name.
    key(QEvent::KeyPress, kUsageB, page().insertevent_edit);
    key(QEvent::KeyRelease, kUsageB, page().insertevent_edit);
    EXPECT_EQ(page().insertevent_edit->text(), "B");
    page().insertevent_button->click();
    EXPECT_EQ(storedEvents(macroIdAt(0)),
              (std::vector<Event>{
                  {1, 1}, {1, 2}, {2, kUsageB}, {3, kUsageB}, {1, 3}, {4, 2}, {5, 2}, {1, 4}, {1, 5}}));
    expectKeyboardHoldsTheStoredMacros();
}

// Each refused text leaves the event list empty and raises the number alert.
TEST_F(MacroPage, ADelayToInsertMustBeAWholeNumber) {
    addMacros(1);
    page().delayevent_radiobutton->click();
    const int downloads = macroDownloads();
    // An empty field is refused here as well, though the plain number-field check accepts an empty
    // insert field.
    for (const char* typed : {"abc", "", "-5", "1.5", "12ms"}) {
        SCOPED_TRACE(typed);
        page().insertevent_edit->setText(QString::fromLatin1(typed));
        page().insertevent_button->click();
        EXPECT_TRUE(page().RecordListDatas.isEmpty());
        expectAlert(725, text(726));  // refused, and said so
    }
    // No refused insert sent anything to the keyboard.
    EXPECT_EQ(macroDownloads(), downloads);
    // A whole number above the field's limit is inserted at the limit.
    page().insertevent_edit->setText("70000");
    page().insertevent_button->click();
    // 70000 is stored as 60000, and the field is rewritten to show the capped value.
    EXPECT_EQ(storedEvents(macroIdAt(0)), (std::vector<Event>{{1, 60000}}));
    EXPECT_EQ(page().insertevent_edit->text(), "60000");
}

// A whole number is kept (capped at 60000); anything else is refused with a message and the
// field shows what it kept before.
TEST_F(MacroPage, NumberFieldsKeepWholeNumbersUpTo60000AndRefuseTheRest) {
    // Both fields are tested under one setup: the insert field in delay mode and the default delay
    // field, which its mode enables.
    addMacros(1);
    page().delayevent_radiobutton->click();
    page().defaultdelay_radiobutton->click();
    struct Case {
        const char* typed;
        const char* kept;
        bool refused;
    };
    // The cases run in order, and a refused text brings back the value kept by the case before it.
    // "abc" shows 60000 from "60001", and "12ms" shows 7 from "007". A number too large for any
    // integer is capped, not refused.
    const Case cases[] = {
        {"250", "250", false},     {"0", "0", false},
        {"60000", "60000", false}, {"60001", "60000", false},
        {"abc", "60000", true},    {"-5", "60000", true},
        {"2.5", "60000", true},    {"007", "7", false},
        {"12ms", "7", true},       {"99999999999999999999999", "60000", false},
    };
    // The same cases run against both fields, told apart by their tags.
    for (int tag : {Page::kTagDelayTime, Page::kTagInsertEvent}) {
        TagTextField* field = tag == Page::kTagDelayTime ? page().delaytime_edit.data()
                                                         : page().insertevent_edit.data();
        // The field must carry the tag the page checks it by.
        ASSERT_EQ(field->tag(), tag);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(tag) + " " + c.typed);
            field->setText(QString::fromLatin1(c.typed));
            // setText alone does not emit editingFinished, so the test emits it the way ending the
            // edit would.
            emit field->editingFinished();  // the user ends the edit
            EXPECT_EQ(field->text().toStdString(), c.kept);
            if (c.refused) {
                expectAlert(725, text(726));
            } else {
                EXPECT_EQ(alert(), nullptr);
            }
        }
    }
    // An emptied default delay is refused too; the insert field may be left empty.
    page().delaytime_edit->setText("");
    // The default delay field comes back to 60000, the last value the loop left it with.
    emit page().delaytime_edit->editingFinished();
    EXPECT_EQ(page().delaytime_edit->text(), "60000");
    expectAlert(725, text(726));
    page().insertevent_edit->setText("");
    emit page().insertevent_edit->editingFinished();
    // An emptied insert field stays empty, with no alert.
    EXPECT_EQ(page().insertevent_edit->text(), "");
    EXPECT_EQ(alert(), nullptr);
}

// A default delay that is not a whole number is never replaced by another: Save and Record
// refuse it with a message.
TEST_F(MacroPage, ADefaultDelayThatIsNotAWholeNumberIsRefused) {
    addMacros(1);
    page().defaultdelay_radiobutton->click();
    page().delaytime_edit->setText("50");
    // The first Save stores 50, the value the refused Save must leave in place.
    page().macro_btn_save->click();
    page().delaytime_edit->setText("5 0");  // typed, the edit not yet ended
    const int downloads = macroDownloads();
    // The unfinished "5 0" is checked at Save as well: the macro keeps 50 and the keyboard gets
    // nothing.
    page().macro_btn_save->click();
    expectAlert(725, text(726));
    MacroInfo info;
    ASSERT_TRUE(store().queryMacroInfo(macroIdAt(0), info));
    EXPECT_EQ(info.delayTime, 50);
    EXPECT_EQ(macroDownloads(), downloads);
    // Record refuses the same field, so no recording starts.
    page().record_button->click();
    expectAlert(725, text(726));
    EXPECT_EQ(page().macroRecordType, MacroRecordState::idle);
}

// Deleting one key or mouse event also deletes the event it pairs with, found by the rules in the
// case names, and never any other event.
TEST_F(MacroPage, DeletingAnEventRemovesItsOwnPartnerOnly) {
    // Record types as they appear in this file's event data.
    constexpr int kDelay = 1, kDown = 2, kUp = 3, kMouseDown = 4, kMouseUp = 5;
    // HID usages for left Control, C and F5.
    constexpr int kCtrl = 0xE0, kC = 0x06, kF5 = 0x3E;
    struct Case {
        const char* name;
        std::vector<Event> events;
        int selected;
        std::vector<Event> left;
    };
    // In the first case row 6 is C's release. Its partner is the press at row 2, so the F5 pair in
    // between and both delays stay.
    const Case cases[] = {
        {"Ctrl+C with an F5 inserted: C's release takes C's press",
         {{kDown, kCtrl},
          {kDelay, 30},
          {kDown, kC},
          {kDown, kF5},
          {kUp, kF5},
          {kDelay, 40},
          {kUp, kC},
          {kDelay, 20},
          {kUp, kCtrl}},
         6,
         {{kDown, kCtrl},
          {kDelay, 30},
          {kDown, kF5},
          {kUp, kF5},
          {kDelay, 40},
          {kDelay, 20},
          {kUp, kCtrl}}},
        {"a press takes the first later release of its key",
         {{kDown, kUsageA}, {kDelay, 5}, {kDown, kUsageB}, {kUp, kUsageB}, {kUp, kUsageA}},
         0,
         {{kDelay, 5}, {kDown, kUsageB}, {kUp, kUsageB}}},
        {"a press goes alone when its key is pressed again before a release",
         {{kDown, kUsageA}, {kDown, kUsageA}, {kUp, kUsageA}},
         0,
         {{kDown, kUsageA}, {kUp, kUsageA}}},
        {"a release takes the nearest earlier press of its key",
         {{kDown, kUsageA}, {kDown, kUsageB}, {kUp, kUsageA}, {kUp, kUsageB}},
         2,
         {{kDown, kUsageB}, {kUp, kUsageB}}},
        {"a mouse press takes the first release of its button",
         {{kMouseDown, 1},
          {kMouseDown, 3},
          {kMouseUp, 3},
          {kDown, kUsageA},
          {kUp, kUsageA},
          {kMouseUp, 1}},
         0,
         {{kMouseDown, 3}, {kMouseUp, 3}, {kDown, kUsageA}, {kUp, kUsageA}}},
        {"a mouse release takes the nearest press of its button",
         {{kMouseDown, 1}, {kMouseDown, 3}, {kMouseUp, 1}, {kMouseUp, 3}},
         2,
         {{kMouseDown, 3}, {kMouseUp, 3}}},
        {"a delay goes alone",
         {{kDown, kUsageA}, {kDelay, 5}, {kUp, kUsageA}},
         1,
         {{kDown, kUsageA}, {kUp, kUsageA}}},
        {"a release without a press before it goes alone",
         {{kUp, kUsageA}, {kDown, kUsageA}},
         0,
         {{kDown, kUsageA}}},
        {"a press without a release of its key goes alone",
         {{kDown, kUsageA}, {kUp, kUsageB}},
         0,
         {{kUp, kUsageB}}},
    };
    addMacros(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the events and reloads the list, so the cases do not depend on one
        // another.
        setEvents(0, c.events);
        page().record_tableview->selectRowIndex(c.selected);
        page().record_btn_delete->click();
        EXPECT_EQ(storedEvents(macroIdAt(0)), c.left);
        expectKeyboardHoldsTheStoredMacros();
        // Nothing is selected afterwards: a second click deletes nothing and sends nothing.
        EXPECT_EQ(page().recordSelectIndex, -1);
        EXPECT_EQ(page().record_tableview->selectedRow(), -1);
        // Download count before the second click, which must add none.
        const int downloads = macroDownloads();
        page().record_btn_delete->click();
        EXPECT_EQ(storedEvents(macroIdAt(0)), c.left);
        EXPECT_EQ(macroDownloads(), downloads);
    }
}

TEST_F(MacroPage, NewMacrosTakeTheLowestFreeNumberAndDeletionAsksForASelection) {
    // The second macro added is the selected one, row 1.
    addMacros(2);
    EXPECT_EQ(macroNames(), (QStringList{"Macro 1", "Macro 2"}));
    EXPECT_EQ(page().macroSelectIndex, 1);
    EXPECT_EQ(page().macro_tableview->selectedRow(), 1);
    expectKeyboardHoldsTheStoredMacros();

    page().macro_tableview->selectRowIndex(0);
    // Deleting the selected macro leaves nothing selected and disables recording again.
    page().macro_btn_deletemacro->click();
    EXPECT_EQ(macroNames(), QStringList{"Macro 2"});
    EXPECT_EQ(page().macroSelectIndex, -1);
    EXPECT_EQ(page().macro_tableview->selectedRow(), -1);
    EXPECT_FALSE(page().record_button->isEnabled());
    expectKeyboardHoldsTheStoredMacros();

    // Nothing selected: the alert, and nothing deleted.
    page().macro_btn_deletemacro->click();
    // The alert for a missing selection has only an accept button.
    AlertSheet* sheet = alert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->message(), text(211));
    EXPECT_EQ(sheet->informativeText(), text(212));
    EXPECT_EQ(sheet->acceptButton()->text(), text(2));
    EXPECT_EQ(sheet->rejectButton(), nullptr);
    // Accepting the sheet deletes nothing.
    sheet->acceptButton()->click();
    EXPECT_EQ(macroNames(), QStringList{"Macro 2"});

    // The first free number, never a name the list already has.
    page().macro_btn_newmacro->click();
    // Number 1 is free again, so the new macro is named "Macro 1", even though it goes at the end
    // of the list.
    EXPECT_EQ(macroNames(), (QStringList{"Macro 2", "Macro 1"}));
    page().macro_btn_newmacro->click();
    // Numbers 1 and 2 are taken, so the next one is 3.
    EXPECT_EQ(macroNames(), (QStringList{"Macro 2", "Macro 1", "Macro 3"}));
    expectKeyboardHoldsTheStoredMacros();
    std::vector<MacroInfo> stored;
    store().queryAllMacroData(stored);
    // The store keeps the list's order: stored[1] and stored[2] are the two macros just added.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[1].macroName, "Macro 1");
    EXPECT_EQ(stored[2].macroName, "Macro 3");

    // A user's name that looks like a default one is skipped as well, in the list's language.
    page().renameMacro(2, QStringLiteral("Macro 4"));
    // Row 2, "Macro 3", is now "Macro 4". The new macro gets 3, which is free again, while 4 is
    // taken by the user's name.
    page().macro_btn_newmacro->click();
    EXPECT_EQ(macroNames().last(), "Macro 3");
    setCurLanguage(kLanguageSimplifiedChinese);
    page().macro_btn_newmacro->click();
    // After the switch to Simplified Chinese, "Macro 1" no longer blocks number 1: only names in
    // the current language's form count as taken.
    EXPECT_EQ(macroNames().last(), "宏 1");
}

TEST_F(MacroPage, EventTagsAndMouseButtonsFollowTheLanguage) {
    // English at insertion time fixes the stored descriptions in English.
    setCurLanguage(kLanguageEnglish);
    addMacros(1);
    page().delayevent_radiobutton->click();
    page().insertevent_edit->setText("100");
    page().insertevent_button->click();
    page().mouseevent_radiobutton->click();
    page().mousevent_combox->setCurrentIndex(0);
    page().insertevent_button->click();
    // The mouse choice at index 0 stores button value 1 as a press and release pair.
    ASSERT_EQ(storedEvents(macroIdAt(0)), (std::vector<Event>{{1, 100}, {4, 1}, {5, 1}}));
    // The event list's texts as the view shows them.
    const auto shown = [this] {
        QStringList rows;
        for (const QVariantMap& row : page().record_tableview->rows()) {
            rows.append(row.value("text").toString());
        }
        return rows;
    };
    const struct {
        int language;
        QStringList rows;
    } cases[] = {
        {kLanguageEnglish, {"[Delay:ms] 100", "[MOUSE DOWN] Left Button", "[MOUSE UP] Left Button"}},
        {kLanguageSimplifiedChinese, {"[延时:毫秒] 100", "[鼠标按下] 左键", "[鼠标弹起] 左键"}},
        {kLanguageTraditionalChinese, {"[延時:毫秒] 100", "[鼠標按下] 左鍵", "[鼠標彈起] 左鍵"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setCurLanguage(c.language);
        // setCurLanguage changes only the text lookup. LanguageSwicth is what relabels the page.
        controller_->LanguageSwicth();
        EXPECT_EQ(shown(), c.rows);
        // Another macro and back: the list is filled again from the store.
        page().macro_tableview->selectRowIndex(-1);
        page().macro_tableview->selectRowIndex(0);
        EXPECT_EQ(shown(), c.rows);
    }
    // The stored texts stay as they were inserted.
    std::vector<RecordInfo> records;
    store().queryMacroRecord(macroIdAt(0), records);
    ASSERT_EQ(records.size(), 3u);
    // The description stored at insertion stays English after every switch; only the displayed tag
    // changes.
    EXPECT_EQ(records[1].recordDesc, "[MOUSE DOWN] Left Button");

    // Key events: the tag in the language, then the key's stored name.
    setEvents(0, {{2, kUsageA}, {3, kUsageA}});
    // The loop left Traditional Chinese set. The tags are translated, and the key name is the
    // stored description "4" written by setEvents.
    EXPECT_EQ(shown(), (QStringList{"[按鍵按下] 4", "[按鍵彈起] 4"}));
    setCurLanguage(kLanguageSimplifiedChinese);
    controller_->LanguageSwicth();
    EXPECT_EQ(shown(), (QStringList{"[按键按下] 4", "[按键弹起] 4"}));
}

// Deleting a macro turns the keys that played it back into their own keys, on the picture and in
// the keyboard's key table.
TEST_F(MacroPage, DeletingAMacroFreesTheKeysThatPlayedIt) {
    addMacros(2);
    ProfileKey bound;
    bound.profId = 1;
    bound.keyValue = kUsageA;
    // With type 4 the key shows as a macro below, and macroValue carries the id of "Macro 2".
    bound.macroType = 4;
    bound.macroValue = macroIdAt(1);
    bound.macroDesc = "Macro 2";
    ASSERT_GT(store().addKeyProfile(bound), 0);
    // Selecting the profile loads the new key binding into the key picture.
    controller_->selectProfile(1);
    KeyboardView& picture = *controller_->keyPage().customkey_keyboardctrl;
    ASSERT_TRUE(picture.keyView(kLayoutA)->isMacro());

    page().macro_tableview->selectRowIndex(1);
    page().macro_btn_deletemacro->click();
    EXPECT_FALSE(picture.keyView(kLayoutA)->isMacro());
    // The freed key shows its own key name again.
    EXPECT_EQ(picture.keyMacro(kLayoutA), "A");
    const auto keyTable = settled()->memory().keyTable[0];
    ASSERT_TRUE(keyTable.has_value());
    // The keyboard's slot for A is emptied, not left pointing at the deleted macro.
    EXPECT_EQ((*keyTable)[kKeyIndexA].kind, protocol::kSlotEmpty);
    expectKeyboardHoldsTheStoredMacros();
}

TEST_F(MacroPage, AMacroSavedWithTheDefaultDelayReopensWithIt) {
    addMacros(2);
    page().macro_tableview->selectRowIndex(0);
    page().defaultdelay_radiobutton->click();
    EXPECT_TRUE(page().delaytime_edit->isEnabled());
    page().delaytime_edit->setText("250");
    // Checked first so that the visible check after Save shows Save caused it.
    ASSERT_FALSE(controller_->feedback_line->isVisible());
    page().macro_btn_save->click();
    expectKeyboardHoldsTheStoredMacros();
    // Saying so, for a moment.
    EXPECT_TRUE(controller_->feedback_line->isVisible());
    EXPECT_EQ(controller_->feedback_line->text(), text(778));
    // The feedback line hides itself within kWaitMs.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !controller_->feedback_line->isVisible(); }, kWaitMs));

    page().macro_tableview->selectRowIndex(1);
    // Macro 2 was never saved with a mode, so it shows real delays with the delay field disabled.
    EXPECT_TRUE(page().recorddelay_radiobutton->isChecked());
    EXPECT_FALSE(page().delaytime_edit->isEnabled());
    page().macro_tableview->selectRowIndex(0);
    EXPECT_TRUE(page().defaultdelay_radiobutton->isChecked());
    EXPECT_FALSE(page().recorddelay_radiobutton->isChecked());
    // Returning to macro 1 brings back its stored mode and 250 ms.
    EXPECT_EQ(page().delaytime_edit->text(), "250");
    EXPECT_TRUE(page().delaytime_edit->isEnabled());

    // The page filled again from the store shows the same.
    page().initMacroList();
    // A full reload from the store gives the same mode and value.
    EXPECT_TRUE(page().defaultdelay_radiobutton->isChecked());
    EXPECT_EQ(page().delaytime_edit->text(), "250");
}

TEST_F(MacroPage, TheKeyboardLeavingEndsTheCaptureButNotTheRecordState) {
    addMacros(1);
    page().nodelay_radiobutton->click();
    page().record_button->click();
    press(kUsageA);
    release(kUsageA);

    // The keyboard disappears while the recording runs.
    source_->unplug();
    // Waits until the controller has dropped its HID device.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller_->kbHIDdevice; }, kWaitMs));
    // Gives queued work after the unplug 50 ms to run before the checks.
    QTest::qWait(50);
    EXPECT_FALSE(page().eventHandler);
    // What was captured before the unplug is already in the store, even though the page still says
    // it is recording.
    EXPECT_EQ(storedEvents(macroIdAt(0)), (std::vector<Event>{{2, kUsageA}, {3, kUsageA}}));
    EXPECT_EQ(page().macroRecordType, MacroRecordState::recording);
    EXPECT_EQ(page().record_button->text(), text(200));
    press(kUsageB);  // no longer captured
    release(kUsageB);
    // B was not captured: the list still holds only A's press and release.
    EXPECT_EQ(page().RecordListDatas.size(), 2);

    source_->replug();
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
    // Reconnecting is needed before downloads reach the keyboard again.
    controller_->keyboard_connect->click();
    // Forgets the reports received so far, so macroDownloads counts only what the stop sends.
    settled()->clearObservations();
    page().record_button->click();
    EXPECT_EQ(page().macroRecordType, MacroRecordState::idle);
    EXPECT_EQ(page().record_button->text(), text(201));
    // Stopping the recording after the replug sends the macro table exactly once.
    EXPECT_EQ(macroDownloads(), 1);
    expectKeyboardHoldsTheStoredMacros();
}

TEST_F(MacroPage, LeavingThePageStopsTheRecordingAndStoresIt) {
    addMacros(1);
    page().nodelay_radiobutton->click();
    page().record_button->click();
    press(kUsageB);
    release(kUsageB);
    // Switching to the lighting page ends the recording as if Stop had been clicked.
    controller_->light_btn->click();
    EXPECT_EQ(page().macroRecordType, MacroRecordState::idle);
    EXPECT_EQ(page().record_button->text(), text(201));
    EXPECT_FALSE(page().eventHandler);
    // Leaving also puts the insert kind back to delays, which has no key capture.
    EXPECT_TRUE(page().delayevent_radiobutton->isChecked());
    EXPECT_EQ(storedEvents(macroIdAt(0)), (std::vector<Event>{{2, kUsageB}, {3, kUsageB}}));
    expectKeyboardHoldsTheStoredMacros();
    // Keys on another page reach neither the macro nor the insert field.
    press(kUsageA);
    release(kUsageA);
    EXPECT_EQ(page().RecordListDatas.size(), 2);
    EXPECT_TRUE(page().insertevent_edit->text().isEmpty());
}

// Adds kMaxMacroCount - 1 macros straight to the store, so that New makes exactly the last one
// allowed.
TEST_F(MacroPage, AHundredMacrosDisableNew) {
    for (int i = 1; i < Page::kMaxMacroCount; ++i) {
        ASSERT_GT(store().addMacroProfile("Macro " + std::to_string(i)), 0);
    }
    // Reloads the page so that it sees the macros added behind its back.
    page().initMacroList();
    EXPECT_TRUE(page().macro_btn_newmacro->isEnabled());
    page().macro_btn_newmacro->click();
    EXPECT_EQ(page().MacroListDatas.size(), Page::kMaxMacroCount);
    // The new macro takes the only free number, 100.
    EXPECT_EQ(macroNames().last(), "Macro 100");
    EXPECT_FALSE(page().macro_btn_newmacro->isEnabled());
    EXPECT_FALSE(page().macro_btn_duplicate->isEnabled());  // a copy is one more macro too
    // Calling the actions directly, past the disabled buttons, still adds nothing: the store keeps
    // kMaxMacroCount.
    page().addMacroData();
    page().button_action_duplicatemacro();
    std::vector<MacroInfo> macros;
    EXPECT_EQ(store().queryAllMacroData(macros), Page::kMaxMacroCount);
    expectKeyboardHoldsTheStoredMacros();

    // Deletes the selected macro, the one New just added, which frees a place and enables New
    // again.
    page().macro_btn_deletemacro->click();
    EXPECT_TRUE(page().macro_btn_newmacro->isEnabled());
}

// While the local monitor runs, keys go to it only: the lists take no keys, whatever widget
// the window system hands them to.
TEST_F(MacroPage, KeysForTheMonitorDoNotMoveTheListSelection) {
    struct Case {
        const char* name;
        bool recording;
    };
    addMacros(3);
    // Once with the insert field's key capture and once with a recording. In both cases macro row
    // 1 and event row 1 are selected first.
    for (const Case c : {Case{"choosing a key to insert", false}, Case{"recording", true}}) {
        SCOPED_TRACE(c.name);
        // Selecting macro row 1 is part of setEvents.
        setEvents(1, {{1, 1}, {1, 2}, {1, 3}});
        page().record_tableview->selectRowIndex(1);
        if (c.recording) {
            page().nodelay_radiobutton->click();
            page().record_button->click();
        } else {
            page().keyboardevent_radiobutton->click();
            focus(page().insertevent_edit);
        }
        ASSERT_TRUE(page().eventHandler);
        // The keys go to each list, to the macro list's viewport and to the window itself.
        for (QWidget* target :
             {static_cast<QWidget*>(page().macro_tableview.data()),
              static_cast<QWidget*>(page().record_tableview.data()), page().macro_tableview->viewport(),
              static_cast<QWidget*>(controller_.get())}) {
            // Down and Home move a list's selection; "m" searches it.
            key(QEvent::KeyPress, 0x51, target, Qt::Key_Down);
            key(QEvent::KeyRelease, 0x51, target, Qt::Key_Down);
            key(QEvent::KeyPress, 0x4A, target, Qt::Key_Home);
            key(QEvent::KeyRelease, 0x4A, target, Qt::Key_Home);
            key(QEvent::KeyPress, 0x10, target, Qt::Key_M);
            key(QEvent::KeyRelease, 0x10, target, Qt::Key_M);
        }
        EXPECT_EQ(page().macro_tableview->selectedRow(), 1);
        EXPECT_EQ(page().macroSelectIndex, 1);
        EXPECT_EQ(page().macroRecordType,
                  c.recording ? MacroRecordState::recording : MacroRecordState::idle);
        if (c.recording) {
            // 4 targets times 3 keys times press and release gives 24 events.
            EXPECT_EQ(page().RecordListDatas.size(), 4 * 6);  // every key of every target
            page().record_button->click();
            // In no-delay mode all 24 captured events are stored, with no delays between them.
            EXPECT_EQ(storedEvents(macroIdAt(1)).size(), 24u);
        } else {
            EXPECT_EQ(page().record_tableview->selectedRow(), 1);
            // The insert field shows the last key captured, M.
            EXPECT_EQ(page().insertevent_edit->text(), "M");
        }
    }
}

TEST_F(MacroPage, RecordingTakesTheKeysFromTheTextFields) {
    addMacros(1);
    // A default delay of 40 applies to this recording.
    page().defaultdelay_radiobutton->click();
    page().delaytime_edit->setText("40");
    page().record_button->click();
    // While recording, the default delay field cannot take the focus.
    EXPECT_EQ(page().delaytime_edit->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(page().macro_tableview->isEnabled());
    EXPECT_FALSE(page().macro_btn_newmacro->isEnabled());
    // A key sent to the field is recorded, not typed.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, *nativeScanCodeForHidUsage(0x22), 0, 0,
                    QStringLiteral("5"));
    event.setTimestamp(++timestamp_);
    // Usage 0x22 is the 5 key. The event carries the text "5", which would type a digit if the
    // field took it.
    QApplication::sendEvent(page().delaytime_edit, &event);
    EXPECT_EQ(page().delaytime_edit->text(), "40");
    // The press is the one event recorded.
    EXPECT_EQ(page().RecordListDatas.size(), 1);
    page().macro_btn_save->click();  // stops the recording too
    EXPECT_EQ(page().macroRecordType, MacroRecordState::idle);
    EXPECT_EQ(page().delaytime_edit->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(page().macro_tableview->isEnabled());
    // Only the press is stored. With a single event there is nothing to put the 40 ms default
    // delay between.
    EXPECT_EQ(storedEvents(macroIdAt(0)), (std::vector<Event>{{2, 0x22}}));
}

TEST_F(MacroPage, AMacroIsRenamedInPlaceWithAtMost30Characters) {
    addMacros(1);
    const QString longName = QStringLiteral("A name that is longer than thirty characters");
    struct Case {
        QString typed;
        QString kept;
    };
    // The cases run in order, so the blank name brings back the 30-character name kept by the case
    // before.
    const Case cases[] = {
        {"Copy line", "Copy line"},
        {longName, longName.left(30)},
        {"   ", longName.left(30)},  // a blank name is refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        PageListTable* list = page().macro_tableview;
        // Opens the list's inline editor on row 0.
        list->edit(list->model()->index(0, 0));
        auto* editor = list->findChild<QLineEdit*>(QStringLiteral("macroNameEditor"));
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed);
        auto* names = qobject_cast<MacroListDelegate*>(list->itemDelegate());
        ASSERT_NE(names, nullptr);
        // The spy is set up before Return so that it cannot miss the signal.
        QSignalSpy edited(names, &MacroListDelegate::nameEdited);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return ends the edit as a user's Enter would.
        QApplication::sendEvent(editor, &enter);
        // The edit reaches the page from the event queue once the list is done with the editor.
        ASSERT_TRUE(edited.wait(kWaitMs));
        MacroInfo info;
        ASSERT_TRUE(store().queryMacroInfo(macroIdAt(0), info));
        // The store, the page's data and the view all show the kept name.
        EXPECT_EQ(QString::fromStdString(info.macroName), c.kept);
        EXPECT_EQ(macroNames(), QStringList{c.kept});
        EXPECT_EQ(list->rows().at(0).value("text").toString(), c.kept);
    }
}

TEST_F(MacroPage, TheLanguageSwitchLabelsThePage) {
    addMacros(1);
    // Recording is on, so the record button must show the recording label after each switch.
    page().record_button->click();
    for (int language : {kLanguageSimplifiedChinese, kLanguageEnglish}) {
        SCOPED_TRACE(language);
        setCurLanguage(language);
        controller_->LanguageSwicth();
        const std::vector<std::pair<QString, int>> shown = {
            {page().macro_label_macrolist->text(), 180},
            {page().macro_label_recordlist->text(), 181},
            {page().macro_btn_newmacro->text(), 182},
            {page().macro_btn_deletemacro->text(), 183},
            {page().macro_label_insertevent->text(), 188},
            {page().macro_btn_save->text(), 193},
            {page().keyboardevent_radiobutton->text(), 189},
            {page().delayevent_radiobutton->text(), 191},
            {page().mouseevent_radiobutton->text(), 190},
            {page().insertevent_button->text(), 192},
            {page().recorddelay_radiobutton->text(), 184},
            {page().nodelay_radiobutton->text(), 185},
            {page().defaultdelay_radiobutton->text(), 186},
            {page().record_button->text(), 200},
        };
        for (const auto& [shownText, key] : shown) {
            EXPECT_EQ(shownText, text(key)) << key;
        }
        ASSERT_EQ(page().insertevent_combox->count(), 2);
        EXPECT_EQ(page().insertevent_combox->itemText(1), text(231));
        // The switch resets neither chooser's current index.
        EXPECT_EQ(page().insertevent_combox->currentIndex(), 0);
        ASSERT_EQ(page().mousevent_combox->count(), 3);
        EXPECT_EQ(page().mousevent_combox->itemText(2), text(234));
        EXPECT_EQ(page().mousevent_combox->currentIndex(), 0);
    }
    page().record_button->click();
    // Stopping brings back the idle label in the last language set, English.
    EXPECT_EQ(page().record_button->text(), text(201));
}

// A long recording stops at the limit of the keyboard's macro memory with a message; what was
// recorded up to it is stored and reaches the keyboard.
TEST_F(MacroPage, ARecordingStopsAtTheMacroMemoryLimitAndKeepsWhatFits) {
    addMacros(1);
    page().recorddelay_radiobutton->click();
    page().record_button->click();
    // About 180 typed characters with their delays need more than the memory holds.
    for (int i = 0; i < 400 && page().macroRecordType == MacroRecordState::recording; ++i) {
        const int usage = i % 2 == 0 ? kUsageA : kUsageB;
        now_ += 40;
        press(usage);
        now_ += 60;
        release(usage);
    }
    ASSERT_EQ(page().macroRecordType, MacroRecordState::idle) << "the recording went on";
    EXPECT_EQ(page().record_button->text(), text(201));
    EXPECT_FALSE(page().eventHandler);
    // The message names the limit of 2500 bytes.
    expectAlert(721, text(723).arg(2500));
    // One macro: 8 bytes, then 4 per event up to 2,500 bytes.
    const std::vector<Event> stored = storedEvents(macroIdAt(0));
    // 8 bytes for the macro plus 623 events at 4 bytes each is exactly 2500. The first event is
    // A's press, since the recording has no leading delay.
    EXPECT_EQ(stored.size(), 623u);
    EXPECT_EQ(stored.front(), (Event{2, kUsageA}));
    expectKeyboardHoldsTheStoredMacros();
    // At exactly the limit the gauge shows 100 % but is not full. Full means past the limit.
    EXPECT_EQ(page().macro_memory_gauge->percent(), 100);
    EXPECT_FALSE(page().macro_memory_gauge->full());
    // Keys after the stop are not recorded.
    press(kUsageA);
    release(kUsageA);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Keys after the stop still find no capture, so the list keeps 623 events.
    EXPECT_EQ(page().RecordListDatas.size(), 623);
}

// An insert or a new macro that would pass the limit is refused with a message naming it.
TEST_F(MacroPage, EditsThatWouldPassTheMacroMemoryLimitAreRefused) {
    addMacros(2);
    setDelays(0, 620);  // 8 + 8 + 2,480 = 2,496 bytes
    // Sends the 2496 bytes, so that the refused edits below can be shown to send nothing more.
    page().SaveMacroToKeyboard();
    EXPECT_EQ(page().macro_memory_gauge->percent(), 100);  // 99.84 % rounded up
    EXPECT_FALSE(page().macro_memory_gauge->full());
    expectKeyboardHoldsTheStoredMacros();
    const int downloads = macroDownloads();

    // A mouse click (two events, 8 bytes) would pass it; a delay (4 bytes) fits exactly.
    page().mouseevent_radiobutton->click();
    // 2496 plus 8 for the mouse press and release is 2504, over 2500, so the alert names both
    // numbers.
    page().insertevent_button->click();
    expectAlert(721, text(722).arg(2504).arg(2500));
    EXPECT_EQ(storedEvents(macroIdAt(0)).size(), 620u);
    EXPECT_EQ(page().RecordListDatas.size(), 620);
    EXPECT_EQ(macroDownloads(), downloads);

    // A new macro needs 8 bytes, which also gives 2504.
    page().macro_btn_newmacro->click();
    expectAlert(721, text(722).arg(2504).arg(2500));
    EXPECT_EQ(page().MacroListDatas.size(), 2);

    page().delayevent_radiobutton->click();
    page().insertevent_edit->setText("5");
    // A 4-byte delay brings the total to exactly 2500, so it is stored and sent.
    page().insertevent_button->click();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(storedEvents(macroIdAt(0)).size(), 621u);
    EXPECT_EQ(macroDownloads(), downloads + 1);
    expectKeyboardHoldsTheStoredMacros();
    EXPECT_EQ(page().macro_memory_gauge->percent(), 100);
}

// Macros stored past the limit (by an earlier version) are kept and shown in red with what it
// means; nothing is sent until they fit again.
TEST_F(MacroPage, MacrosStoredPastTheLimitAreKeptShownInRedAndSentOnceTheyFit) {
    addMacros(2);
    // The second macro gets two delays, and that state is sent while it still fits.
    setDelays(1, 2);
    page().SaveMacroToKeyboard();
    // 803 delays written straight to the store take macro 1 to 8 + 3212 bytes.
    setDelays(0, 803);
    page().initMacroList();
    const QString note = text(724).arg(3236).arg(2500);
    // (8 + 3212) + (8 + 8) = 3236 bytes, 129.44 % of 2500, shown rounded up as 130.
    EXPECT_EQ(page().macro_memory_gauge->percent(), 130);
    EXPECT_TRUE(page().macro_memory_gauge->full());
    EXPECT_EQ(page().macro_memory_gauge->note(), note);
    EXPECT_EQ(page().macro_memory_gauge->shareText(), "130 %");
    EXPECT_EQ(storedEvents(macroIdAt(0)).size(), 803u);

    // Deleting one event still leaves too much: stored, not sent, still said.
    settled()->clearObservations();
    // Selects the long macro and its first event.
    page().macro_tableview->selectRowIndex(0);
    page().record_tableview->selectRowIndex(0);
    page().record_btn_delete->click();
    // One event less is 3232 bytes, still over the limit, so nothing is sent.
    EXPECT_EQ(storedEvents(macroIdAt(0)).size(), 802u);
    EXPECT_EQ(macroDownloads(), 0);
    EXPECT_TRUE(page().macro_memory_gauge->full());
    EXPECT_EQ(page().macro_memory_gauge->note(), text(724).arg(3232).arg(2500));

    // Without the long macro the rest fits and reaches the keyboard.
    page().macro_btn_deletemacro->click();
    // Deletes the selected long macro. The 16 bytes left fit, and they are sent once.
    EXPECT_EQ(macroDownloads(), 1);
    expectKeyboardHoldsTheStoredMacros();
    EXPECT_FALSE(page().macro_memory_gauge->full());
    EXPECT_TRUE(page().macro_memory_gauge->note().isEmpty());
    EXPECT_EQ(page().macro_memory_gauge->percent(), 1);  // 8 + 8 bytes
}

// Keys reach the insert field only while it has the focus and "Keyboard" is the kind to
// insert: Return that ends a rename and digits typed into the default delay never do.
TEST_F(MacroPage, KeysReachTheInsertFieldOnlyWhileItHasTheFocus) {
    addMacros(1);
    page().keyboardevent_radiobutton->click();
    // HID usages for Return and the 5 key.
    constexpr int kUsageReturn = 0x28;
    constexpr int kUsage5 = 0x22;

    PageListTable* list = page().macro_tableview;
    list->edit(list->model()->index(0, 0));
    auto* editor = list->findChild<QLineEdit*>(QStringLiteral("macroNameEditor"));
    ASSERT_NE(editor, nullptr);
    editor->setText("Copy line");
    auto* names = qobject_cast<MacroListDelegate*>(list->itemDelegate());
    ASSERT_NE(names, nullptr);
    QSignalSpy edited(names, &MacroListDelegate::nameEdited);
    // The rename editor has the focus, with keyboard insertion chosen but the insert field not
    // focused.
    focus(editor);
    // This Return ends the rename instead of becoming the key to insert.
    key(QEvent::KeyPress, kUsageReturn, editor, Qt::Key_Return);
    key(QEvent::KeyRelease, kUsageReturn, editor, Qt::Key_Return);
    ASSERT_TRUE(edited.wait(kWaitMs));
    EXPECT_EQ(macroNames(), QStringList{"Copy line"});

    page().defaultdelay_radiobutton->click();
    // Default delay mode enables the field so that it can take the focus.
    focus(page().delaytime_edit);
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, *nativeScanCodeForHidUsage(kUsage5), 0,
                    0, QStringLiteral("5"));
    digit.setTimestamp(++timestamp_);
    QApplication::sendEvent(page().delaytime_edit, &digit);
    key(QEvent::KeyRelease, kUsage5, page().delaytime_edit);
    // The field had a value before, so only its last character is checked.
    EXPECT_TRUE(page().delaytime_edit->text().endsWith("5"));  // the field got its digit

    EXPECT_TRUE(page().insertevent_edit->text().isEmpty());
    const int downloads = macroDownloads();
    // With the insert field still empty, Insert stores and sends nothing.
    page().insertevent_button->click();
    EXPECT_TRUE(storedEvents(macroIdAt(0)).empty());
    EXPECT_EQ(macroDownloads(), downloads);

    // In the field, a key is taken, Return too, and nothing else gets it.
    focus(page().insertevent_edit);
    // With the insert field focused, Return is captured and shown by its key name.
    key(QEvent::KeyPress, kUsageReturn, page().insertevent_edit, Qt::Key_Return);
    key(QEvent::KeyRelease, kUsageReturn, page().insertevent_edit, Qt::Key_Return);
    EXPECT_EQ(page().insertevent_edit->text(), "Enter");
    EXPECT_TRUE(page().insertevent_edit->hasFocus());
    page().insertevent_button->click();
    // The captured key is inserted as a press and release.
    EXPECT_EQ(storedEvents(macroIdAt(0)), (std::vector<Event>{{2, kUsageReturn}, {3, kUsageReturn}}));
    expectKeyboardHoldsTheStoredMacros();
}

// A key that plays a macro shows the macro's new name after a rename, in the store, on the key
// picture and in its tool-tip.
TEST_F(MacroPage, KeysThatPlayARenamedMacroShowItsNewName) {
    // The key bound to macro 1 must follow the macro's new name.
    addMacros(1);
    ProfileKey bound;
    bound.profId = 1;
    bound.keyValue = kUsageA;
    bound.macroType = 4;
    bound.macroValue = macroIdAt(0);
    bound.macroDesc = "Macro 1";
    ASSERT_GT(store().addKeyProfile(bound), 0);
    controller_->selectProfile(1);

    // Renames through the page, not through the inline editor.
    page().renameMacro(0, "Copy line");
    ProfileKey key;
    // The binding's stored description now holds the new name.
    ASSERT_TRUE(store().queryKeyProfile(1, 0, kUsageA, key));
    EXPECT_EQ(key.macroDesc, "Copy line");

    // The key picture sits on the custom key page.
    controller_->customkey_btn->click();
    KeyboardView& picture = *controller_->keyPage().customkey_keyboardctrl;
    EXPECT_EQ(picture.keyMacro(kLayoutA), "Copy line");
    // Hovering the key's centre opens its tool-tip.
    const QPointF centre = picture.keyRectInView(kLayoutA).center();
    QMouseEvent move(QEvent::MouseMove, centre, picture.mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&picture, &move);
    ASSERT_NE(controller_->keyPage().keyboardToolTips, nullptr);
    // The tool-tip shows the name followed by " (" and further text.
    EXPECT_TRUE(
        controller_->keyPage().keyboardToolTips->label_keymacro()->text().startsWith("Copy line ("));
}

}  // namespace

namespace {

// HID usages for V, left Control and left Shift.
constexpr int kUsageV = 0x19;
constexpr int kUsageLeftControl = 0xE0;
constexpr int kUsageLeftShift = 0xE1;

// The editing comforts of the event list and the macro list, driven by clicks and keys.
class MacroEditComforts : public MacroPage {
protected:
    // A row's centre in the viewport's coordinates, the ones the mouse helpers use.
    QPoint rowCentre(int row) {
        return page()
            .record_tableview->visualRect(page().record_tableview->model()->index(row, 0))
            .center();
    }
    // As the window system delivers a double click: a click, then the second press as a double
    // click.
    void doubleClickRow(int row) {
        QWidget* viewport = page().record_tableview->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCentre(row));
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCentre(row));
    }
    // Drags event `from` with the mouse and drops it at `at` in the list's viewport.
    void dragRow(int from, QPoint at) {
        // Press, a move just past the drag distance to start the drag, a move to `at`, and then
        // the release that drops it.
        QWidget* viewport = page().record_tableview->viewport();
        const QPoint start = rowCentre(from);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
        for (const QPoint& p : {start + QPoint(0, QApplication::startDragDistance() + 1), at}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(p), viewport->mapToGlobal(QPointF(p)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    }
    // The event list's delegate, which emits the edit signals the tests wait for.
    MacroListDelegate* eventDelegate() {
        return qobject_cast<MacroListDelegate*>(page().record_tableview->itemDelegate());
    }
    // The open inline editor with this object name, or null when none is open.
    QLineEdit* eventEditor(const char* name) {
        return page().record_tableview->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
};

TEST_F(MacroEditComforts, ADoubleClickedDelayIsEditedInPlace) {
    addMacros(1);
    setEvents(0, {{2, kUsageA}, {1, 30}, {3, kUsageA}});
    // The window must be active for the inline editor to get the focus.
    controller_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller_.get()));
    struct Case {
        const char* typed;
        std::vector<Event> stored;
        bool refused;
    };
    // The cases run in order: the refused texts leave the 60000 that the case before stored.
    const Case cases[] = {
        {"75", {{2, kUsageA}, {1, 75}, {3, kUsageA}}, false},
        {"70000", {{2, kUsageA}, {1, 60000}, {3, kUsageA}}, false},  // at most the field's limit
        {"1.5", {{2, kUsageA}, {1, 60000}, {3, kUsageA}}, true},
        {"abc", {{2, kUsageA}, {1, 60000}, {3, kUsageA}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int downloads = macroDownloads();
        doubleClickRow(1);
        QLineEdit* editor = eventEditor(MacroListDelegate::kDelayEditorName);
        ASSERT_NE(editor, nullptr);
        // The editor opens holding the delay's current value.
        EXPECT_EQ(editor->text(), QString::number(page().RecordListDatas.at(1).value));
        editor->setText(QString::fromLatin1(c.typed));
        QSignalSpy edited(eventDelegate(), &MacroListDelegate::delayEdited);
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit reaches the page through the event loop, so the test waits for the signal.
        ASSERT_TRUE(edited.wait(kWaitMs));
        EXPECT_EQ(storedEvents(macroIdAt(0)), c.stored);
        if (c.refused) {
            expectAlert(725, text(726));
            EXPECT_EQ(macroDownloads(), downloads);
        } else {
            EXPECT_EQ(alert(), nullptr);
            EXPECT_EQ(macroDownloads(), downloads + 1);
            expectKeyboardHoldsTheStoredMacros();
        }
        // The edited row stays selected after the edit, accepted or refused.
        EXPECT_EQ(page().record_tableview->selectedRow(), 1);
    }
    // Mouse rows are not edited in place.
    setEvents(0, {{4, 1}, {5, 1}});
    doubleClickRow(0);
    EXPECT_EQ(eventEditor(MacroListDelegate::kDelayEditorName), nullptr);
    EXPECT_EQ(eventEditor(MacroListDelegate::kKeyEditorName), nullptr);
}

// The key of a key row is chosen by pressing it in the row's field; the keystroke reaches no
// other control, and the press and its own release change together.
TEST_F(MacroEditComforts, ADoubleClickedKeyTakesTheNextKeyPressed) {
    addMacros(1);
    // Control held around A, with a delay between A's press and release.
    setEvents(0, {{2, kUsageLeftControl}, {2, kUsageA}, {1, 20}, {3, kUsageA}, {3, kUsageLeftControl}});
    page().delayevent_radiobutton->click();  // no key monitor for the insert field
    EXPECT_FALSE(page().eventHandler);
    controller_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller_.get()));
    // Row 3 is A's release.
    doubleClickRow(3);
    QLineEdit* editor = eventEditor(MacroListDelegate::kKeyEditorName);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->placeholderText(), text(943));
    QSignalSpy chosen(eventDelegate(), &MacroListDelegate::keyChosen);
    key(QEvent::KeyPress, kUsageV, editor);
    key(QEvent::KeyRelease, kUsageV, editor);
    ASSERT_TRUE(chosen.wait(kWaitMs));
    // Pressing V changes A's release and its partner press at row 1. Control's pair and the delay
    // stay.
    EXPECT_EQ(storedEvents(macroIdAt(0)),
              (std::vector<Event>{
                  {2, kUsageLeftControl}, {2, kUsageV}, {1, 20}, {3, kUsageV}, {3, kUsageLeftControl}}));
    EXPECT_EQ(QString::fromStdString(page().RecordListDatas.at(1).description), "V");
    expectKeyboardHoldsTheStoredMacros();
    // The key went to the row's editor only, not to the insert field.
    EXPECT_TRUE(page().insertevent_edit->text().isEmpty());
    EXPECT_EQ(page().record_tableview->selectedRow(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!page().eventHandler, kWaitMs);  // the capture ended with the edit
}

TEST_F(MacroEditComforts, EventsMoveByButtonsAndByDraggingAndTheSelectionFollows) {
    addMacros(1);
    setEvents(0, {{2, kUsageA}, {1, 5}, {3, kUsageA}, {1, 9}});
    // Row 3, {1,9}, is the last row, so Move Down is disabled.
    page().record_tableview->selectRowIndex(3);
    EXPECT_FALSE(page().record_btn_movedown->isEnabled());
    page().record_btn_moveup->click();
    EXPECT_EQ(storedEvents(macroIdAt(0)),
              (std::vector<Event>{{2, kUsageA}, {1, 5}, {1, 9}, {3, kUsageA}}));
    // The selection follows the moved event to row 2.
    EXPECT_EQ(page().recordSelectIndex, 2);
    EXPECT_EQ(page().record_tableview->selectedRow(), 2);
    expectKeyboardHoldsTheStoredMacros();

    // The release one up, before the delays; once more would put it before its press.
    page().record_tableview->selectRowIndex(3);
    // Row 3 is now A's release. Two moves up take it to row 1, just after its press.
    page().record_btn_moveup->click();
    page().record_btn_moveup->click();
    EXPECT_EQ(storedEvents(macroIdAt(0)),
              (std::vector<Event>{{2, kUsageA}, {3, kUsageA}, {1, 5}, {1, 9}}));
    EXPECT_EQ(page().recordSelectIndex, 1);
    const int downloads = macroDownloads();
    // Another move up would put the release before its press, so it is refused, and nothing
    // changes or is sent.
    page().record_btn_moveup->click();
    expectAlert(938, text(939));
    EXPECT_EQ(storedEvents(macroIdAt(0)),
              (std::vector<Event>{{2, kUsageA}, {3, kUsageA}, {1, 5}, {1, 9}}));
    EXPECT_EQ(macroDownloads(), downloads);
    EXPECT_EQ(page().recordSelectIndex, 1);

    // Dragging the last delay to the top, then the press below its release (refused).
    dragRow(3, rowCentre(0) - QPoint(0, 5));
    EXPECT_EQ(storedEvents(macroIdAt(0)),
              (std::vector<Event>{{1, 9}, {2, kUsageA}, {3, kUsageA}, {1, 5}}));
    EXPECT_EQ(page().record_tableview->selectedRow(), 0);
    expectKeyboardHoldsTheStoredMacros();
    // Dropping the press below row 3's centre would put it after its release, so the drop is
    // refused.
    dragRow(1, rowCentre(3) + QPoint(0, 10));
    expectAlert(938, text(939));
    EXPECT_EQ(storedEvents(macroIdAt(0)),
              (std::vector<Event>{{1, 9}, {2, kUsageA}, {3, kUsageA}, {1, 5}}));
    // A drop where the row already is changes nothing.
    dragRow(2, rowCentre(2) + QPoint(0, 8));
    EXPECT_EQ(alert(), nullptr);
    // Only the successful drag sent a table since the count at the refused move up.
    EXPECT_EQ(macroDownloads(), downloads + 1);
}

TEST_F(MacroEditComforts, TheChosenDefaultDelayIsPutBetweenTheEvents) {
    addMacros(1);
    setEvents(0, {{2, kUsageA}, {1, 120}, {3, kUsageA}, {2, kUsageB}, {3, kUsageB}});
    // Apply is only available in default delay mode.
    EXPECT_FALSE(page().delay_btn_apply->isEnabled());  // recorded delays are chosen
    page().defaultdelay_radiobutton->click();
    EXPECT_TRUE(page().delay_btn_apply->isEnabled());
    page().delaytime_edit->setText("40");
    // The recorded 120 ms delay goes, and 40 ms is put between each pair of neighbouring events:
    // four events give three delays.
    page().delay_btn_apply->click();
    EXPECT_EQ(storedEvents(macroIdAt(0)),
              (std::vector<Event>{
                  {2, kUsageA}, {1, 40}, {3, kUsageA}, {1, 40}, {2, kUsageB}, {1, 40}, {3, kUsageB}}));
    MacroInfo info;
    ASSERT_TRUE(store().queryMacroInfo(macroIdAt(0), info));
    // Applying also saves the mode as type 2 with 40 ms, as Save does.
    EXPECT_EQ(info.delayType, 2);
    EXPECT_EQ(info.delayTime, 40);
    expectKeyboardHoldsTheStoredMacros();
    EXPECT_TRUE(page().defaultdelay_radiobutton->isChecked());

    // A delay that is not a whole number is refused.
    const int downloads = macroDownloads();
    // The space makes the value no whole number.
    page().delaytime_edit->setText("4 0");
    page().delay_btn_apply->click();
    expectAlert(725, text(726));
    EXPECT_EQ(macroDownloads(), downloads);
}

TEST_F(MacroEditComforts, TypedTextBecomesKeyEventsAndTheRestIsListed) {
    addMacros(1);
    setEvents(0, {{1, 5}});
    // H, i and ! can be typed. The é cannot, and it is named in the alert.
    page().typetext_edit->setText(QStringLiteral("Hi!é"));
    page().typetext_button->click();
    expectAlert(941, text(942).arg(QStringLiteral("é")));
    // Appended after the delay. H and ! are typed with Shift held around the key. HID usage 0x0B
    // is H, 0x0C is I, and 0x1E is the 1 key, which gives ! with Shift.
    EXPECT_EQ(storedEvents(macroIdAt(0)), (std::vector<Event>{{1, 5},
                                                              {2, kUsageLeftShift},
                                                              {2, 0x0B},
                                                              {3, 0x0B},
                                                              {3, kUsageLeftShift},
                                                              {2, 0x0C},
                                                              {3, 0x0C},
                                                              {2, kUsageLeftShift},
                                                              {2, 0x1E},
                                                              {3, 0x1E},
                                                              {3, kUsageLeftShift}}));
    // The field is emptied once its text has been inserted.
    EXPECT_TRUE(page().typetext_edit->text().isEmpty());
    expectKeyboardHoldsTheStoredMacros();

    // Before the selected event; Return in the field types too. Nothing typeable: nothing stored.
    page().record_tableview->selectRowIndex(0);
    page().typetext_edit->setText(QStringLiteral("a"));
    // Return in the field inserts as the button does. The selected row 0, {1,5}, is still there.
    QTest::keyClick(page().typetext_edit, Qt::Key_Return);
    // The a goes before the selected delay: its press and release take rows 0 and 1, and the delay
    // moves to row 2.
    EXPECT_EQ(storedEvents(macroIdAt(0)).at(0), (Event{2, kUsageA}));
    EXPECT_EQ(storedEvents(macroIdAt(0)).at(2), (Event{1, 5}));
    const int downloads = macroDownloads();
    page().typetext_edit->setText(QStringLiteral("中文"));
    page().typetext_button->click();
    // Nothing can be typed, so the alert lists both characters separated by a space, and the 13
    // events stay.
    expectAlert(941, text(942).arg(QStringLiteral("中 文")));
    EXPECT_EQ(storedEvents(macroIdAt(0)).size(), 13u);
    EXPECT_EQ(macroDownloads(), downloads);

    // Text that would pass the macro memory is refused with the limit.
    setDelays(0, 622);  // 8 + 2,488 bytes
    // 622 delays are 8 + 2488 = 2496 bytes. Typing a adds a press and a release, 8 bytes, giving
    // 2504.
    page().typetext_edit->setText(QStringLiteral("a"));
    page().typetext_button->click();
    expectAlert(721, text(722).arg(2504).arg(2500));
    EXPECT_EQ(storedEvents(macroIdAt(0)).size(), 622u);
}

TEST_F(MacroEditComforts, AMacroIsDuplicatedWithItsEventsAndDelayModeAndSelected) {
    addMacros(1);
    page().renameMacro(0, "Copy line");
    setEvents(0, {{2, kUsageA}, {1, 50}, {3, kUsageA}});
    page().defaultdelay_radiobutton->click();
    page().delaytime_edit->setText("50");
    // Saves default delay mode with 50 ms, which the copy must carry over.
    page().macro_btn_save->click();

    page().macro_btn_duplicate->click();
    // The copy goes at the end as the name plus " copy", and it is selected with the original's
    // events loaded.
    EXPECT_EQ(macroNames(), (QStringList{"Copy line", "Copy line copy"}));
    EXPECT_EQ(page().macroSelectIndex, 1);
    EXPECT_EQ(page().macro_tableview->selectedRow(), 1);
    EXPECT_EQ(storedEvents(macroIdAt(1)), storedEvents(macroIdAt(0)));
    EXPECT_EQ(page().RecordListDatas.size(), 3);
    EXPECT_TRUE(page().defaultdelay_radiobutton->isChecked());
    EXPECT_EQ(page().delaytime_edit->text(), "50");
    expectKeyboardHoldsTheStoredMacros();

    // The next copy of the same macro takes the next free number.
    page().macro_tableview->selectRowIndex(0);
    page().macro_btn_duplicate->click();
    // Another copy of the same macro gets " copy 2" because " copy" is taken.
    EXPECT_EQ(macroNames(), (QStringList{"Copy line", "Copy line copy", "Copy line copy 2"}));

    // A copy that would pass the macro memory is refused with the limit.
    setDelays(0, 600);  // 3 * 8 + 2 * 12 + 2,400 bytes
    // 3 macros at 8 bytes, two of them with 3 events at 12 bytes, and 600 delays at 2400 bytes
    // give 2448.
    const int downloads = macroDownloads();
    page().macro_btn_duplicate->click();
    // A copy of the selected macro would add its 8 + 2400 bytes, giving 4856 against the limit of
    // 2500.
    expectAlert(721, text(722).arg(2448 + 8 + 2400).arg(2500));  // the copy's 8 + 2,400 more
    EXPECT_EQ(page().MacroListDatas.size(), 3);
    EXPECT_EQ(macroDownloads(), downloads);
}

TEST_F(MacroEditComforts, TheNewControlsFollowTheLanguage) {
    addMacros(1);
    for (int language : {kLanguageSimplifiedChinese, kLanguageTraditionalChinese, kLanguageEnglish}) {
        SCOPED_TRACE(language);
        setCurLanguage(language);
        controller_->LanguageSwicth();
        EXPECT_EQ(page().macro_btn_duplicate->text(), text(932));
        EXPECT_EQ(page().record_btn_moveup->toolTip(), text(930));
        EXPECT_EQ(page().record_btn_movedown->toolTip(), text(931));
        EXPECT_EQ(page().delay_btn_apply->text(), text(936));
        EXPECT_EQ(page().typetext_button->text(), text(934));
        EXPECT_EQ(page().typetext_edit->placeholderText(), text(935));
    }
}

// While a recording or the choice of a key to insert takes the keys, undo and redo by keys and
// buttons change nothing: the store, the keyboard and the recording stay as they are, and the
// feedback line says why. Once the keys are free again, undo works.
TEST_F(MacroPage, UndoAndRedoWaitWhileTheKeysAreTaken) {
    // Read-only view of the controller's undo history, used to count steps.
    const korvelin::EditHistory& history = controller_->core().history();
    for (int i = 0; i < 3; ++i) {
        addMacros(1);
        QCoreApplication::sendPostedEvents();  // each its own step
    }
    // Undoing the third new macro leaves two macros and a step to redo.
    controller_->undo_btn->click();  // one to redo as well
    ASSERT_TRUE(history.canRedo());
    ASSERT_EQ(page().MacroListDatas.size(), 2);
    page().macro_tableview->selectRowIndex(0);
    page().nodelay_radiobutton->click();
    page().record_button->click();
    press(kUsageA);
    release(kUsageA);
    page().record_button->click();
    QCoreApplication::sendPostedEvents();
    // Macro 0 now holds a stored recording, so the cases below have events to protect.
    ASSERT_EQ(storedEvents(macroIdAt(0)), (std::vector<Event>{{2, kUsageA}, {3, kUsageA}}));

    struct Case {
        const char* name;
        std::function<void()> takeKeys;
        std::function<void()> freeKeys;
        int why;
    };
    // Each case takes the keys one way and gives them back another. `why` is the feedback text
    // expected while they are taken.
    const Case cases[] = {
        {"recording",
         [&] {
             // B's press is captured but not yet stored when undo and redo are tried.
             page().record_button->click();
             press(kUsageB);
         },
         [&] { page().record_button->click(); }, 1050},
        {"choosing a key to insert",
         [&] {
             page().keyboardevent_radiobutton->click();
             focus(page().insertevent_edit);
         },
         [&] { focus(page().macro_tableview); }, 1051},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Event> stored = storedEvents(macroIdAt(0));
        const QStringList names = macroNames();
        // What the keyboard holds before the keys are taken, to show later that nothing was sent.
        const auto keyboardMacros = settled()->memory().macros;
        const std::size_t undoSteps = history.undoCount();
        const std::size_t redoSteps = history.redoCount();
        c.takeKeys();
        const MacroRecordState state = page().macroRecordType;
        const auto recorded = page().RecordListDatas;
        const QString keyToInsert = page().insertevent_edit->text();

        // Undo and both redo shortcuts sent to the window as key sequences.
        for (const QKeySequence& keys :
             {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
              QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
            QTest::keySequence(controller_.get(), keys);
        }
        // The undo and redo buttons are tried as well.
        controller_->undo_btn->click();
        controller_->redo_btn->click();

        EXPECT_EQ(controller_->feedback_line->text(), text(c.why));
        EXPECT_EQ(storedEvents(macroIdAt(0)), stored);
        EXPECT_EQ(macroNames(), names);
        EXPECT_EQ(settled()->memory().macros, keyboardMacros);
        EXPECT_EQ(history.undoCount(), undoSteps);
        EXPECT_EQ(history.redoCount(), redoSteps);
        EXPECT_EQ(page().macroRecordType, state);
        // The capture is still on: undo did not end the recording or the key choice.
        EXPECT_TRUE(page().eventHandler);
        EXPECT_EQ(page().RecordListDatas, recorded);
        EXPECT_EQ(page().insertevent_edit->text(), keyToInsert);

        c.freeKeys();
        QCoreApplication::sendPostedEvents();
        // Redo steps before the undo, to show that the undo did take a step.
        const std::size_t redoBefore = history.redoCount();
        controller_->undo_btn->click();
        EXPECT_EQ(history.redoCount(), redoBefore + 1) << "undo works again";
        // Redoing restores the state for the next case.
        controller_->redo_btn->click();
    }
}

}  // namespace
