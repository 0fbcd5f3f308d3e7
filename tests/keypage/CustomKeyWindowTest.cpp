// The custom-function window: each function type stored for the handed-over key, profile and
// layer through the core's key assignments, and the key table the virtual keyboard receives
// afterwards.

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue/CustomKeyCodeMap.h"
#include "Catalogue/KeyCode.h"
#include "Core/KeyboardCore.h"
#include "DownloadNames.h"
#include "Helper/CallBackFunctions.h"
#include "Helper/Keylogger.h"
#include "Helper/KeyloggerScanCodeMap.h"
#include "KeyPageFixture.h"
#include "Language/LanguageText.h"
#include "Protocol/SlotTables.h"
#include "View/KeyboardVIew/CustomKeyViewController.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/MainView/CustomKeyWindowController.h"

namespace {

constexpr int kKeyA = 4;            // key code of A
constexpr int kKeyIndexA = 56;      // its slot in the key table
constexpr int kTypeRowDefault = 0;  // rows of the function-type combo box
constexpr int kTypeRowKeyboard = 1;
constexpr int kTypeRowMouse = 2;
constexpr int kTypeRowMacro = 3;
constexpr int kTypeRowMultimedia = 4;
constexpr int kTypeRowMac = 5;

// Runs what the core posts when the test lets it, as the window's event loop would.
class PostingHost : public korvelin::CoreHost {
public:
    // Stores the call instead of running it, so the test decides when the core's posted work runs.
    void post(std::function<void()> call) override { posted_.push_back(std::move(call)); }
    void changeWaitsForKeyboard() override {}
    void changeNotTaken() override {}
    void changeNotStored() override {}

    // Loops until nothing is left, because a call may post further calls. The swap lets those new
    // calls collect in a fresh vector while the current batch runs.
    void runPosted() {
        while (!posted_.empty()) {
            std::vector<std::function<void()>> calls;
            calls.swap(posted_);
            for (const auto& call : calls) {
                call();
            }
        }
    }

private:
    std::vector<std::function<void()>> posted_;
};

class CustomKeyWindow : public ::testing::Test {
protected:
    // Points HOME and XDG_DATA_HOME at the temporary directory before the core is created. The
    // store must be open before its handle is taken. The transport is started before the keyboard
    // arrives, and profile 1 is selected because every target edits profile 1.
    CustomKeyWindow() {
        keyPageTestApplication();
        EXPECT_TRUE(dir.isValid());
        ::setenv("XDG_DATA_HOME", dir.path().toLocal8Bit().constData(), 1);
        ::setenv("HOME", dir.path().toLocal8Bit().constData(), 1);
        core = std::make_unique<korvelin::KeyboardCore>(host, "device_keyboard_81k_v2.sqlite3");
        core->openStore(DeviceSQLite::kFactoryLanguage);
        EXPECT_TRUE(core->storeOpen());
        db = core->store();
        core->startTransport(keyboard.configInterface());
        core->keyboardArrived(keyboard.configInterface());
        core->selectProfile(1);
        setCurrentKeyboardMaps();
        rebuildKeyCodeLists();
        // The held-key lists are global capture state, so each test starts with nothing held.
        pressedFlags.clear();
        pressedNormalKey.clear();
    }
    // Destroys the core in the destructor body, before any member, so it goes away while the
    // notification center, recorder, host and virtual keyboard still exist.
    ~CustomKeyWindow() override { core.reset(); }

