// The key page inside the application's window content, driven through its widgets, with the
// virtual keyboard plugged in: every edit is stored and reaches the keyboard.

#include <gmock/gmock.h>

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Catalogue/CustomKeyCodeMap.h"
#include "Catalogue/KeyCode.h"
#include "Catalogue/KeyListBuilder.h"
#include "DownloadNames.h"
#include "Helper/CallBackFunctions.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/Keylogger.h"
#include "Helper/KeyloggerScanCodeMap.h"
#include "KeyPageFixture.h"
#include "Language/FileRefusalText.h"
#include "Language/LanguageText.h"
#include "Protocol/KeyTable.h"
#include "Protocol/ReportFormat.h"
#include "Protocol/SlotTables.h"
#include "View/KeyboardVIew/CustomKeyViewController.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/FileChoice.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/CustomKeyFuncView.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"
#include "View/KeyboardVIew/control/KBToolTipsWindowController.h"
#include "View/KeyboardVIew/control/KeyFuncView.h"
#include "View/KeyboardVIew/control/KeyView.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "View/KeyboardVIew/control/LabelFit.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"
#include "View/KeyboardVIew/control/SelectButton.h"
#include "View/MainView/CustomKeyWindowController.h"
#include "VirtualKeyboardSource.h"
#include "resources/KorvelinImages.h"

namespace {

using ::testing::Each;
using ::testing::Eq;
using ::testing::IsEmpty;
using ::testing::Not;

// Upper bound for each asynchronous wait in these tests; a wait that succeeds returns at once.
constexpr int kWaitMs = 20000;
// Layout index, key code and key index of the keys used here.
constexpr int kLayoutA = 44;
// A's key code in the store (kCodeA) differs from its key index in the keyboard's table
// (kKeyIndexA); slotOf takes the index, stored() takes the code.
constexpr int kCodeA = 4;
constexpr int kKeyIndexA = 56;
// Caps Lock in the picture and in the store; its key index, 55, is written out where it is needed.
constexpr int kLayoutCaps = 43;
constexpr int kCodeCaps = 57;
// Picker cells.
constexpr int kCellF1 = 1;
// The picker cell that assigns Fn; picking it on one layer also writes the Fn copy onto the other
// layer.
constexpr int kCellFn = 102;

class KeyPage : public ::testing::Test {
protected:
    // Same startup as the other fixtures: a temporary data home, a controller on the virtual
    // keyboard, a wait for initFinish, then connect.
    void SetUp() override {
        keyPageTestApplication();
        ASSERT_TRUE(dataHome_.isValid());
        ::setenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit().constData(), 1);
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        auto source = std::make_unique<vkb::VirtualKeyboardSource>(keyboard_);
        page_ = std::make_unique<KeyboardViewController>(std::move(source), &center_);
        page_->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return page_->initFinish; }, kWaitMs));
        page_->keyboard_connect->click();
        // Once connect is clicked the virtual keyboard is found, so the no-device view must be
        // hidden before any test starts.
        ASSERT_FALSE(page_->nodevice_view->isVisible());
    }

    // The page goes first, while XDG_DATA_HOME still names the temporary folder that dataHome_
    // removes later.
    void TearDown() override {
        page_.reset();
        ::unsetenv("XDG_DATA_HOME");
    }

    KeyboardView& picture() { return *page_->keyPage().customkey_keyboardctrl; }
    CustomKeyFuncView& picker() { return *page_->keyPage().customkey_funcctrl; }

    // Clicks the centre of the key's rectangle in the picture's coordinates; this selects the key
    // and opens the key menu for it.
    void clickKey(int layoutIndex) {
        mouseClick(&picture(), picture().keyRectInView(layoutIndex).center());
    }
    // Must follow clickKey, because it asserts that the key menu is open. An id other than default
    // or disable chooses the custom-function row.
    void chooseMenu(int menuId) {
        KeyMenuWindowController* menu = page_->keyPage().keyboardKeyMenu;
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isVisible());
        MenuItem* row = menuId == KeyMenuWindowController::kMenuIdDefaultKey
                            ? menu->menuitem_defaultkey()
                        : menuId == KeyMenuWindowController::kMenuIdDisableKey
                            ? menu->menuitem_diablekey()
                            : menu->menuitem_customkey();
        // (5, 5) lies inside the row, in the row's own coordinates, and is mapped to the widget
        // that paints it.
        mouseClick(row, QPointF(5, 5));
    }
    void pickCell(int cell) { mouseClick(picker().cell(cell), QPointF(4, 4)); }

    // Looks up the store directly, bypassing the page; nullopt means no record exists, which is
    // how a key on its default function is stored. Defaults to profile 1, layer 0.
    std::optional<ProfileKey> stored(std::int64_t key, std::int64_t layer = 0,
                                     std::int64_t profile = 1) {
        ProfileKey record;
        if (!page_->core().store()->queryKeyProfile(profile, layer, key, record)) {
            return std::nullopt;
        }
        return record;
    }
    // Goes through settled(), so every queued download has reached the keyboard first; it uses
    // ADD_FAILURE instead of ASSERT because it must still return a slot.
    vkb::KeySlotMeaning slotOf(int keyIndex, int layer = 0) const {
        const auto memory = settled()->memory();
        if (!memory.keyTable[layer]) {
            ADD_FAILURE() << "no key table of layer " << layer;
            return {};
        }
        return (*memory.keyTable[layer])[static_cast<std::size_t>(keyIndex)];
    }
    // Counts the command reports the keyboard received with the given command byte; each
    // comparison adds 1 or 0. A count taken before an action gives a baseline for the downloads
    // that action causes.
    int keyTableDownloads(std::uint8_t command = protocol::kCmdKeyTableTop) const {
        int count = 0;
        for (const auto& report : settled()->received()) {
            count += report.isCommand && report.bytes[protocol::kCommandCodeOffset] == command;
        }
        return count;
    }
    // Found by object name among the page's children; null when no alert is open. Tests close an
    // alert and flush DeferredDelete so the next lookup does not find the closed one.
    AlertSheet* alert() { return page_->findChild<AlertSheet*>(AlertSheet::kObjectName); }
    // Returns the names as the list shows them, which can differ from the stored names;
    // program-made names are translated for display.
    QStringList profileNames() const {
        QStringList names;
        for (const QVariantMap& row : page_->keyPage().customkey_profilelist_datas) {
            names.append(row.value("name").toString());
        }
        return names;
    }

    QTemporaryDir dataHome_;
    NotificationCenter center_;
    // The keyboard once every download queued so far has reached it.
    vkb::VirtualConfigKeyboard* settled() const {
        if (page_) {
            EXPECT_TRUE(page_->waitForDownloads()) << "downloads still queued";
        }
        return keyboard_.get();
    }

    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard_;
    // Declared last and so destroyed first, while the keyboard and the notification center it uses
    // still exist.
    std::unique_ptr<KeyboardViewController> page_;
};

// The connection queues the top layer twice; it goes out once.
TEST_F(KeyPage, FirstConnectionDownloadsTheTopLayerOnceAndShowsNoMarks) {
    // The connection queues the top layer twice but the keyboard receives it once, and the Fn
    // layer is not sent at all.
    EXPECT_EQ(keyTableDownloads(protocol::kCmdKeyTableTop), 1);
    EXPECT_EQ(keyTableDownloads(protocol::kCmdKeyTableFn), 0);
    // An unassigned key shows its own legend and no macro mark.
    EXPECT_EQ(picture().keyMacro(kLayoutA), "A");
    EXPECT_FALSE(picture().keyView(kLayoutA)->isMacro());
    // Built, labelled and shown: the layer and Fn switch buttons and the profile buttons (import
    // and export too).
    for (QWidget* button : {static_cast<QWidget*>(page_->keyPage().customkey_btn_toplayer.data()),
                            static_cast<QWidget*>(page_->keyPage().customkey_btn_fnlayer.data()),
                            static_cast<QWidget*>(page_->keyPage().customkey_btn_defaultkey.data()),
                            static_cast<QWidget*>(page_->keyPage().customkey_btn_fnkey.data())}) {
        // The object name is streamed so a failure says which button was not shown.
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
    }
    // The layer button and the Fn mode button carry their texts in the current language.
    EXPECT_EQ(page_->keyPage().customkey_btn_fnlayer->title(), QString::fromStdString(languageText(91)));
    EXPECT_EQ(page_->keyPage().customkey_btn_fnkey->title(), QString::fromStdString(languageText(602)));
    // isHidden checks that the buttons were not hidden explicitly, whether or not their parents
    // are shown.
    EXPECT_FALSE(page_->keyPage().customkey_btn_import->isHidden());
    EXPECT_FALSE(page_->keyPage().customkey_btn_add->isHidden());
}

TEST_F(KeyPage, KeyMenuDisablesAndRestoresAKey) {
    clickKey(kLayoutA);
    // Clicking A makes its key code, 4, the page's current key.
    EXPECT_EQ(page_->keyPage().currentKeyValue, kCodeA);
    chooseMenu(KeyMenuWindowController::kMenuIdDisableKey);
    // Choosing a row closes the menu.
    EXPECT_FALSE(page_->keyPage().keyboardKeyMenu->isVisible());
    auto record = stored(kCodeA);
    ASSERT_TRUE(record.has_value());
    // A disabled key is stored as type 2 with value 1 and the text of languageText(102), and the
    // picture shows that text with a macro mark.
    EXPECT_EQ(record->macroType, 2);
    EXPECT_EQ(record->macroValue, 1);
    EXPECT_EQ(record->macroDesc, languageText(102));
    EXPECT_EQ(picture().keyMacro(kLayoutA).toStdString(), languageText(102));
    EXPECT_TRUE(picture().keyView(kLayoutA)->isMacro());
    // The store edit reaches the keyboard as a disabled slot at A's key index.
    EXPECT_EQ(slotOf(kKeyIndexA).kind, protocol::kSlotDisabled);

    clickKey(kLayoutA);
    chooseMenu(KeyMenuWindowController::kMenuIdDefaultKey);
    // The default function deletes the record instead of storing a default type, so the slot goes
    // back to empty.
    EXPECT_FALSE(stored(kCodeA).has_value());
    EXPECT_EQ(picture().keyMacro(kLayoutA), "A");
    EXPECT_FALSE(picture().keyView(kLayoutA)->isMacro());
    EXPECT_EQ(slotOf(kKeyIndexA).kind, protocol::kSlotEmpty);
}

TEST_F(KeyPage, PickerWithoutSelectedKeyAlertsAndStoresNothing) {
    // A baseline, so the download made by the connection is not counted against the picker.
    const int before = keyTableDownloads();
    // No key has been clicked yet, so the pick has no key to assign.
    pickCell(kCellF1);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message().toStdString(), languageText(111));
    EXPECT_EQ(alert()->informativeText().toStdString(), languageText(112));
    std::vector<ProfileKey> keys;
    // Lists every layer 0 record of profile 1; an empty list proves that the pick stored nothing
    // at all.
    ASSERT_TRUE(page_->core().store()->queryKeysProfile(1, 0, keys));
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(keyTableDownloads(), before);
}

TEST_F(KeyPage, PickerRemapsTheSelectedKeyAndMarksTheCell) {
    clickKey(kLayoutCaps);
    pickCell(kCellF1);
    auto record = stored(kCodeCaps);
    ASSERT_TRUE(record.has_value());
    // The picker stores a keyboard function as type 3, with usage 58 for F1 and no modifiers in
    // macro2Value.
    EXPECT_EQ(record->macroType, 3);
    EXPECT_EQ(record->macroValue, 58);
    EXPECT_EQ(record->macro2Value, 0);
    EXPECT_EQ(record->macroDesc, "F1");
    EXPECT_EQ(picture().keyMacro(kLayoutCaps), "F1");
    // The picker marks the cell that holds the selected key's assignment.
    EXPECT_EQ(picker().selectedIndex(), kCellF1);
    const vkb::KeySlotMeaning slot = slotOf(55);  // Caps Lock's key index
    // The keyboard receives a keyboard slot with the same usage and no modifiers.
    EXPECT_EQ(slot.kind, protocol::kSlotKeyboard);
    EXPECT_EQ(slot.usage, 58);
    EXPECT_EQ(slot.modifiers, 0);

    // Clicking another key and coming back shows the cell of the key's assignment again.
    clickKey(kLayoutA);
    // -1 means no cell is marked: A has no assignment.
    EXPECT_EQ(picker().selectedIndex(), -1);
    clickKey(kLayoutCaps);
    EXPECT_EQ(picker().selectedIndex(), kCellF1);
}

// Runs once from each layer: an Fn assignment made on the layer being edited must appear on the
// other layer too.
TEST_F(KeyPage, FnKeyAssignmentIsMirroredOntoTheOtherLayer) {
    struct Case {
        int layerTag;  // layer the page edits
        std::int64_t otherLayer;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}}) {
        SCOPED_TRACE(c.layerTag);
        // The store replaces A's record on each layer with a blank one, which also clears whatever
        // the previous case left behind.
        for (std::int64_t layer : {0, 1}) {  // A starts without assignments
            ProfileKey none;
            none.profId = 1;
            none.fnlayerId = layer;
            none.keyValue = kCodeA;
            ASSERT_NE(page_->core().store()->addKeyProfile(none), 0);
        }
        // Posting the layer tag does what clicking a layer button does: it switches the layer the
        // page edits.
        center_.post(notify::kSelectButtonAction, c.layerTag);
        EXPECT_EQ(page_->keyPage().currentFnLayer, c.layerTag);
        clickKey(kLayoutA);
        pickCell(kCellFn);
        // The layer being edited and the other layer both hold the Fn record, with the same value
        // and text.
        for (std::int64_t layer : {static_cast<std::int64_t>(c.layerTag), c.otherLayer}) {
            auto record = stored(kCodeA, layer);
            ASSERT_TRUE(record.has_value()) << "layer " << layer;
            EXPECT_EQ(record->macroValue, kKeyCodeFn);
            EXPECT_EQ(record->macroDesc, "Fn");
        }
        // Both layers reach the keyboard with the same Fn slot.
        EXPECT_EQ(slotOf(kKeyIndexA, c.layerTag).kind, protocol::kSlotKeyboard);
        // Byte-for-byte the same slot on both layers of the keyboard, not just the same kind.
        EXPECT_EQ(slotOf(kKeyIndexA, static_cast<int>(c.otherLayer)).bytes,
                  slotOf(kKeyIndexA, c.layerTag).bytes);
    }
}