    // Key A of profile 1 and `layer`, edited through the core's key assignments.
    CustomKeyTarget target(std::int64_t layer = 0) {
        CustomKeyTarget t;
        t.keyValue = kKeyA;
        t.profile = 1;
        t.layer = layer;
        t.description = QStringLiteral("A");
        t.keys = &core->keys();
        return t;
    }
    // The keyboard once every download queued so far has reached it.
    vkb::VirtualConfigKeyboard& settled() {
        // Runs the posted work, waits for the queued downloads, then runs whatever the finished
        // downloads posted.
        host.runPosted();
        EXPECT_TRUE(core->waitForDownloads(std::chrono::seconds(10))) << "downloads still queued";
        host.runPosted();
        return keyboard;
    }
    // The keyboard's decoded slot of a key on a layer (after at least one key-table download).
    vkb::KeySlotMeaning slotOf(int keyIndex, int layer = 0) {
        const auto memory = settled().memory();
        EXPECT_TRUE(memory.keyTable[layer].has_value()) << "no key table of layer " << layer;
        // When the layer has no key table, the failure is recorded and a default slot is returned
        // instead of an empty optional being dereferenced.
        if (!memory.keyTable[layer]) {
            return {};
        }
        return (*memory.keyTable[layer])[static_cast<std::size_t>(keyIndex)];
    }
    // Opens a window on key A of profile 1 and `layer`.
    std::unique_ptr<CustomKeyViewController> open(std::int64_t layer = 0,
                                                  Keylogger* keylogger = nullptr) {
        return std::make_unique<CustomKeyViewController>(target(layer), keylogger, &center);
    }

    // Returns the stored record for key A on profile 1 and `layer`, or nullopt when there is none.
    std::optional<ProfileKey> stored(std::int64_t layer = 0) {
        ProfileKey key;
        if (!db->queryKeyProfile(1, layer, kKeyA, key)) {
            return std::nullopt;
        }
        return key;
    }