// The key that carried Fn loses the copy on the other layer when it gets anything else, and
// the keyboard's other layer is cleared with it.
TEST_F(KeyPage, ReassigningTheFnKeyRemovesItsMirrorFromTheKeyboard) {
    // Each case gives A something other than Fn in a different way, after A has first been made
    // the Fn key.
    struct Case {
        const char* name;
        std::function<void()> reassign;
        // Only the default function deletes the top layer's record; the other three cases leave a
        // new one there.
        bool topStored;  // the top layer keeps a record afterwards
    };
    const Case cases[] = {
        {"default function",
         [this] {
             clickKey(kLayoutA);
             chooseMenu(KeyMenuWindowController::kMenuIdDefaultKey);
         },
         false},
        {"disabled",
         [this] {
             clickKey(kLayoutA);
             chooseMenu(KeyMenuWindowController::kMenuIdDisableKey);
         },
         true},
        {"picker key",
         [this] {
             clickKey(kLayoutA);
             pickCell(kCellF1);
         },
         true},
        {"custom-function window",
         [this] {
             clickKey(kLayoutA);
             chooseMenu(KeyMenuWindowController::kMenuIdCustomKey);
             CustomKeyViewController* content =
                 page_->keyPage().customKeyWindow->contentViewController();
             content->ResetFunctionType(2);  // Mouse
             content->key_savedatabtn->click();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is on the top layer here, so picking Fn writes layer 0 and mirrors onto layer
        // 1, which the two assertions that follow confirm.
        clickKey(kLayoutA);
        pickCell(kCellFn);
        ASSERT_TRUE(stored(kCodeA, 1).has_value());
        ASSERT_EQ(slotOf(kKeyIndexA, 1).kind, protocol::kSlotKeyboard);
        c.reassign();
        // Whatever replaces Fn on the top layer, the mirrored record is deleted and the keyboard's
        // Fn-layer slot is cleared.
        EXPECT_FALSE(stored(kCodeA, 1).has_value());
        EXPECT_EQ(slotOf(kKeyIndexA, 1).kind, protocol::kSlotEmpty);
        EXPECT_EQ(stored(kCodeA, 0).has_value(), c.topStored);
    }
    // A record on the Fn layer that is no Fn copy stays when the top layer's Fn key changes.
    clickKey(kLayoutA);
    pickCell(kCellFn);
    ProfileKey f1 = *stored(kCodeA, 1);
    f1.macroValue = 58;
    ASSERT_GT(page_->core().store()->addKeyProfile(f1), 0);
    clickKey(kLayoutA);
    chooseMenu(KeyMenuWindowController::kMenuIdDefaultKey);
    ASSERT_TRUE(stored(kCodeA, 1).has_value());
    EXPECT_EQ(stored(kCodeA, 1)->macroValue, 58);
}

TEST_F(KeyPage, LayerSwitchReloadsMarksAndClicksUseTheNewLayer) {
    clickKey(kLayoutA);
    chooseMenu(KeyMenuWindowController::kMenuIdDisableKey);
    // Switches to the Fn layer: A's disabled mark belongs to the top layer only, so the picture
    // shows no mark.
    center_.post(notify::kSelectButtonAction, 1);
    EXPECT_FALSE(picture().keyView(kLayoutA)->isMacro());
    // The chosen layer button is drawn in the selection orange.
    EXPECT_EQ(page_->keyPage().customkey_btn_fnlayer->backgroundColor(), palette::selectionOrange());
    clickKey(kLayoutA);
    pickCell(kCellF1);
    // The F1 pick lands on layer 1 only; layer 0 keeps the disabled record (type 2), and the
    // keyboard's Fn table gets usage 58.
    EXPECT_EQ(stored(kCodeA, 1)->macroValue, 58);
    EXPECT_EQ(stored(kCodeA, 0)->macroType, 2);
    EXPECT_EQ(slotOf(kKeyIndexA, 1).usage, 58);
    center_.post(notify::kSelectButtonAction, 0);
    // Back on the top layer, A's legend shows the disabled text again.
    EXPECT_EQ(picture().keyMacro(kLayoutA).toStdString(), languageText(102));
}

// Stored key codes are read at their full width: a record whose key code only matches A in
// its low 32 bits marks no key, and a key function beyond 32 bits selects no cell.
TEST_F(KeyPage, KeyCodesBeyond32BitsMatchNoKey) {
    // 2^32, a value just beyond 32 bits.
    constexpr std::int64_t kHigh = std::int64_t{1} << 32;
    ProfileKey wideKey;
    wideKey.profId = 1;
    // The key code is 2^32 + 4, whose low 32 bits equal A's code of 4; a code cut to 32 bits would
    // wrongly match A.
    wideKey.keyValue = kHigh + kCodeA;
    wideKey.macroType = static_cast<int>(MacroType::keyboardFunction);
    wideKey.macroValue = 58;
    wideKey.macroDesc = "F1";
    ASSERT_GT(page_->core().store()->addKeyProfile(wideKey), 0);
    // Posting layer 0 reloads the marks from the store, and A must stay unmarked.
    center_.post(notify::kSelectButtonAction, 0);  // reloads the marks
    EXPECT_EQ(picture().keyMacro(kLayoutA), "A");
    EXPECT_FALSE(picture().keyView(kLayoutA)->isMacro());

    ProfileKey wideFunction = wideKey;
    wideFunction.keyValue = kCodeA;
    // Same idea on the function side: 2^32 + 58 truncated would select the F1 cell.
    wideFunction.macroValue = kHigh + 58;
    ASSERT_GT(page_->core().store()->addKeyProfile(wideFunction), 0);
    clickKey(kLayoutA);
    EXPECT_EQ(picker().selectedIndex(), -1);
}

TEST_F(KeyPage, FnSwitchStoresTheModeAndSendsTheSystemSettings) {
    // The text-button action with 1 stores "1" under fnfunction for profile 1 and sends the system
    // settings with fnMode 1; posting 0 sends fnMode 0 again.
    center_.post(notify::kTextButtonAction, 1);
    EXPECT_EQ(page_->core().store()->getConfigData(1, "fnfunction"), "1");
    ASSERT_TRUE(settled()->memory().systemSettings.has_value());
    EXPECT_EQ(settled()->memory().systemSettings->fnMode, 1);
    // The chosen Fn mode button takes the highlight text colour.
    EXPECT_EQ(page_->keyPage().customkey_btn_fnkey->textColor(), palette::highlightText());
    center_.post(notify::kTextButtonAction, 0);
    EXPECT_EQ(settled()->memory().systemSettings->fnMode, 0);
}

// The Fn switch buttons, clicked: the mode is stored for profile 1 and sent with the system
// settings; the chosen button is drawn in orange.
TEST_F(KeyPage, FnSwitchButtonsStoreTheModeAndSendTheSystemSettings) {
    struct Case {
        const char* name;
        // A pointer to a member of the key page, so one loop can click either Fn mode button.
        QPointer<TextButton> KeyboardViewKeyFunc::*button;
        std::string stored;
        int sent;
    };
    const Case cases[] = {
        {"toggle", &KeyboardViewKeyFunc::customkey_btn_fnkey, "1", 1},
        {"momentary", &KeyboardViewKeyFunc::customkey_btn_defaultkey, "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the keyboard has recorded, so downloadsOf lists only what this click caused.
        settled()->clearObservations();
        TextButton* button = page_->keyPage().*c.button;
        // A real mouse click at the button's centre, not a posted notification.
        mouseClick(button, QPointF(button->width() / 2.0, button->height() / 2.0));
        EXPECT_EQ(page_->core().store()->getConfigData(1, "fnfunction"), c.stored);
        // Exactly one download, the system settings; no key table is sent for a mode change.
        EXPECT_EQ(testsupport::downloadsOf(*settled()), std::vector<std::string>{"system"});
        ASSERT_TRUE(settled()->memory().systemSettings.has_value());
        EXPECT_EQ(settled()->memory().systemSettings->fnMode, c.sent);
        EXPECT_EQ(button->textColor(), palette::highlightText());
    }
}

// Remapping a key on the Fn layer, chosen with its button, sends the Fn layer's table exactly as
// stored; the top layer is neither changed in the store nor sent.
TEST_F(KeyPage, ARemapOnTheFnLayerSendsTheFnTableAndLeavesTheTopLayer) {
    clickKey(kLayoutCaps);
    pickCell(kCellF1);  // a top-layer assignment that must stay
    // A copy of the raw top-layer table after the F1 remap, to show later that the Fn-layer edits
    // leave it untouched.
    const auto topBefore = settled()->memory().rawKeyTable[0];
    ASSERT_TRUE(topBefore.has_value());
    settled()->clearObservations();

    SelectButton* fnLayer = page_->keyPage().customkey_btn_fnlayer;
    // The Fn layer button is clicked in the picture like a user would click it, and currentFnLayer
    // must follow.
    mouseClick(fnLayer, QPointF(fnLayer->width() / 2.0, fnLayer->height() / 2.0));
    ASSERT_EQ(page_->keyPage().currentFnLayer, KeyboardViewKeyFunc::kLayerFn);
    // The marks follow the layer: Caps Lock is remapped on the top layer only.
    EXPECT_FALSE(picture().keyView(kLayoutCaps)->isMacro());
    // Empty right after clearObservations: a layer switch by itself sends nothing to the keyboard.
    EXPECT_TRUE(settled()->received().empty()) << "a layer switch sends nothing";

    clickKey(kLayoutA);
    pickCell(kCellF1);
    clickKey(kLayoutCaps);
    // Caps Lock is disabled on the Fn layer while its F1 assignment stays on the top layer.
    chooseMenu(KeyMenuWindowController::kMenuIdDisableKey);
    ASSERT_TRUE(stored(kCodeA, 1).has_value());
    EXPECT_FALSE(stored(kCodeA, 0).has_value());
    // Caps Lock has an F1 record on layer 0 and a disabled record (type 2) on layer 1.
    EXPECT_EQ(stored(kCodeCaps, 0)->macroValue, 58);
    EXPECT_EQ(stored(kCodeCaps, 1)->macroType, 2);

    // Downloads of one table queued close together may go out as one.
    EXPECT_THAT(testsupport::downloadsOf(*settled()), Not(IsEmpty()));
    // One or more downloads, every one of them the Fn table; two edits close together may merge
    // into one.
    EXPECT_THAT(testsupport::downloadsOf(*settled()), Each(Eq("keys fn")));
    EXPECT_TRUE(settled()->problems().empty());
    // The expected Fn layer: A as a keyboard function F1 (3, 58) and Caps Lock disabled (2, 1),
    // built by the same table builder with the 108-key code map and an empty second list.
    const protocol::KeyAssignment fnKeys[] = {
        {kCodeA, 3, 58, 0, 0},
        {kCodeCaps, 2, 1, 0, 0},
    };
    const protocol::SlotImage expected =
        protocol::buildKeyTable(fnKeys, std::span<const std::int64_t>{}, KB_108K_SuperKeyCodeMap());
    ASSERT_TRUE(settled()->memory().rawKeyTable[1].has_value());
    // The raw Fn table must equal that image exactly, and the raw top table must equal the copy
    // taken before the switch.
    EXPECT_EQ(*settled()->memory().rawKeyTable[1], expected);
    EXPECT_EQ(settled()->memory().rawKeyTable[0], topBefore);

    // Back on the top layer the top layer's marks show again.
    SelectButton* topLayer = page_->keyPage().customkey_btn_toplayer;
    mouseClick(topLayer, QPointF(topLayer->width() / 2.0, topLayer->height() / 2.0));
    EXPECT_EQ(page_->keyPage().currentFnLayer, KeyboardViewKeyFunc::kLayerTop);
    // On the top layer Caps Lock shows F1 again and A, remapped only on the Fn layer, shows no
    // mark.
    EXPECT_EQ(picture().keyMacro(kLayoutCaps), "F1");
    EXPECT_FALSE(picture().keyView(kLayoutA)->isMacro());
}

// The tool-tip, the picker's mark and the custom-function window work on the layer shown.
TEST_F(KeyPage, ToolTipPickerAndCustomWindowFollowTheLayerShown) {
    clickKey(kLayoutA);
    // A is assigned F1 on the top layer only; on the Fn layer the picker then marks no cell for
    // it.
    pickCell(kCellF1);  // top layer: F1
    center_.post(notify::kSelectButtonAction, KeyboardViewKeyFunc::kLayerFn);
    clickKey(kLayoutA);
    EXPECT_EQ(picker().selectedIndex(), -1) << "A has no assignment on the Fn layer";
    chooseMenu(KeyMenuWindowController::kMenuIdDisableKey);
    // Moving to the picture's corner first, which lies in no key, hides the tool-tip, so the move
    // onto A opens it anew for the layer shown.
    mouseMove(&picture(), QPointF(1, 1));
    mouseMove(&picture(), picture().keyRectInView(kLayoutA).center());
    ASSERT_NE(page_->keyPage().keyboardToolTips, nullptr);
    // On the Fn layer, A's tool-tip shows its disabled text rather than the top layer's F1.
    EXPECT_EQ(page_->keyPage().keyboardToolTips->label_keymacro()->text().toStdString(),
              languageText(102));

    settled()->clearObservations();
    clickKey(kLayoutCaps);
    // Opened while the Fn layer is shown, the custom-function window saves the mouse function to
    // layer 1 only, and the keyboard receives only Fn-table downloads.
    chooseMenu(KeyMenuWindowController::kMenuIdCustomKey);
    CustomKeyViewController* content = page_->keyPage().customKeyWindow->contentViewController();
    content->ResetFunctionType(2);  // Mouse
    content->key_savedatabtn->click();
    ASSERT_TRUE(stored(kCodeCaps, 1).has_value());
    EXPECT_FALSE(stored(kCodeCaps, 0).has_value());
    EXPECT_THAT(testsupport::downloadsOf(*settled()), Not(IsEmpty()));
    EXPECT_THAT(testsupport::downloadsOf(*settled()), Each(Eq("keys fn")));
    EXPECT_TRUE(picture().keyView(kLayoutCaps)->isMacro());

    // Back on the top layer, the tool-tip shows A's F1 and the picker marks the F1 cell again.
    center_.post(notify::kSelectButtonAction, KeyboardViewKeyFunc::kLayerTop);
    mouseMove(&picture(), QPointF(1, 1));
    mouseMove(&picture(), picture().keyRectInView(kLayoutA).center());
    EXPECT_EQ(page_->keyPage().keyboardToolTips->label_keymacro()->text(), "F1");
    clickKey(kLayoutA);
    EXPECT_EQ(picker().selectedIndex(), kCellF1);
}

// Selecting a profile sends its top layer and, when it or the profile before it has keys on the
// Fn layer, its Fn layer too: the keyboard never keeps another profile's Fn layer.
TEST_F(KeyPage, ProfileSelectionSendsTheFnLayerWhenEitherProfileHasOne) {
    // Each addition selects the new profile, so profile 3 is selected at this point.
    page_->keyPage().customkey_btn_add->click();  // profile 2, selected
    page_->keyPage().customkey_btn_add->click();  // profile 3, selected
    auto* list = page_->keyPage().customkey_keyprofile.data();
    // Clicks the centre of the row's rectangle in the list's viewport, as a user selection.
    const auto selectRow = [list](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    };
    // Row 1 is profile 2; A gets F1 on its Fn layer, and the page then returns to the top layer.
    selectRow(1);
    center_.post(notify::kSelectButtonAction, KeyboardViewKeyFunc::kLayerFn);
    clickKey(kLayoutA);
    pickCell(kCellF1);  // profile 2's Fn layer
    center_.post(notify::kSelectButtonAction, KeyboardViewKeyFunc::kLayerTop);
    struct Step {
        int row;
        std::vector<std::string> downloads;
        int fnA;  // A's slot of the keyboard's Fn layer afterwards
    };
    // Traced: leaving profile 2 (which has Fn keys) for row 0 sends the Fn table, and the Fn slot
    // for A comes back empty; from row 0 to row 2 neither profile has Fn keys, so no Fn table is
    // sent; going back to profile 2 sends it and A's slot is a keyboard slot.
    const Step steps[] = {
        {0, {"keys top", "keys fn", "lighting"}, protocol::kSlotEmpty},  // leaves profile 2
        {2, {"keys top", "lighting"}, protocol::kSlotEmpty},             // neither has any
        {1, {"keys top", "keys fn", "lighting"}, protocol::kSlotKeyboard},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.row);
        settled()->clearObservations();
        selectRow(step.row);
        // Clears first, so the expected downloads are exactly those of this selection, in order.
        EXPECT_EQ(testsupport::downloadsOf(*settled()), step.downloads);
        EXPECT_EQ(slotOf(kKeyIndexA, 1).kind, step.fnA);
    }
}

TEST_F(KeyPage, HoverShowsTheToolTipAndHidesTheMenu) {
    clickKey(kLayoutCaps);
    ASSERT_TRUE(page_->keyPage().keyboardKeyMenu->isVisible());
    // Hovering over another key while the menu is open hides the menu and shows the tool-tip for
    // the hovered key.
    mouseMove(&picture(), picture().keyRectInView(kLayoutA).center());
    ASSERT_NE(page_->keyPage().keyboardToolTips, nullptr);
    EXPECT_TRUE(page_->keyPage().keyboardToolTips->isVisible());
    EXPECT_FALSE(page_->keyPage().keyboardKeyMenu->isVisible());
    // For an unassigned key the description and the assignment are both the key's own name.
    EXPECT_EQ(page_->keyPage().keyboardToolTips->label_keydesc()->text(), "A");
    EXPECT_EQ(page_->keyPage().keyboardToolTips->label_keymacro()->text(), "A");
    // After leaving the key the tool-tip closes.
    mouseMove(&picture(), QPointF(1, 1));  // the picture's corner lies in no key
    EXPECT_FALSE(page_->keyPage().keyboardToolTips->isVisible());
}

// The tool-tip tells the stored assignment in the current language, whatever language the
// assignment was made in; a macro's shows its play mode and loop count.
TEST_F(KeyPage, ToolTipTellsTheAssignmentInTheCurrentLanguage) {
    // The id of a new macro profile, used as the value of the macro assignments below.
    const std::int64_t macroId = page_->core().store()->addMacroProfile("Greeting");
    struct Case {
        ProfileKey record;
        int language;
        QString expected;
    };
    // Builds a record for key A of profile 1 on the top layer, with a type, three values and the
    // stored text.
    const auto key = [](std::int64_t type, std::int64_t v1, std::int64_t v2, std::int64_t v3,
                        const char* text) {
        return ProfileKey{0, 0, 1, kCodeA, type, v1, v2, v3, text};
    };
    const auto text = [](int id) { return QString::fromStdString(languageText(id)); };
    // The stored texts are all English; each case sets another language, and the tool-tip must
    // build its text from the type and values, not show the stored text. An empty expectation
    // stands for languageText(102) in that language.
    const Case cases[] = {
        {key(6, 1, 0, 0, "Left Click"), kLanguageSimplifiedChinese, "左键单击"},
        {key(2, 1, 0, 0, "Disable Keys"), kLanguageTraditionalChinese, ""},
        {key(7, 7, 0, 0, "Mute"), kLanguageEnglish, "Mute"},
        {key(3, 58, 0, 0, "F1"), kLanguageSimplifiedChinese, "F1"},
        {key(4, macroId, 1, 17, "Greeting"), kLanguageSimplifiedChinese,
         QStringLiteral("Greeting (播放多次 \u00D7 17)")},
        {key(4, macroId, 2, 0, "Greeting"), kLanguageEnglish, "Greeting (Stop when pressed again)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.macroDesc);
        // Each case overwrites the previous one's record for A.
        ASSERT_NE(page_->core().store()->addKeyProfile(c.record), 0);
        setCurLanguage(c.language);
        // Leaving the key and coming back reopens the tool-tip, so it is rebuilt in the language
        // just set.
        mouseMove(&picture(), QPointF(1, 1));
        mouseMove(&picture(), picture().keyRectInView(kLayoutA).center());
        ASSERT_NE(page_->keyPage().keyboardToolTips, nullptr);
        const QString expected = c.expected.isEmpty() ? text(102) : c.expected;
        EXPECT_EQ(page_->keyPage().keyboardToolTips->label_keymacro()->text(), expected);
    }
    // The language is global, so it is reset to English for the tests that follow.
    setCurLanguage(kLanguageEnglish);
}

// The key menu and the tool-tip float over the window; they must not stay over another page
// or the home view, where a menu row would still edit the key page's key.
TEST_F(KeyPage, LeavingThePageHidesTheKeyMenuAndTheToolTip) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"another page", [this] { page_->light_btn->click(); }},
        {"home view", [this] { page_->home_btn->click(); }},
        {"keyboard removed",
         [this] {
             // Posts a disconnection for the virtual keyboard's configuration interface; the short
             // wait lets the handling queued by it run.
             page_->deviceDisconnected(
                 Notification{HIDDeviceDisconnected,
                              hidDeviceNotificationObject(HIDDevice(settled()->configInterface()))});
             QTest::qWait(50);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first reconnects and returns to the key page, because the previous case left
        // the page or the device.
        page_->keyboard_connect->click();
        page_->customkey_btn->click();
        // Starting in the corner, which lies in no key, makes the click on A also open its
        // tool-tip, so both floating windows are open before leaving.
        mouseMove(&picture(), QPointF(1, 1));
        clickKey(kLayoutA);
        ASSERT_TRUE(page_->keyPage().keyboardKeyMenu->isVisible());
        ASSERT_TRUE(page_->keyPage().keyboardToolTips->isVisible());
        c.leave();
        // Whatever way the page is left, both floating windows are hidden.
        EXPECT_FALSE(page_->keyPage().keyboardKeyMenu->isVisible());
        EXPECT_FALSE(page_->keyPage().keyboardToolTips->isVisible());
    }
}

// The key menu belongs to the key just clicked: any other action on the page ends it.
TEST_F(KeyPage, EveryOtherPageActionHidesTheKeyMenu) {
    page_->keyPage().customkey_btn_add->click();  // a second profile to select and delete
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"picker pick", [this] { pickCell(kCellF1); }},
        {"empty page space", [this] { mouseClick(page_->keyPage().view(), QPointF(5, 545)); }},
        {"picture outside the keys", [this] { mouseClick(&picture(), QPointF(1, 1)); }},
        {"profile selected",
         [this] {
             auto* list = page_->keyPage().customkey_keyprofile.data();
             // Picks whichever row is not selected, so the click really changes the selection.
             const int other = list->selectedRow() == 0 ? 1 : 0;
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                               list->visualRect(list->model()->index(other, 0)).center());
         }},
        {"profile added", [this] { page_->keyPage().customkey_btn_add->click(); }},
        {"profile deleted", [this] { page_->keyPage().customkey_btn_del->click(); }},
        {"alert", [this] { page_->keyPage().showWarningAlert(111, 112); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickKey(kLayoutA);
        ASSERT_TRUE(page_->keyPage().keyboardKeyMenu->isVisible());
        c.act();
        EXPECT_FALSE(page_->keyPage().keyboardKeyMenu->isVisible());
        // An alert left open would be found by the next case's alert(); it is closed and its
        // deferred deletion is run now.
        if (alert() != nullptr) {
            alert()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(KeyPage, CustomFunctionWindowStoresAndTheCloseReloadsThePage) {
    clickKey(kLayoutCaps);
    chooseMenu(KeyMenuWindowController::kMenuIdCustomKey);
    CustomKeyWindowController* window = page_->keyPage().customKeyWindow;
    ASSERT_NE(window, nullptr);
    CustomKeyViewController* content = window->contentViewController();
    // The window opens with the key's name from the code map.
    EXPECT_EQ(content->key_textfield->text(), "Caps Lock");  // the code map's name
    content->ResetFunctionType(2);                           // Mouse
    // Index 3 of the mouse list is saved as type 6; the picture shows languageText(134), and the
    // keyboard's slot has mouse code 4.
    content->keyfunc_combox->setCurrentIndex(3);             // Double Click
    const int before = keyTableDownloads();
    content->key_savedatabtn->click();
    // stored() is dereferenced without a check, so a missing record makes the test crash instead
    // of fail.
    EXPECT_EQ(stored(kCodeCaps)->macroType, 6);
    // The window's own download and the page's after the close, queued by one click, go out
    // as one.
    EXPECT_EQ(keyTableDownloads(), before + 1);
    EXPECT_EQ(picture().keyMacro(kLayoutCaps).toStdString(), languageText(134));
    EXPECT_TRUE(picture().keyView(kLayoutCaps)->isMacro());
    // 55 is Caps Lock's key index in the keyboard's table.
    EXPECT_EQ(slotOf(55).mouseCode, 4);
    // The main window confirms it.
    EXPECT_TRUE(page_->feedback_line->isVisible());
    EXPECT_EQ(page_->feedback_line->text().toStdString(), languageText(778));
}

TEST_F(KeyPage, CancelledCustomFunctionWindowKeepsTheKeyAndSendsNothing) {
    clickKey(kLayoutCaps);
    pickCell(kCellF1);
    clickKey(kLayoutCaps);
    chooseMenu(KeyMenuWindowController::kMenuIdCustomKey);
    CustomKeyViewController* content = page_->keyPage().customKeyWindow->contentViewController();
    // The key field opens with the key's current assignment, F1.
    EXPECT_EQ(content->keyfunc_edit->text(), "F1");  // opens on the assignment
    const int before = keyTableDownloads();
    // Closing without saving sends no download, keeps the record and the picture, and leaves the
    // feedback line hidden.
    content->key_closebtn->click();
    EXPECT_EQ(keyTableDownloads(), before);
    EXPECT_EQ(stored(kCodeCaps)->macroValue, 58);
    EXPECT_EQ(picture().keyMacro(kLayoutCaps), "F1");
    EXPECT_FALSE(page_->feedback_line->isVisible());  // nothing was saved
}

TEST_F(KeyPage, CustomFunctionWindowCapturesPressedKeys) {
    // Starts the key logger so the window's capture receives key events.
    AppDelegate::keylogger().scheduleWithRunLoop();
    // pressedFlags and pressedNormalKey are shared globals that collect a capture, so they are
    // emptied first to keep earlier captures out.
    pressedFlags.clear();
    pressedNormalKey.clear();
    clickKey(kLayoutA);
    chooseMenu(KeyMenuWindowController::kMenuIdCustomKey);
    CustomKeyViewController* content = page_->keyPage().customKeyWindow->contentViewController();
    content->ResetFunctionType(1);  // Keyboard Function
    std::uint64_t time = 1;
    // Builds a key event with no Qt key, only the native scan code mapped from the HID usage, and
    // a timestamp one higher each time; it goes straight to the key field.
    auto key = [&](QEvent::Type type, std::uint16_t usage) {
        QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, *nativeScanCodeForHidUsage(usage), 0, 0);
        event.setTimestamp(++time);
        QApplication::sendEvent(content->keyfunc_edit, &event);
    };
    for (std::uint16_t usage : {224, 225, 23}) {  // Left Control, Left Shift, T
        key(QEvent::KeyPress, usage);
    }
    // Presses in order Left Control (224), Left Shift (225) and T (23); the field lists them
    // joined with " + ".
    EXPECT_EQ(content->keyfunc_edit->text(), "Left Control + Left Shift + T");
    for (std::uint16_t usage : {23, 225, 224}) {
        key(QEvent::KeyRelease, usage);  // releases change nothing
    }
    // The usages in press order, comma-separated; the releases that follow change nothing.
    EXPECT_EQ(content->currentModifyKeysStr, "224,225,23");
    content->key_savedatabtn->click();
    const auto record = stored(kCodeA);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->macroValue, 23);
    // The two modifiers become a bit mask in macro2Value: Left Control is bit 0 (0x01) and Left
    // Shift is bit 1 (0x02), giving 0x03, while T's usage 23 goes into macroValue.
    EXPECT_EQ(record->macro2Value, 0x03);
    EXPECT_EQ(record->macroDesc, "Left Control + Left Shift + T");
    const vkb::KeySlotMeaning slot = slotOf(kKeyIndexA);
    EXPECT_EQ(slot.modifiers, 0x03);
    EXPECT_EQ(slot.usage, 23);
}

// Keys typed for a capture reach the focused control as the window system delivers them (Qt
// key and text included); none of them may change the form.
TEST_F(KeyPage, CapturedKeysDoNotEditTheCustomFunctionWindow) {
    AppDelegate::keylogger().scheduleWithRunLoop();
    struct Case {
        std::uint16_t usage;
        Qt::Key key;
        const char* text;
    };
    // Each key would, as the case comments say, move the form if it were handled normally; all of
    // them must be taken by the capture instead.
    const Case cases[] = {
        {0x10, Qt::Key_M, "m"},      // would choose "Macro" in the type list
        {0x07, Qt::Key_D, "d"},      // would choose "Default Function"
        {0x51, Qt::Key_Down, ""},    // would step to the next type
        {0x2C, Qt::Key_Space, " "},  // would open the list
        {0x2B, Qt::Key_Tab, "\t"},   // would move the focus on to Save
    };
    clickKey(kLayoutA);
    chooseMenu(KeyMenuWindowController::kMenuIdCustomKey);
    CustomKeyWindowController* window = page_->keyPage().customKeyWindow;
    CustomKeyViewController* content = window->contentViewController();
    // The user picks "Keyboard Function" in the type list, which keeps the focus.
    content->keyfunctype_combox->setFocus();
    content->keyfunctype_combox->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which only follows a user choice, so it is emitted
    // here to make the window react as it would to the user.
    emit content->keyfunctype_combox->activated(1);
    std::uint64_t time = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usage);
        // Emptied per case, so the field shows the single key of this case.
        pressedFlags.clear();
        pressedNormalKey.clear();
        QWidget* focus = window->focusWidget();
        ASSERT_NE(focus, nullptr);
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // Unlike the test above, these events carry the real Qt key and text, as the window
            // system delivers them to the focused control.
            QKeyEvent event(type, c.key, Qt::NoModifier, *nativeScanCodeForHidUsage(c.usage), 0, 0,
                            QString::fromLatin1(c.text));
            event.setTimestamp(++time);
            QApplication::sendEvent(focus, &event);
        }
        // The function type value stays 3 and the list stays at index 1: the key did not change
        // the type.
        EXPECT_EQ(content->key_functiontypevalue, 3);
        EXPECT_EQ(content->keyfunctype_combox->currentIndex(), 1);
        EXPECT_TRUE(content->isCapturing());
        // Focus and visibility do not change, so Tab moved nothing and no key closed the window.
        EXPECT_EQ(window->focusWidget(), focus);
        EXPECT_TRUE(window->isVisible());
        // The field shows the key's full name from the current key code map.
        EXPECT_EQ(content->keyfunc_edit->text().toStdString(), currentKeyCode(c.usage)->full_name);
    }
    window->close();
}

TEST_F(KeyPage, ProfilesAreAddedRenamedAndDeleted) {
    auto click = [this](QPushButton* button) { button->click(); };
    // The last remaining profile cannot be deleted: an alert with texts 71 and 72 opens and the
    // list keeps its single row.
    click(page_->keyPage().customkey_btn_del);  // the last profile cannot be deleted
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message().toStdString(), languageText(71));
    EXPECT_EQ(alert()->informativeText().toStdString(), languageText(72));
    alert()->close();
    // Runs the closed alert's deferred deletion, so later alert() calls find no stale alert.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page_->keyPage().customkey_profilelist_datas.size(), 1);

    click(page_->keyPage().customkey_btn_add);
    click(page_->keyPage().customkey_btn_add);
    click(page_->keyPage().customkey_btn_add);
    ASSERT_EQ(page_->keyPage().customkey_profilelist_datas.size(), 4);
    // Each new profile is named by the profile count after it is added: 2, 3, 4.
    EXPECT_EQ(profileNames().mid(1),
              (QStringList{"Configuration File 2", "Configuration File 3", "Configuration File 4"}));
    // The newest row is selected, and its profile becomes the current one.
    EXPECT_EQ(page_->keyPage().customkey_keyprofile->selectedRow(), 3);
    const auto idOf = [this](int row) {
        return page_->keyPage().customkey_profilelist_datas[row].value("profileId").toLongLong();
    };
    EXPECT_EQ(page_->core().currentProfile(), idOf(3));

    // Renaming: an empty name is not stored, another one is.
    page_->keyPage().customkey_keyprofile->selectRowIndex(1);
    click(page_->keyPage().customkey_btn_edit);
    // An edit posted with an empty text is ignored: the row keeps its name.
    center_.post(notify::kKeyTableItemViewEdit, QVariantMap{{"index", 1}, {"text", ""}});
    EXPECT_EQ(profileNames()[1], "Configuration File 2");
    // The edit button creates an editor, which is found by its object name.
    auto* editor = page_->keyPage().customkey_keyprofile->findChild<QLineEdit*>("profileNameEditor");
    ASSERT_NE(editor, nullptr);
    editor->setText("Games");
    // Return commits the edit; the row posts it through the event queue, hence the wait.
    QTest::keyClick(editor, Qt::Key_Return);
    // The list commits the edit and the row posts it from the event queue.
    EXPECT_TRUE(QTest::qWaitFor([this] { return profileNames()[1] == "Games"; }, kWaitMs));
    std::vector<ProfileData> profiles;
    ASSERT_TRUE(page_->core().store()->queryProfileList(profiles));
    // The stored name changes too, not only the one shown, and the renamed row stays selected.
    EXPECT_EQ(profiles[1].name, "Games");
    EXPECT_EQ(page_->keyPage().customkey_keyprofile->selectedRow(), 1);

    // Deleting a middle row selects the profile that followed it and makes it current.
    const auto third = idOf(2);
    click(page_->keyPage().customkey_btn_del);
    EXPECT_EQ(page_->keyPage().customkey_keyprofile->selectedRow(), 1);
    EXPECT_EQ(page_->core().currentProfile(), third);
    // Deleting the last row selects the new last row and makes it current.
    page_->keyPage().customkey_keyprofile->selectRowIndex(2);
    click(page_->keyPage().customkey_btn_del);
    EXPECT_EQ(page_->keyPage().customkey_profilelist_datas.size(), 2);
    EXPECT_EQ(page_->keyPage().customkey_keyprofile->selectedRow(), 1);
    EXPECT_EQ(page_->core().currentProfile(), third);
}