    QTemporaryDir dir;
    vkb::VirtualConfigKeyboard keyboard;
    PostingHost host;
    std::unique_ptr<korvelin::KeyboardCore> core;
    DeviceSQLite* db = nullptr;  // the core's store
    NotificationCenter center;
    // Records only the notification that the custom-key window has closed.
    NotificationRecorder recorder{center, {notify::kCustomKeywindowCloseDid}};
};

TEST_F(CustomKeyWindow, OpensOnTheKeyWithDefaultFunctionChosen) {
    auto window = open();
    EXPECT_EQ(window->key_textfield->text(), "A");
    // The function-type list has six rows. Row 0 is selected, and its stored type value is 1. None
    // of the other input rows is shown.
    EXPECT_EQ(window->keyfunctype_combox->count(), 6);
    EXPECT_EQ(window->keyfunctype_combox->currentIndex(), 0);
    EXPECT_EQ(window->key_functiontypevalue, 1);
    EXPECT_TRUE(window->keyfunc_combox->isHidden());
    EXPECT_TRUE(window->keyfunc_edit->isHidden());
    EXPECT_TRUE(window->combox_macrotype->isHidden());
    EXPECT_TRUE(window->edit_macroplaytime->isHidden());
}

// The window opens on the key's stored assignment; Save without a change stores it again.
TEST_F(CustomKeyWindow, OpensOnTheStoredAssignmentAndSaveKeepsIt) {
    const std::int64_t first = db->addMacroProfile("First");
    const std::int64_t second = db->addMacroProfile("Second");
    ASSERT_GT(first, 0);
    struct Case {
        ProfileKey record;
        QString typeText;
        QString shown;  // the function combo box's text or the combination field's
        int playRow;    // -1: the play mode is hidden
        QString loopText;
    };
    // Builds a stored record for key A on profile 1 from its function type, three values and
    // description.
    const auto key = [](std::int64_t type, std::int64_t v1, std::int64_t v2, std::int64_t v3,
                        const char* text) { return ProfileKey{0, 0, 1, kKeyA, type, v1, v2, v3, text}; };
    setCurLanguage(kLanguageEnglish);
    // The types used here are 2 for Disable Keys, 3 for Keyboard Function, 4 for Macro, 6 for
    // Mouse, 7 for Multimedia and 8 for Mac Shortcut. A macro's values are the macro id, the play
    // mode and the loop count. For example, (4, second, 1, 17) opens on "Second" with play-mode
    // row 1 and "17" in the loop field.
    const Case cases[] = {
        {key(6, 3, 0, 0, "Middle Click"), "Mouse", "Middle Click", -1, ""},
        {key(7, 7, 0, 0, "Mute"), "Multimedia", "Mute", -1, ""},
        {key(8, 4, 0, 0, "Copy"), "Mac Shortcut", "Copy", -1, ""},
        {key(4, second, 1, 17, "Second"), "Macro", "Second", 1, "17"},
        {key(4, first, 2, 0, "First"), "Macro", "First", 2, ""},
        {key(3, 6, 224, 0, "Left Control + C"), "Keyboard Function", "Left Control + C", -1, ""},
        {key(3, 23, 0x03, 0, "Left Control + Left Shift + T"), "Keyboard Function",
         "Left Control + Left Shift + T", -1, ""},
        {key(3, 58, 0, 0, "F1"), "Keyboard Function", "F1", -1, ""},
        {key(2, 1, 0, 0, "Disable Keys"), "Disable Keys", "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.macroDesc);
        ASSERT_GT(db->addKeyProfile(c.record), 0);
        auto window = open();
        EXPECT_EQ(window->keyfunctype_combox->currentText(), c.typeText);
        EXPECT_EQ(window->key_functiontypevalue, c.record.macroType);
        // A keyboard function is shown in the combination field. The other types that have a
        // description are shown in the function combo box.
        if (c.record.macroType == 3) {
            EXPECT_FALSE(window->keyfunc_edit->isHidden());
            EXPECT_EQ(window->keyfunc_edit->text(), c.shown);
        } else if (!c.shown.isEmpty()) {
            EXPECT_FALSE(window->keyfunc_combox->isHidden());
            EXPECT_EQ(window->keyfunc_combox->currentText(), c.shown);
        }
        EXPECT_EQ(window->combox_macrotype->isHidden(), c.playRow < 0);
        if (c.playRow >= 0) {
            EXPECT_EQ(window->combox_macrotype->currentIndex(), c.playRow);
            EXPECT_EQ(window->edit_macroplaytime->isHidden(), c.loopText.isEmpty());
        }
        if (!c.loopText.isEmpty()) {
            EXPECT_EQ(window->edit_macroplaytime->text(), c.loopText);
        }
        // Saving without changing anything has to store the same type, values and description
        // again.
        window->keyAssignment();
        const auto again = stored();
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->macroType, c.record.macroType);
        EXPECT_EQ(again->macroValue, c.record.macroValue);
        EXPECT_EQ(again->macro2Value, c.record.macro2Value);
        EXPECT_EQ(again->macro3Value, c.record.macro3Value);
        EXPECT_EQ(again->macroDesc, c.record.macroDesc);
    }
}

// Escape and the close button leave the window: nothing stored, nothing sent.
TEST_F(CustomKeyWindow, EscapeAndCloseButtonLeaveWithoutStoring) {
    ProfileKey earlier{0, 0, 1, kKeyA, 6, 1, 0, 0, "Left Click"};
    ASSERT_GT(db->addKeyProfile(earlier), 0);
    struct Case {
        const char* name;
        int typeRow;  // chosen before leaving
        std::function<void(CustomKeyWindowController*)> leave;
    };
    const auto escape = [](CustomKeyWindowController* frame) {
        // Sends Escape to the focused widget when there is one, so it travels the same path as a
        // real key press.
        QWidget* target = frame->focusWidget() != nullptr ? frame->focusWidget()
                                                          : frame->contentViewController();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
    const Case cases[] = {
        {"escape", kTypeRowDefault, escape},
        {"escape while capturing", kTypeRowKeyboard, escape},
        {"close button", kTypeRowDefault,
         [](CustomKeyWindowController* frame) {
             frame->contentViewController()->key_closebtn->click();
         }},
        {"window frame", kTypeRowMouse, [](CustomKeyWindowController* frame) { frame->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.posts.clear();
        Keylogger keylogger;
        CustomKeyWindowController* frame =
            CustomKeyWindowController::open(nullptr, target(), &keylogger, &center);
        QPointer<CustomKeyWindowController> alive(frame);
        // Choosing the keyboard row starts key capture, which is why the second case presses
        // Escape while capturing.
        frame->contentViewController()->ResetFunctionType(c.typeRow);
        const auto setsBefore = settled().setCount();
        c.leave(frame);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        ASSERT_TRUE(stored().has_value());
        EXPECT_EQ(stored()->macroDesc, "Left Click");
        EXPECT_EQ(settled().setCount(), setsBefore);
        // Each exit posts exactly one close notification, and its "saved" entry is false.
        ASSERT_EQ(recorder.posts.size(), 1u);
        EXPECT_FALSE(recorder.posts[0].object.toMap().value("saved").toBool());
    }
}

// Every row has its label, the combination field a hint, in the interface language.
TEST_F(CustomKeyWindow, FormLabelsAndHintFollowTheLanguage) {
    struct Case {
        int language;
        const char* function;
        const char* combination;
        const char* hint;
    };
    const Case cases[] = {
        {kLanguageEnglish, "Function", "Key combination", "press a key combination"},
        {kLanguageSimplifiedChinese, "功能", "组合键", "请按下组合键"},
        {kLanguageTraditionalChinese, "功能", "組合鍵", "請按下組合鍵"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setCurLanguage(c.language);
        auto window = open();
        // The default function has no second row, so its label is hidden. The mouse and keyboard
        // rows label it "Function" and "Key combination", and the combination field shows the
        // hint.
        EXPECT_TRUE(window->label_function->isHidden());  // "Default Function": no second row
        window->ResetFunctionType(kTypeRowMouse);
        EXPECT_FALSE(window->label_function->isHidden());
        EXPECT_EQ(window->label_function->text(), QString::fromUtf8(c.function));
        window->ResetFunctionType(kTypeRowKeyboard);
        EXPECT_EQ(window->label_function->text(), QString::fromUtf8(c.combination));
        EXPECT_EQ(window->keyfunc_edit->placeholderText(), QString::fromUtf8(c.hint));
        window->ResetFunctionType(kTypeRowDefault);
        EXPECT_TRUE(window->label_function->isHidden());
    }
    setCurLanguage(kLanguageEnglish);
}

// No label of the form is clipped, in any interface language.
TEST_F(CustomKeyWindow, FormLabelsFitInEveryLanguage) {
    ASSERT_GT(db->addMacroProfile("Greeting"), 0);
    for (int language : {kLanguageEnglish, kLanguageSimplifiedChinese, kLanguageTraditionalChinese}) {
        SCOPED_TRACE(language);
        setCurLanguage(language);
        auto window = open();
        for (int typeRow : {kTypeRowKeyboard, kTypeRowMacro}) {
            window->ResetFunctionType(typeRow);
            // Repeat mode also shows the loop-count row, so its label is measured as well.
            window->combox_macrotype->setCurrentIndex(kPlayModeRepeat);
            for (const QLabel* label : window->findChildren<QLabel*>()) {
                if (label->isHidden()) {
                    continue;
                }
                SCOPED_TRACE(label->text().toStdString());
                // The text's pixel width must fit inside the label's contents rectangle.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                          label->contentsRect().width());
            }
            for (const QComboBox* combo : window->findChildren<QComboBox*>()) {
                for (int i = 0; i < combo->count(); ++i) {
                    SCOPED_TRACE(combo->itemText(i).toStdString());
                    EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->itemText(i)),
                              combo->width() - 40);  // less frame, padding and arrow
                }
            }
        }
    }
    setCurLanguage(kLanguageEnglish);
}

// The loop count takes only what it can store.
TEST_F(CustomKeyWindow, LoopCountFieldTakesOnlyNumbersUpTo255) {
    ASSERT_GT(db->addMacroProfile("Greeting"), 0);
    struct Case {
        const char* typed;
        const char* shown;
    };
    // The field rejects any keystroke that would make the text non-numeric or above 255. For
    // example "300" stops at "30", "1x7" drops the x, and "1000" stops at "100".
    for (const Case c : {Case{"300", "30"}, Case{"abc", ""}, Case{"255", "255"}, Case{"1x7", "17"},
                         Case{"1000", "100"}}) {
        SCOPED_TRACE(c.typed);
        auto window = open();
        window->ResetFunctionType(kTypeRowMacro);
        window->combox_macrotype->setCurrentIndex(kPlayModeRepeat);
        window->edit_macroplaytime->clear();
        QTest::keyClicks(window->edit_macroplaytime, QString::fromLatin1(c.typed));
        EXPECT_EQ(window->edit_macroplaytime->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(CustomKeyWindow, FunctionListsStoreTheirCodesAndReachTheKeyboard) {
    struct Case {
        int typeRow;
        int functionRow;
        int macroType;
        int code;
        const char* text;
        int slotKind;
    };
    // For example, the mouse list's row 1 is stored as type 6, code 2, "Right Click", and reaches
    // the keyboard as a mouse slot.
    const Case cases[] = {
        {kTypeRowMouse, 1, 6, 2, "Right Click", protocol::kSlotMouse},
        {kTypeRowMultimedia, 6, 7, 7, "Mute", protocol::kSlotConsumer},
        {kTypeRowMac, 3, 8, 4, "Copy", protocol::kSlotKeyboard},
    };
    setCurLanguage(kLanguageEnglish);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto window = open();
        window->ResetFunctionType(c.typeRow);
        EXPECT_FALSE(window->keyfunc_combox->isHidden());
        window->keyfunc_combox->setCurrentIndex(c.functionRow);
        window->keyAssignment();
        const auto key = stored();
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->macroType, c.macroType);
        EXPECT_EQ(key->macroValue, c.code);
        EXPECT_EQ(key->macro2Value, 0);
        EXPECT_EQ(key->macroDesc, c.text);
        const vkb::KeySlotMeaning slot = slotOf(kKeyIndexA);
        EXPECT_EQ(slot.kind, c.slotKind);
        // The test compares the sum of the three codes, so the two codes that do not match the
        // slot's kind must be zero for it to pass.
        EXPECT_EQ(slot.mouseCode + slot.multimediaCode + slot.macShortcutCode, c.code);
    }
}

TEST_F(CustomKeyWindow, LoopCountAndPlayModeAreStoredWithinTheirLimits) {
    const std::int64_t macroId = db->addMacroProfile("Greeting");
    ASSERT_GT(macroId, 0);
    struct Case {
        int playMode;
        const char* loopText;
        std::int64_t storedMode;
        std::int64_t storedCount;
    };
    // In repeat mode (1), the count is stored within 1..255. "0", "-4" and "abc" become 1, and
    // "300" or a number too large for any integer becomes 255. In modes 0 and 2 the count is
    // stored as 0, whatever text the field holds.
    const Case cases[] = {
        {1, "0", 1, 1},   {1, "300", 1, 255}, {1, "-4", 1, 1},
        {1, "17", 1, 17}, {1, "abc", 1, 1},   {1, "99999999999999999999", 1, 255},
        {0, "300", 0, 0}, {2, "12", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.playMode << " count " << c.loopText);
        auto window = open();
        window->ResetFunctionType(kTypeRowMacro);
        EXPECT_FALSE(window->combox_macrotype->isHidden());
        window->combox_macrotype->setCurrentIndex(c.playMode);
        EXPECT_EQ(window->edit_macroplaytime->isHidden(), c.playMode != 1);
        window->edit_macroplaytime->setText(QString::fromLatin1(c.loopText));
        window->keyAssignment();
        const auto key = stored();
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->macroType, 4);
        EXPECT_EQ(key->macroValue, macroId);
        EXPECT_EQ(key->macro2Value, c.storedMode);
        EXPECT_EQ(key->macro3Value, c.storedCount);
        EXPECT_EQ(key->macroDesc, "Greeting");
        const vkb::KeySlotMeaning slot = slotOf(kKeyIndexA);
        EXPECT_EQ(slot.kind, protocol::kSlotMacro);
        EXPECT_EQ(slot.playMode, c.storedMode);
    }
}

// Switching to Macro without choosing anything selects the first macro, with play mode 0 and count
// 0.
TEST_F(CustomKeyWindow, MouseThenMacroSavedAtOnceStoresFirstMacroPlayedOnce) {
    ASSERT_GT(db->addMacroProfile("First"), 0);
    ASSERT_GT(db->addMacroProfile("Second"), 0);
    auto window = open();
    window->ResetFunctionType(kTypeRowMouse);
    window->ResetFunctionType(kTypeRowMacro);
    window->keyAssignment();
    const auto key = stored();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->macroDesc, "First");
    EXPECT_EQ(key->macro2Value, 0);
    EXPECT_EQ(key->macro3Value, 0);
}

TEST_F(CustomKeyWindow, MacroWithoutMacrosAndDefaultFunctionLeaveNoRecord) {
    for (int typeRow : {kTypeRowMacro, kTypeRowDefault}) {
        SCOPED_TRACE(typeRow);
        // The record is added again in each iteration because the previous iteration's save
        // removed it.
        ProfileKey earlier{0, 0, 1, kKeyA, 6, 1, 0, 0, "Left Click"};
        ASSERT_GT(db->addKeyProfile(earlier), 0);
        auto window = open();
        window->ResetFunctionType(typeRow);
        // Neither choice gives a function value. Saving removes the stored record, and the key's
        // slot on the keyboard becomes empty.
        EXPECT_EQ(window->key_functionvalue, 0);
        window->keyAssignment();
        EXPECT_FALSE(stored().has_value());
        EXPECT_EQ(slotOf(kKeyIndexA).kind, protocol::kSlotEmpty);
    }
}

TEST_F(CustomKeyWindow, KeyboardFunctionSavedBeforeCaptureStoresNothingAndCloses) {
    ProfileKey earlier{0, 0, 1, kKeyA, 6, 1, 0, 0, "Left Click"};
    ASSERT_GT(db->addKeyProfile(earlier), 0);
    CustomKeyWindowController* frame =
        CustomKeyWindowController::open(nullptr, target(), nullptr, &center);
    QPointer<CustomKeyWindowController> alive(frame);
    frame->contentViewController()->ResetFunctionType(kTypeRowKeyboard);
    EXPECT_FALSE(frame->contentViewController()->keyfunc_edit->isHidden());
    const auto setsBefore = settled().setCount();
    // Saving a keyboard function before anything is captured closes the window but keeps the old
    // record and sends nothing. Its close notification still reports saved as true.
    frame->contentViewController()->key_savedatabtn->click();
    EXPECT_FALSE(frame->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());  // created for each opening, gone once closed
    EXPECT_EQ(stored()->macroDesc, "Left Click");
    EXPECT_EQ(settled().setCount(), setsBefore);  // nothing stored, nothing sent
    ASSERT_EQ(recorder.posts.size(), 1u);
    EXPECT_TRUE(recorder.posts[0].object.toMap().value("saved").toBool());
}

TEST_F(CustomKeyWindow, CapturedCombinationsStoreModifiersAndKey) {
    struct Case {
        std::vector<int> flags;   // held modifiers in press order
        std::vector<int> normal;  // held ordinary keys in press order
        const char* text;
        std::int64_t macroValue;
        std::int64_t macro2Value;
        std::uint8_t slotModifiers;
        std::uint8_t slotUsage;
    };
    const Case cases[] = {
        {{}, {23}, "T", 23, 0, 0x00, 23},
        {{224}, {6}, "Left Control + C", 6, 224, 0x01, 6},
        {{224, 225}, {23}, "Left Control + Left Shift + T", 23, 0x03, 0x03, 23},
        // Several modifiers travel as their bits combined.
        {{229, 230}, {4}, "Shift + Option + A", 4, 0x60, 0x60, 4},
        // Keys this keyboard lacks (keypad 1, Right GUI) are left out.
        {{231, 226}, {89, 5}, "Option + B", 5, 226, 0x04, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto window = open();
        window->ResetFunctionType(kTypeRowKeyboard);
        pressedFlags = c.flags;
        pressedNormalKey = c.normal;
        window->fillBindInput();
        EXPECT_EQ(window->keyfunc_edit->text(), c.text);
        window->keyAssignment();
        const auto key = stored();
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->macroType, 3);
        EXPECT_EQ(key->macroValue, c.macroValue);
        EXPECT_EQ(key->macro2Value, c.macro2Value);
        EXPECT_EQ(key->macroDesc, c.text);
        const vkb::KeySlotMeaning slot = slotOf(kKeyIndexA);
        EXPECT_EQ(slot.modifiers, c.slotModifiers);
        EXPECT_EQ(slot.usage, c.slotUsage);
    }
}

// Right Shift (229), Right Alt (230) and Right GUI (231) are bits 0x20, 0x40 and 0x80, and 0x20 |
// 0x40 = 0x60. A single modifier is stored as its usage, which is why 0x1E0 is expected to open as
// 231.
TEST_F(CustomKeyWindow, ThreeRightModifiersKeepTheLastPressedOne) {
    // 0x20 | 0x40 | 0x80 = 0xE0 would read as Left Control.
    {
        // Held on this keyboard, they are captured without Right Command, which it lacks.
        Keylogger keylogger;
        // The key logger is attached to the run loop, so presses sent to the combination field are
        // captured. Each press carries the native scan code for its usage and a rising timestamp.
        keylogger.scheduleWithRunLoop();
        auto window = open(0, &keylogger);
        window->show();
        window->ResetFunctionType(kTypeRowKeyboard);
        ASSERT_TRUE(window->isCapturing());
        const std::pair<int, Qt::Key> held[] = {
            {229, Qt::Key_Shift}, {230, Qt::Key_Alt}, {231, Qt::Key_Meta}, {kKeyA, Qt::Key_A}};
        std::uint64_t time = 7000;
        for (const auto& [usage, key] : held) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, *nativeScanCodeForHidUsage(usage), 0,
                            0);
            press.setTimestamp(++time);
            QApplication::sendEvent(window->keyfunc_edit, &press);
        }
        EXPECT_EQ(window->keyfunc_edit->text(), "Shift + Option + A");
        const auto record = window->assignmentForChoice();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->modifiers, 0x60);
        EXPECT_EQ(record->value, 4);
    }
    {
        // A record another program stored with the three right modifiers' bits (and one beyond
        // the eight modifiers, which is no modifier) opens as the three of them with A.
        ASSERT_GT(db->addKeyProfile(ProfileKey{0, 0, 1, kKeyA, 3, 4, 0x1E0, 0, "A"}), 0);
        auto window = open();
        ASSERT_EQ(window->key_functiontypevalue, 3);
        const auto record = window->assignmentForChoice();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->modifiers, 231);
        EXPECT_EQ(record->value, 4);
    }
}