// The profile list's export writes the selected profile to a file; its import adds the file's
// profile as a new row, selects it and sends its key table. A refused file is told with the
// reason, skipped names are listed, and nothing is added for a refused file.
TEST_F(KeyPage, ProfilesAreExportedAndImportedAsFiles) {
    // Closes the open alert and runs its deferred deletion, so alert() returns null until the next
    // one opens.
    const auto closeAlert = [this] {
        alert()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    EXPECT_TRUE(page_->keyPage().customkey_btn_import->isVisibleTo(page_.get()));
    EXPECT_TRUE(page_->keyPage().customkey_btn_export->isVisibleTo(page_.get()));
    korvelin::KeyAssignment disabled;
    disabled.keyCode = 4;
    disabled.kind = MacroType::disabled;
    disabled.value = 1;
    disabled.text = "Disabled";
    // Disables key code 4 (A) in profile 1 through the core's key editing, without going through
    // the widgets.
    ASSERT_EQ(page_->core().keys().assign(1, disabled), korvelin::EditResult::done);
    // A's slot after that edit; the import must send an identical slot.
    const vkb::KeySlotMeaning original = slotOf(56);

    const QString path = dataHome_.filePath("first.korvelin.json");
    // A successful export shows no alert.
    ASSERT_TRUE(page_->keyPage().exportKeyProfileTo(path));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(
        page_->keyPage().exportKeyProfileTo(dataHome_.filePath("no/such/folder/x.korvelin.json")));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message().toStdString(), languageText(874));
    closeAlert();

    // The imported copy keeps its name with " (2)" appended, becomes row 1, is selected and
    // current, and holds A's record.
    ASSERT_TRUE(page_->keyPage().importKeyProfileFrom(path));
    EXPECT_EQ(alert(), nullptr);
    ASSERT_EQ(profileNames(), (QStringList{"Configuration File 1", "Configuration File 1 (2)"}));
    EXPECT_EQ(page_->keyPage().customkey_keyprofile->selectedRow(), 1);
    const std::int64_t imported = page_->keyPage().profileIdAt(1);
    EXPECT_EQ(page_->core().currentProfile(), imported);
    ASSERT_TRUE(stored(4, 0, imported).has_value());
    // The imported profile's table is sent; since its assignment equals the original one, the slot
    // is unchanged.
    EXPECT_EQ(slotOf(56), original);

    // Refused: the reason is shown and no row is added.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    QByteArray wrongVersion = text;
    // A textual edit of the exported file that turns version 1 into 7.
    wrongVersion.replace("\"version\": 1", "\"version\": 7");
    const QString refused = dataHome_.filePath("refused.korvelin.json");
    QFile out(refused);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(wrongVersion);
    out.close();
    EXPECT_FALSE(page_->keyPage().importKeyProfileFrom(refused));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message().toStdString(), languageText(873));
    // The message is 873, and the informative text names the unsupported version; no row is added.
    EXPECT_TRUE(alert()->informativeText().contains("version 7 is not supported"));
    closeAlert();
    EXPECT_EQ(profileNames().size(), 2);
    // A file that does not exist is refused with the informative text 875.
    EXPECT_FALSE(page_->keyPage().importKeyProfileFrom(dataHome_.filePath("missing.korvelin.json")));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->informativeText().toStdString(), languageText(875));
    closeAlert();

    // Unknown names: imported, and listed.
    QByteArray unknown = text;
    // Renames A's entry in the file to a name the program does not know.
    unknown.replace("\"key\": \"a\"", "\"key\": \"hyperKey\"");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(unknown);
    out.close();
    // This import succeeds: the profile is added as a third row, and alert 877 lists the skipped
    // name at the end of its text.
    EXPECT_TRUE(page_->keyPage().importKeyProfileFrom(refused));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message().toStdString(), languageText(877));
    EXPECT_TRUE(alert()->informativeText().endsWith("hyperKey"));
    closeAlert();
    EXPECT_EQ(profileNames().size(), 3);
}