TEST_F(CustomKeyWindow, CaptureMonitorLivesOnlyWhileKeyboardFunctionIsChosen) {
    Keylogger keylogger;
    // Capture runs only while the keyboard row is chosen. It stops when another row is chosen and
    // when the window closes, and the close posts one notification.
    auto window = open(1, &keylogger);
    window->ResetFunctionType(kTypeRowKeyboard);
    EXPECT_TRUE(window->isCapturing());
    window->ResetFunctionType(kTypeRowMouse);
    EXPECT_FALSE(window->isCapturing());
    window->ResetFunctionType(kTypeRowKeyboard);
    window->customKeyWindowClose();
    EXPECT_FALSE(window->isCapturing());
    EXPECT_EQ(recorder.posts.size(), 1u);
}

// Save downloads through the core's key assignments, the key's own layer first and the other
// layer after it when the Fn copy there changed; without key assignments the window stores and
// sends nothing.
TEST_F(CustomKeyWindow, SaveDownloadsTheChangedLayersThroughTheKeyAssignments) {
    struct Case {
        const char* name;
        std::int64_t layer;
        bool fnBefore;  // key A carried Fn on both layers
        bool handKeys;  // the target has the key assignments
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"top layer", 0, false, true, {"keys top"}},
        {"Fn layer", 1, false, true, {"keys fn"}},
        {"Fn replaced on the top layer", 0, true, true, {"keys top", "keys fn"}},
        {"Fn replaced on the Fn layer", 1, true, true, {"keys fn", "keys top"}},
        {"no key assignments handed", 0, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes Fn, or value 0, for key A on both layers before each case, so every case starts
        // from a known pair of records.
        for (std::int64_t layer : {0, 1}) {
            // Fn, or (value 0) no record.
            ProfileKey fn;
            fn.fnlayerId = layer;
            fn.profId = 1;
            fn.keyValue = kKeyA;
            fn.macroType = static_cast<int>(MacroType::keyboardFunction);
            fn.macroValue = c.fnBefore ? kKeyCodeFn : 0;
            fn.macroDesc = "Fn";
            ASSERT_NE(db->addKeyProfile(fn), 0);
        }
        CustomKeyTarget t = target(c.layer);
        if (!c.handKeys) {
            t.keys = nullptr;
        }
        // Clears the keyboard's record of earlier downloads, so only this save's downloads are
        // compared.
        settled().clearObservations();
        CustomKeyViewController window(std::move(t), nullptr, &center);
        window.ResetFunctionType(kTypeRowMouse);
        window.keyAssignment();
        EXPECT_EQ(testsupport::downloadsOf(settled()), c.expected);
        ASSERT_TRUE(stored(c.layer).has_value());
        // Without the key assignments the key keeps its Fn.
        EXPECT_EQ(stored(c.layer)->macroType,
                  static_cast<int>(c.handKeys ? MacroType::mouse : MacroType::keyboardFunction));
    }
}

TEST_F(CustomKeyWindow, StoresOnTheHandedOverLayer) {
    auto window = open(1);
    window->ResetFunctionType(kTypeRowMouse);
    window->keyAssignment();
    // Saving on layer 1 leaves layer 0 without a record, and the keyboard never receives a key
    // table for layer 0.
    EXPECT_FALSE(stored(0).has_value());
    ASSERT_TRUE(stored(1).has_value());
    EXPECT_EQ(slotOf(kKeyIndexA, 1).kind, protocol::kSlotMouse);
    EXPECT_FALSE(settled().memory().keyTable[0].has_value());
}

// Return that chooses "Keyboard Function" in the open type list reaches the combination field
// as a key press (the list chooses on its shortcut override); it is not captured. The next
// keys are, Return among them.
TEST_F(CustomKeyWindow, TheKeyThatChoosesKeyboardFunctionIsNotCaptured) {
    constexpr int kUsageReturn = 0x28;
    constexpr int kUsageC = 0x06;
    Keylogger keylogger;
    keylogger.scheduleWithRunLoop();
    auto window = open(0, &keylogger);
    window->show();
    QComboBox* types = window->keyfunctype_combox;
    types->showPopup();
    QAbstractItemView* list = types->view();
    list->setCurrentIndex(types->model()->index(kTypeRowKeyboard, 0));
    std::uint64_t time = 7000;
    auto send = [&](QWidget* target, QEvent::Type type, int usage, Qt::Key key, std::uint64_t at) {
        QKeyEvent event(type, key, Qt::NoModifier, *nativeScanCodeForHidUsage(usage), 0, 0);
        event.setTimestamp(at);
        QApplication::sendEvent(target, &event);
    };
    // The Return that chooses the row is sent to the list as a shortcut override. The same press,
    // with the same timestamp, then reaches the combination field and must not be captured.
    const std::uint64_t chosenAt = ++time;
    send(list, QEvent::ShortcutOverride, kUsageReturn, Qt::Key_Return, chosenAt);
    ASSERT_EQ(window->key_functiontypevalue, 3);
    ASSERT_TRUE(window->isCapturing());
    send(window->keyfunc_edit, QEvent::KeyPress, kUsageReturn, Qt::Key_Return, chosenAt);
    send(window->keyfunc_edit, QEvent::KeyRelease, kUsageReturn, Qt::Key_Return, ++time);
    EXPECT_TRUE(window->keyfunc_edit->text().isEmpty());

    // Keys pressed after that are captured. C is stored and sent as usage 0x06, and a later Return
    // shows as "Enter".
    send(window->keyfunc_edit, QEvent::KeyPress, kUsageC, Qt::Key_C, ++time);
    send(window->keyfunc_edit, QEvent::KeyRelease, kUsageC, Qt::Key_C, ++time);
    EXPECT_EQ(window->keyfunc_edit->text(), "C");
    window->keyAssignment();
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->macroValue, kUsageC);
    EXPECT_EQ(slotOf(kKeyIndexA).usage, kUsageC);

    send(window->keyfunc_edit, QEvent::KeyPress, kUsageReturn, Qt::Key_Return, ++time);
    send(window->keyfunc_edit, QEvent::KeyRelease, kUsageReturn, Qt::Key_Return, ++time);
    EXPECT_EQ(window->keyfunc_edit->text(), "Enter");
}

}  // namespace