// The profile list's file buttons ask for the file (answered here in place of the dialog);
// a refused file is told in the user's language with the place in the file.
TEST_F(KeyPage, TheProfileFileButtonsAskForTheFileAndTellARefusalInTheUsersLanguage) {
    // The answer returned for every file question; changing it later changes what the next
    // question gets.
    QString answer = dataHome_.filePath("mine.korvelin.json");
    std::vector<FileChoice::Purpose> asked;
    // While this object lives, each file question is answered by the lambda instead of a dialog,
    // and its purpose is recorded.
    FileChoice::Override choice(
        [&](FileChoice::Purpose purpose, const QString&, const QString&, const QString&) {
            asked.push_back(purpose);
            return answer;
        });
    page_->keyPage().customkey_btn_export->click();
    ASSERT_TRUE(QFile::exists(answer));
    page_->keyPage().customkey_btn_import->click();
    // The export asked where to save and the import asked which file to open, in that order; the
    // import then added the copy row.
    EXPECT_EQ(asked,
              (std::vector<FileChoice::Purpose>{FileChoice::Purpose::save, FileChoice::Purpose::open}));
    EXPECT_EQ(profileNames(), (QStringList{"Configuration File 1", "Configuration File 1 (2)"}));
    EXPECT_EQ(alert(), nullptr);

    setCurLanguage(kLanguageTraditionalChinese);
    answer = dataHome_.filePath("other.korvelin.json");
    QFile other(answer);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // A file of the scheme format, not the profile format, so the import refuses it.
    other.write(R"({"format": "korvelin-schemes", "version": 1, "schemes": []})");
    other.close();
    page_->keyPage().customkey_btn_import->click();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message().toStdString(), languageText(873));
    // The reason is the wrong-format text for the expected format name, in the language set at the
    // time of the click.
    EXPECT_EQ(alert()->informativeText().toStdString(),
              fileRefusalText(korvelin::FileRefusal::wrongFormat, "korvelin-profile",
                              kLanguageTraditionalChinese));
    alert()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The language is reset for later tests; the refused file added no row.
    setCurLanguage(kLanguageEnglish);
    EXPECT_EQ(profileNames().size(), 2);
}

// Clicking another profile while a name is being edited ends the edit: the edited profile
// takes the name, the clicked one keeps its own and stays selected.
TEST_F(KeyPage, ClickingAnotherProfileWhileRenamingRenamesTheEditedOne) {
    page_->keyPage().customkey_btn_add->click();
    page_->keyPage().customkey_btn_add->click();
    page_->keyPage().customkey_keyprofile->selectRowIndex(1);
    page_->keyPage().customkey_btn_edit->click();
    auto* editor = page_->keyPage().customkey_keyprofile->findChild<QLineEdit*>("profileNameEditor");
    ASSERT_NE(editor, nullptr);
    editor->setText("Games");
    QWidget* rows = page_->keyPage().customkey_keyprofile->viewport();
    const QPoint third = page_->keyPage()
                             .customkey_keyprofile
                             ->visualRect(page_->keyPage().customkey_keyprofile->model()->index(2, 0))
                             .center();
    // The click on the third row while the editor is open ends the edit.
    QTest::mouseClick(rows, Qt::LeftButton, {}, third);
    ASSERT_EQ(page_->keyPage().customkey_keyprofile->selectedRow(), 2);
    // The commit arrives through the event queue, so the name is awaited; on failure all names are
    // printed.
    EXPECT_TRUE(QTest::qWaitFor([this] { return profileNames()[1] == "Games"; }, 2000))
        << profileNames().join(", ").toStdString();
    // The clicked profile keeps its own name, stays selected and becomes current.
    EXPECT_EQ(profileNames()[2], "Configuration File 3");
    EXPECT_EQ(page_->keyPage().customkey_keyprofile->selectedRow(), 2);
    EXPECT_EQ(page_->core().currentProfile(),
              page_->keyPage().customkey_profilelist_datas[2].value("profileId").toLongLong());
}

TEST_F(KeyPage, ProgramMadeNamesAreShownTranslatedInChinese) {
    // Added after the factory's "Configuration File 1", so the list has seven rows in this order.
    for (const char* name : {"Configuration File 2", "My Configuration File 3", "Configuration File 12",
                             "配置文件 4", "Configuration File", "Configuration File 2b"}) {
        ASSERT_GT(page_->core().store()->addProfile(name), 0);
    }
    // In Chinese only names that are exactly "Configuration File" followed by a number are shown
    // translated, as "配置文件" directly followed by the number; a prefix, a missing number or a
    // suffix such as "2b" leaves a name as stored, and the Chinese name with a space also stays.
    const QStringList chinese{
        "配置文件1",  "配置文件2",          "My Configuration File 3", "配置文件12",
        "配置文件 4", "Configuration File", "Configuration File 2b"};
    const QStringList english{"Configuration File 1",  "Configuration File 2", "My Configuration File 3",
                              "Configuration File 12", "配置文件 4",           "Configuration File",
                              "Configuration File 2b"};
    for (const auto& [language, names] :
         {std::pair{kLanguageSimplifiedChinese, chinese},
          std::pair{kLanguageTraditionalChinese, chinese}, std::pair{kLanguageEnglish, english}}) {
        SCOPED_TRACE(language);
        setCurLanguage(language);
        // Reloads the list, so the names are shown in the language just set.
        page_->loadKeyProfile();
        EXPECT_EQ(profileNames(), names);
    }
    setCurLanguage(kLanguageEnglish);
}

// New profiles are stored under the canonical English name in every language: numbered by the
// count after the addition, or the next free number.
TEST_F(KeyPage, NewProfilesGetAFreeCanonicalName) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;  // stored after the factory's "Configuration File 1"
        int deleteRow;                   // row deleted before adding; -1 none
        int language;
        std::string stored;
        QString shown;
    };
    // Traced: with 1, 2 and 3 present, the count after adding is 4, which is free; after deleting
    // 2, the count is 3, which is taken, so the next free number is 4; with only "Games" besides 1
    // the count 3 is free; after deleting 1 from 1, 3, 4, both 3 and 4 are taken, so it is 5.
    const Case cases[] = {
        {"count",
         {"Configuration File 2", "Configuration File 3"},
         -1,
         kLanguageEnglish,
         "Configuration File 4",
         "Configuration File 4"},
        {"after a deletion",
         {"Configuration File 2", "Configuration File 3"},
         1,
         kLanguageEnglish,
         "Configuration File 4",
         "Configuration File 4"},
        {"chinese",
         {"Configuration File 2", "Configuration File 3"},
         -1,
         kLanguageSimplifiedChinese,
         "Configuration File 4",
         "配置文件4"},
        {"traditional", {"Games"}, -1, kLanguageTraditionalChinese, "Configuration File 3", "配置文件3"},
        {"taken further on",
         {"Configuration File 3", "Configuration File 4"},
         0,
         kLanguageEnglish,
         "Configuration File 5",
         "Configuration File 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the factory's single profile.
        std::vector<ProfileData> profiles;
        ASSERT_TRUE(page_->core().store()->queryProfileList(profiles));
        // Deletes every profile except the first, undoing what the previous case added.
        for (std::size_t i = 1; i < profiles.size(); ++i) {
            ASSERT_TRUE(page_->core().store()->deleteProfile(profiles[i].profId));
        }
        for (const std::string& name : c.extra) {
            ASSERT_GT(page_->core().store()->addProfile(name), 0);
        }
        setCurLanguage(c.language);
        page_->loadKeyProfile();
        if (c.deleteRow >= 0) {
            page_->keyPage().customkey_keyprofile->selectRowIndex(c.deleteRow);
            page_->keyPage().customkey_btn_del->click();
        }
        page_->keyPage().customkey_btn_add->click();
        EXPECT_EQ(profileNames().back(), c.shown);
        // The shown name appears only once in the list.
        EXPECT_EQ(profileNames().count(c.shown), 1);
        profiles.clear();
        ASSERT_TRUE(page_->core().store()->queryProfileList(profiles));
        // The stored name is the English canonical one in every language.
        EXPECT_EQ(profiles.back().name, c.stored);
    }
    setCurLanguage(kLanguageEnglish);
}

TEST_F(KeyPage, RenamingStoresOnlyAChangedNonBlankName) {
    struct Case {
        int language;
        QString text;        // the editor's text when the edit ends
        std::string stored;  // the profile's stored name afterwards
    };
    // A name equal to the shown translation of the current name stores nothing, so the canonical
    // English name stays; blank text of spaces or tabs stores nothing; other text is stored
    // trimmed.
    const Case cases[] = {
        {kLanguageSimplifiedChinese, "配置文件1", "Configuration File 1"},  // shown text unchanged
        {kLanguageEnglish, "Configuration File 1", "Configuration File 1"},
        {kLanguageEnglish, "   ", "Configuration File 1"},
        {kLanguageEnglish, "", "Configuration File 1"},
        {kLanguageSimplifiedChinese, "\t ", "Configuration File 1"},
        {kLanguageSimplifiedChinese, "配置文件9", "配置文件9"},
        {kLanguageEnglish, "  Games ", "Games"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each case starts from the canonical name.
        ASSERT_TRUE(page_->core().store()->updateProfileName(1, "Configuration File 1"));
        setCurLanguage(c.language);
        page_->loadKeyProfile();
        page_->keyPage().customkey_btn_edit->click();
        auto* editor = page_->keyPage().customkey_keyprofile->findChild<QLineEdit*>("profileNameEditor");
        ASSERT_NE(editor, nullptr);
        editor->setText(c.text);
        int edits = 0;
        // The page observed this notification before the test did, so once the counter rises the
        // page has handled the edit.
        const NotificationCenter::Token token = center_.addObserver(
            notify::kKeyTableItemViewEdit, [&edits](const Notification&) { ++edits; });
        QTest::keyClick(editor, Qt::Key_Return);
        // The row posts the edit from the event queue; the page observed it first.
        const bool edited = QTest::qWaitFor([&edits] { return edits > 0; }, kWaitMs);
        // Removed before the assertion, so no observer outlives the local counter it captures.
        center_.removeObserver(token);
        ASSERT_TRUE(edited);
        std::vector<ProfileData> profiles;
        ASSERT_TRUE(page_->core().store()->queryProfileList(profiles));
        EXPECT_EQ(profiles[0].name, c.stored);
        // Whatever was typed, the name shown is never blank.
        EXPECT_FALSE(profileNames()[0].trimmed().isEmpty());
    }
    setCurLanguage(kLanguageEnglish);
}

// Every label of both pictures fits its key at a readable size, in every interface language.
TEST(KeyPageLabels, EveryLegendAndPickerLabelFitsItsKey) {
    keyPageTestApplication();
    // Loads the keyboard's key maps, which the legends below are built from.
    setCurrentKeyboardMaps();
    for (int language : {kLanguageEnglish, kLanguageSimplifiedChinese, kLanguageTraditionalChinese}) {
        SCOPED_TRACE(language);
        setCurLanguage(language);
        const std::vector<KeyLegend> legends = keyboardLegends();
        // One legend for each key of the keyboard list.
        EXPECT_EQ(legends.size(), buildKeyboardKeyList().size());
        for (const KeyLegend& legend : legends) {
            SCOPED_TRACE(legend.text.toStdString());
            // Each legend must fit its area with the legend flags, at a pixel size no smaller than
            // kLegendSmallestPixelSize.
            EXPECT_TRUE(labelfit::fits(legend.font, legend.area, kLegendFlags, legend.text));
            EXPECT_GE(legend.font.pixelSize(), kLegendSmallestPixelSize);
        }
        CustomKeyFuncView picker;
        QFont base;
        // Walks the picker's cells until cell() returns null.
        for (int i = 0; picker.cell(i) != nullptr; ++i) {
            const KeyFuncView& cell = *picker.cell(i);
            if (cell.text().isEmpty()) {
                continue;  // an icon cell
            }
            SCOPED_TRACE(cell.text().toStdString());
            const QFont font = cell.labelFont(base);
            EXPECT_TRUE(labelfit::fits(font, cell.labelArea(), KeyFuncView::kLabelFlags, cell.text()));
            // The label area must lie within the cell, not only fit the text.
            EXPECT_TRUE(QRectF(cell.geometry()).contains(cell.labelArea()));
        }
    }
    setCurLanguage(kLanguageEnglish);
}

// Legends are black: at least 4.5:1 on every colour a key area takes.
TEST(KeyPageLabels, LegendContrastOnEveryKeyState) {
    // The sRGB relative luminance of a colour; the contrast ratio below is (lighter + 0.05) /
    // (darker + 0.05).
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const QImage image = korvelinImage("img_keyboard_layout").toImage();
    QColor ink;
    // Over the legend areas of the keyboard image, the darkest fully opaque pixel is taken as the
    // ink colour.
    for (const KeyLegend& legend : keyboardLegends()) {  // the darkest legend pixel is the ink
        for (int y = int(legend.area.top()); y < int(legend.area.bottom()); ++y) {
            for (int x = int(legend.area.left()); x < int(legend.area.right()); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 255 && (!ink.isValid() || luminance(c) < luminance(ink))) {
                    ink = c;
                }
            }
        }
    }
    ASSERT_TRUE(ink.isValid());
    QWidget owner;
    // Bit 0 of state sets the macro mark and bit 1 the hover, so 0 to 3 covers every combination;
    // the key is always selected, which gives four background colours.
    for (int state = 0; state < 4; ++state) {
        KeyView key(&owner, QRect(0, 0, 10, 10));
        key.setMacro((state & 1) != 0);
        key.setHover((state & 2) != 0);
        key.setSelect(true);
        // The background is taken to be the lighter colour, so the ratio is background over ink
        // and must be at least 4.5.
        const double lighter = luminance(key.backgroundColor()) + 0.05;
        EXPECT_GE(lighter / (luminance(ink) + 0.05), 4.5) << state;
    }
}

}  // namespace
