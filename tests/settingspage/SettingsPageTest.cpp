// The settings page inside the application's window content, with the virtual keyboard plugged
// in: the language choice and its restore at the next start, the game-mode switches, the reset
// of the current profile, the factory restore (and its failure), and the offer to move an
// unusable store file aside.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <QAbstractButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "DesktopLocale.h"
#include "DownloadNames.h"
#include "Helper/NotificationCenter.h"
#include "Language/ENGLanguage.h"
#include "Language/LanguageText.h"
#include "Protocol/ReportFormat.h"
#include "Protocol/SlotTables.h"
#include "SQLite/DeviceSQLite.h"
#include "SqlDenial.h"
#include "StoreFixture.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"
#include "View/KeyboardVIew/control/KeyboardLightView.h"
#include "View/KeyboardVIew/control/ScreenColor.h"
#include "View/KeyboardVIew/control/SelectButton.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

namespace {

// Upper bound in milliseconds for each QTest::qWaitFor here; a wait returns as soon as its
// condition holds.
constexpr int kWaitMs = 20000;
// The file name comes from the controller itself, so dbPath() points at the file the application
// opens.
constexpr const char* kStoreFile = KeyboardViewController::kDeviceDBFileName;
// Every table snapshot() reads; a row changed in any of them makes two snapshots differ.
const char* const kAllTables[] = {
    "t_profile",           "t_configdata", "t_lightdata",  "t_keyrgb",     "t_userlight_data",
    "t_userlight_leddata", "t_triggerkey", "t_keyprofile", "t_macro_data", "t_macrorecord"};
// The downloads of loading a store that has just been given its factory contents: those of a
// first connection on a store without user lighting schemes, then the tables a first connection
// leaves alone, so the keyboard forgets the old store's macros and Fn layer.
// The first key table, queued again by the same step before it could start, goes out once, after
// what was queued with it.
const std::vector<std::string> kFactoryLoadDownloads = {"lighting", "system", "keys top", "macros",
                                                        "keys fn"};

// Key A disabled on the top layer of a profile.
ProfileKey disabledA(std::int64_t profile) {
    // Type 2 with value 1 is the assignment the key-table encoder turns into a disabled slot, so
    // after a download the keyboard's slot for A reads kSlotDisabled.
    return ProfileKey{.fnlayerId = 0,
                      .profId = profile,
                      .keyValue = 4,
                      .macroType = 2,
                      .macroValue = 1,
                      .macroDesc = "x"};
}
// Key index of key A in the key table.
constexpr std::size_t kKeyIndexA = 56;

// Text of a language-table key in a given language, used to compare widget texts without spelling
// them out.
std::string text(int key, int language) { return languageText(key, language); }

using testsupport::downloadsOf;

using testsupport::DesktopLocale;

// Each test runs against a fresh temporary data folder, so the store under dbDir() is created
// there and removed with it. The current language is Simplified Chinese on entry and on exit, so
// one test's choice never carries over into the next.
class SettingsPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataHome_.isValid());
        // Overwrites any existing value, so the store is created under the temporary folder.
        setenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit().constData(), 1);
        setCurLanguage(kLanguageSimplifiedChinese);
        // Installed before any store opens, so that a SqlDenial::Scope later in a test can refuse
        // a chosen statement.
        storetest::SqlDenial::install();
    }

    void TearDown() override {
        // The controller goes first and its deferred deletions are run, so no widget outlives it
        // and reacts to the language being reset.
        controller_.reset();
        flushDeletes();
        setCurLanguage(kLanguageSimplifiedChinese);
        unsetenv("XDG_DATA_HOME");
    }

    // Starts the window content on a new virtual keyboard and waits for the first connection's
    // loading; then shows the settings page.
    void start() {
        // Calling start() again tears down the previous window first, so a second call acts as a
        // restart on the same store. Each start plugs in a new virtual keyboard, whose memory
        // begins empty.
        controller_.reset();
        flushDeletes();
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        auto source = std::make_unique<vkb::VirtualKeyboardSource>(keyboard_);
        // Ownership of the source passes to the controller; this pointer stays valid only while
        // controller_ lives.
        source_ = source.get();
        controller_ = std::make_unique<KeyboardViewController>(std::move(source), &center_);
        controller_->show();
        // initFinish marks the end of the first connection's loading. A failed ASSERT here returns
        // only from start(), so callers carry on without a loaded connection.
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
        // Selects the connected keyboard, then opens the settings page; the order matters.
        controller_->keyboard_connect->click();
        controller_->config_btn->click();
    }

    // Runs pending deleteLater requests at once, because no event loop spins between the steps of
    // a test.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    KeyboardViewConfig& page() { return controller_->configPage(); }
    DeviceSQLite& store() { return *controller_->core().store(); }
    // The store lives in the db subfolder of the application folder inside the temporary data
    // home.
    std::filesystem::path dbDir() const {
        return std::filesystem::path(dataHome_.path().toStdString()) / storetest::kAppFolder / "db";
    }
    std::filesystem::path dbPath() const { return dbDir() / kStoreFile; }
    // The application-wide rows, such as language, game mode and current profile, are read under
    // profile 1 whichever profile is selected.
    std::string stored(const char* key) { return store().getConfigData(1, key); }

    // The open alert, or null.
    AlertSheet* alert() {
        // Answered sheets can linger until they are deleted, so only a visible one counts.
        for (AlertSheet* sheet : controller_->findChildren<AlertSheet*>(AlertSheet::kObjectName)) {
            if (sheet->isVisible()) {
                return sheet;
            }
        }
        return nullptr;
    }
    // Compares against the texts in the current language, which the sheet follows.
    void expectAlert(int messageKey, int informationKey) {
        AlertSheet* sheet = alert();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->message().toStdString(), languageText(messageKey));
        EXPECT_EQ(sheet->informativeText().toStdString(), languageText(informationKey));
    }
    // The deferred deletion is run at once, so alert() stops finding the answered sheet.
    void answer(bool yes) {
        AlertSheet* sheet = alert();
        ASSERT_NE(sheet, nullptr);
        QPushButton* button = yes ? sheet->acceptButton() : sheet->rejectButton();
        ASSERT_NE(button, nullptr);
        button->click();
        flushDeletes();
    }

    // Every row of every table, as seen by a connection of its own.
    std::vector<std::string> snapshot() {
        settled();  // the store's download records are final once the downloads went out
        storetest::RawDb raw(dbPath());
        std::vector<std::string> all;
        for (const char* table : kAllTables) {
            for (const std::string& row : raw.rows(std::string("SELECT * FROM \"") + table + "\"")) {
                all.push_back(std::string(table) + ": " + row);
            }
        }
        return all;
    }

    // Clamping the start keeps the range valid after start() has replaced the keyboard, whose
    // record then holds fewer downloads than before.
    std::vector<std::string> downloadsSince(std::size_t before) const {
        const auto all = downloadsOf(*settled());
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
    }

    QTemporaryDir dataHome_;
    NotificationCenter center_;
    // The keyboard once every download queued so far has reached it.
    vkb::VirtualConfigKeyboard* settled() const {
        if (controller_) {
            EXPECT_TRUE(controller_->waitForDownloads()) << "downloads still queued";
        }
        return keyboard_.get();
    }

    // Shared with the source, so the test can still read what reached the keyboard while the
    // controller changes.
    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard_;
    vkb::VirtualKeyboardSource* source_ = nullptr;
    // Declared last, so it is destroyed before the keyboard pointers and the notification centre
    // it was built with.
    std::unique_ptr<KeyboardViewController> controller_;
};

// ---- Language ----

TEST_F(SettingsPage, ChosenTraditionalChineseIsStoredAndComesBackAfterARestart) {
    // A fresh store opens in English, at position 0, although the fixture set Simplified Chinese;
    // the third entry is Traditional Chinese.
    start();
    EXPECT_EQ(page().combo_language->count(), 3);
    EXPECT_EQ(page().combo_language->itemText(2).toStdString(), "繁体中文");
    EXPECT_EQ(page().combo_language->currentIndex(), 0);

    page().combo_language->setCurrentIndex(2);
    // The choice is stored at once as its code, 1028 for Traditional Chinese, and becomes the
    // current language.
    EXPECT_EQ(stored("language"), "1028");
    EXPECT_EQ(curLanguage(), kLanguageTraditionalChinese);

    // The restart forces Simplified Chinese first, so only the stored code can bring Traditional
    // Chinese back.
    controller_.reset();
    setCurLanguage(kLanguageSimplifiedChinese);
    start();
    EXPECT_EQ(page().combo_language->currentIndex(), 2);
    EXPECT_EQ(curLanguage(), kLanguageTraditionalChinese);
    const int cht = kLanguageTraditionalChinese;
    KeyboardViewKeyFunc& keys = controller_->keyPage();
    // Texts are checked on every page, not only the settings page, because the language switch has
    // to reach them all.
    EXPECT_EQ(keys.customkey_btn_toplayer->title().toStdString(), text(90, cht));
    EXPECT_EQ(keys.customkey_btn_fnlayer->title().toStdString(), text(91, cht));
    EXPECT_EQ(page().config_label_language->text().toStdString(), "語言");
    EXPECT_EQ(page().btn_resetmousedata->text().toStdString(), "重置當前配置");
    EXPECT_EQ(page().btn_resetalldata->text().toStdString(), "恢復出廠設置");
    EXPECT_EQ(page().config_label_gamemode->text().toStdString(), text(605, cht));
    EXPECT_EQ(page().config_label_lockwin->text().toStdString(), text(606, cht));
    EXPECT_EQ(page().config_btn_disable_gamemode->text().toStdString(), "開啟");
    for (QCheckBox* box :
         {page().config_btn_disable_alttab.data(), page().config_btn_disable_altf4.data(),
          page().config_btn_disable_lockwin.data()}) {
        EXPECT_EQ(box->text().toStdString(), text(607, cht)) << box->objectName().toStdString();
    }
    // The other pages follow.
    KeyboardViewMacro& macros = controller_->macroPage();
    EXPECT_EQ(macros.macro_label_macrolist->text().toStdString(), text(180, cht));
    EXPECT_EQ(macros.macro_btn_newmacro->text().toStdString(), text(182, cht));
    EXPECT_EQ(macros.record_button->text().toStdString(), text(201, cht));
    EXPECT_EQ(macros.macro_btn_save->text().toStdString(), text(193, cht));
    KeyboardViewLight& light = controller_->lightPage();
    EXPECT_EQ(light.light_label_randomcolor->text().toStdString(), text(530, cht));
    EXPECT_EQ(light.light_label_brightness->text().toStdString(), text(531, cht));
    ASSERT_EQ(light.light_mode_datas.size(), 20);
    EXPECT_EQ(light.light_mode_datas[0].value(QStringLiteral("text")).toString().toStdString(),
              text(500, cht));
    KeyboardViewUserLight& userLight = controller_->userLightPage();
    EXPECT_EQ(userLight.userlight_btn_resetcolor->text().toStdString(), text(560, cht));
    EXPECT_EQ(userLight.userlight_btn_apply->text().toStdString(), text(561, cht));

    // No labelled control anywhere in the window is left with an English or Simplified text
    // whose Traditional text differs.
    std::set<std::string> otherLanguage;
    // Collects each English or Simplified text that differs from its Traditional one. Texts equal
    // across languages are left out, so a shared word cannot count as untranslated.
    for (const LanguageText& entry : ENGLanguage::texts()) {
        for (const int language : {kLanguageEnglish, kLanguageSimplifiedChinese}) {
            const std::string shown = text(entry.key, language);
            if (shown != text(entry.key, cht)) {
                otherLanguage.insert(shown);
            }
        }
    }
    const auto check = [&](QWidget* widget, const QString& label) {
        EXPECT_EQ(otherLanguage.count(label.toStdString()), 0u)
            << widget->objectName().toStdString() << ": " << label.toStdString();
    };
    // Any label or button still showing a collected text was missed by the language switch.
    for (QLabel* label : controller_->findChildren<QLabel*>()) {
        check(label, label->text());
    }
    for (QAbstractButton* button : controller_->findChildren<QAbstractButton*>()) {
        check(button, button->text());
    }
}

TEST_F(SettingsPage, StoredLanguageSelectsThePositionAndTheTexts) {
    struct Case {
        const char* name;
        std::optional<std::string> value;  // nullopt: the row is missing
        int position;
        int language;
        std::string storedAfter;
    };
    // Before each start the current language is Simplified Chinese, and so is the desktop's,
    // which the window speaks before the connection when the stored value is none it knows.
    const DesktopLocale desktop("zh_CN.UTF-8");
    // An empty or missing value falls back to English and writes 1033 back. An unknown code such
    // as 1041 matches no entry, so the box shows nothing (−1), the desktop's Simplified Chinese
    // stays current and the stored value is left as it was.
    const Case cases[] = {
        {"English", "1033", 0, kLanguageEnglish, "1033"},
        {"Simplified Chinese", "2052", 1, kLanguageSimplifiedChinese, "2052"},
        {"Traditional Chinese", "1028", 2, kLanguageTraditionalChinese, "1028"},
        {"empty value", "", 0, kLanguageEnglish, "1033"},
        {"missing row", std::nullopt, 0, kLanguageEnglish, "1033"},
        {"unknown code", "1041", -1, kLanguageSimplifiedChinese, "1041"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller_.reset();
        // Removing the folder makes each case build its store from scratch.
        std::filesystem::remove_all(dbDir());
        {
            // Opening DeviceSQLite creates the store with its default rows; whatever it prints is
            // captured and dropped.
            testing::internal::CaptureStdout();
            DeviceSQLite prepared(kStoreFile);
            testing::internal::GetCapturedStdout();
            // A separate raw connection, used here to delete the language row.
            storetest::RawDb raw(dbPath());
            if (c.value) {
                ASSERT_TRUE(prepared.updateConfigData(1, "language", *c.value));
            } else {
                raw.exec(R"(DELETE FROM "t_configdata" WHERE "key" = 'language')");
            }
        }
        // Reset before each case, because the previous case's start() may have changed it.
        setCurLanguage(kLanguageSimplifiedChinese);
        start();
        EXPECT_EQ(page().combo_language->currentIndex(), c.position);
        EXPECT_EQ(curLanguage(), c.language);
        EXPECT_EQ(stored("language"), c.storedAfter);
        // The label, key 603, follows whichever language the case ends in.
        EXPECT_EQ(page().config_label_language->text().toStdString(), text(603, c.language));
    }
}

TEST_F(SettingsPage, AChoiceBeforeTheConnectionIsLoadedIsIgnored) {
    start();
    // The keyboard goes away: its connection is no longer loaded.
    settled();
    // settled() just before lets the queued downloads reach the keyboard before it is pulled out.
    source_->unplug();
    // The connection is gone once the controller drops its device, and initFinish is then false.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !controller_->kbHIDdevice; }, kWaitMs));
    ASSERT_FALSE(controller_->initFinish);
    // Picking Simplified Chinese now changes neither the current language, the stored code nor the
    // label.
    page().combo_language->setCurrentIndex(1);
    EXPECT_EQ(curLanguage(), kLanguageEnglish);
    EXPECT_EQ(stored("language"), "1033");
    EXPECT_EQ(page().config_label_language->text().toStdString(), "Language");
}

// ---- Game mode ----

TEST_F(SettingsPage, GameModeOffAndOnAgainBringsBackTheStoredSwitches) {
    start();
    const auto boxes = [this] {
        // Box states in the order gamemode, alttab, altf4, lockwin, which is also the switch order
        // of SystemSettingsValues.
        return std::vector<bool>{page().config_btn_disable_gamemode->isChecked(),
                                 page().config_btn_disable_alttab->isChecked(),
                                 page().config_btn_disable_altf4->isChecked(),
                                 page().config_btn_disable_lockwin->isChecked()};
    };
    KeyboardViewConfig& p = page();
    // value() throws if no system settings have reached the keyboard, and that fails the test.
    const auto sent = [this] { return settled()->memory().systemSettings.value(); };
    const std::size_t before = downloadsOf(*settled()).size();

    p.config_btn_disable_gamemode->click();
    p.config_btn_disable_alttab->click();
    p.config_btn_disable_lockwin->click();
    EXPECT_EQ(boxes(), (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(stored("gamemode"), "1");
    EXPECT_EQ(stored("disable_alttab"), "1");
    EXPECT_EQ(stored("disable_altf4"), "0");
    EXPECT_EQ(stored("disable_win"), "1");
    // The four switches reach the keyboard as ticked, and the two numbers stay 0.
    EXPECT_EQ(sent(), (vkb::SystemSettingsValues{true, true, false, true, 0, 0}));

    p.config_btn_disable_gamemode->click();  // off: the boxes clear, the switches stay stored
    EXPECT_EQ(boxes(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(stored("gamemode"), "0");
    EXPECT_EQ(stored("disable_alttab"), "1");
    EXPECT_EQ(stored("disable_win"), "1");
    // With game mode off the keyboard gets every switch off, although the block rows stay stored.
    EXPECT_EQ(sent(), vkb::SystemSettingsValues{});

    p.config_btn_disable_gamemode->click();  // on again
    EXPECT_EQ(boxes(), (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(stored("gamemode"), "1");
    EXPECT_EQ(sent(), (vkb::SystemSettingsValues{true, true, false, true, 0, 0}));
    // One download per check of the keyboard: the first three clicks, made while the window's
    // event loop did not run, go out as one.
    EXPECT_EQ(downloadsSince(before), std::vector<std::string>(3, "system"));

    // The next start shows the stored switches.
    start();  // `p` is gone with the window
    EXPECT_EQ(boxes(), (std::vector<bool>{true, true, false, true}));
}

TEST_F(SettingsPage, TheBlocksCannotBeChangedWhileGameModeIsOff) {
    start();
    // Written straight to the store, so the box can learn it only from there.
    ASSERT_TRUE(store().updateConfigData(1, "disable_altf4", "1"));  // kept from an earlier game
    KeyboardViewConfig& p = page();
    const std::vector<QCheckBox*> blocks{p.config_btn_disable_alttab, p.config_btn_disable_altf4,
                                         p.config_btn_disable_lockwin};
    // The game-mode box says what ticking it does; the blocks say they block.
    setCurLanguage(kLanguageEnglish);
    // Re-applies the texts in English so the box captions can be compared as words.
    controller_->LanguageSwicth();
    EXPECT_EQ(p.config_btn_disable_gamemode->text().toStdString(), "On");
    for (QCheckBox* box : blocks) {
        EXPECT_EQ(box->text().toStdString(), "Disabled");
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    const auto rows = snapshot();
    const std::size_t before = downloadsOf(*settled()).size();
    p.config_btn_disable_alttab->click();  // a disabled box takes no click
    EXPECT_FALSE(p.config_btn_disable_alttab->isChecked());
    // Nor does a change that reaches the page some other way.
    p.config_btn_disable_lockwin->setChecked(true);
    // Calling the handler directly after setChecked goes around the disabled box. The handler
    // unticks it again and stores nothing.
    p.configGameMode(KeyboardViewConfig::kTagLockWin);
    EXPECT_FALSE(p.config_btn_disable_lockwin->isChecked());
    EXPECT_EQ(snapshot(), rows);
    // There is still one system download, carrying the all-off settings.
    EXPECT_EQ(downloadsSince(before), std::vector<std::string>{"system"});
    EXPECT_EQ(settled()->memory().systemSettings, vkb::SystemSettingsValues{});

    // Game mode on: the blocks come back as stored and can be changed.
    p.config_btn_disable_gamemode->click();
    for (QCheckBox* box : blocks) {
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
    }
    // Turning game mode on reloads altf4 from the row written earlier, which was never shown while
    // game mode was off.
    EXPECT_EQ(p.config_btn_disable_altf4->isChecked(), true);
    p.config_btn_disable_alttab->click();
    EXPECT_EQ(stored("disable_alttab"), "1");
    // alttab is now ticked, altf4 comes from the store, and lockwin stays off.
    EXPECT_EQ(settled()->memory().systemSettings,
              (vkb::SystemSettingsValues{true, true, true, false, 0, 0}));

    // Off again: unticked and disabled, the stored blocks kept.
    p.config_btn_disable_gamemode->click();
    for (QCheckBox* box : blocks) {
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    EXPECT_EQ(stored("disable_alttab"), "1");
    EXPECT_EQ(stored("disable_altf4"), "1");

    // An unknown type stores nothing but still sends.
    const auto rowsOff = snapshot();
    const std::size_t beforeUnknown = downloadsOf(*settled()).size();
    // 7 is none of the page's tags, such as kTagLockWin.
    p.configGameMode(7);
    EXPECT_EQ(snapshot(), rowsOff);
    EXPECT_EQ(downloadsSince(beforeUnknown), std::vector<std::string>{"system"});
}

// ---- Reset and restore ----

TEST_F(SettingsPage, AnsweringNoChangesNothing) {
    struct Case {
        const char* name;
        bool resetKeyboard;  // else the factory restore
        int message;
        int information;
    };
    // Each button asks first. 610/620 and 611/621 are the message and informative-text keys of the
    // two alerts.
    const Case cases[] = {
        {"reset keyboard", true, 610, 620},
        {"restore factory settings", false, 611, 621},
    };
    start();
    ASSERT_NE(store().addProfile("Second"), 0);
    ASSERT_NE(store().addKeyProfile(disabledA(1)), 0);
    page().config_btn_disable_gamemode->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = snapshot();
        const std::size_t before = downloadsOf(*settled()).size();
        (c.resetKeyboard ? page().btn_resetmousedata : page().btn_resetalldata)->click();
        expectAlert(c.message, c.information);
        answer(false);
        EXPECT_EQ(alert(), nullptr);
        // After a No, the store, the keyboard, the boxes and the connection must stay as they
        // were, and no feedback line is shown.
        EXPECT_EQ(snapshot(), rows);
        EXPECT_TRUE(downloadsSince(before).empty());
        EXPECT_TRUE(page().config_btn_disable_gamemode->isChecked());
        EXPECT_TRUE(controller_->initFinish);
        EXPECT_FALSE(controller_->feedback_line->isVisible());
    }
}

TEST_F(SettingsPage, ResetClearsTheCurrentProfilesKeysAndKeepsTheGlobalRows) {
    struct Case {
        const char* name;
        std::int64_t profile;
        bool boxesAfter;  // the game-mode box after the reset
        std::vector<std::string> downloads;
    };
    // Resetting profile 1 resets the game-mode rows read under it, so game mode goes off and a
    // system download follows. Resetting profile 2 leaves them alone and sends only keys and
    // lighting.
    const Case cases[] = {
        {"profile 1", 1, false, {"keys top", "lighting", "system"}},
        {"profile 2", 2, true, {"keys top", "lighting"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store, so the added profile gets id 2.
        std::filesystem::remove_all(dbDir());
        start();
        ASSERT_EQ(store().addProfile("Second"), 2);
        for (std::int64_t profile : {1, 2}) {
            ASSERT_NE(store().addKeyProfile(disabledA(profile)), 0);
        }
        page().combo_language->setCurrentIndex(1);
        page().config_btn_disable_gamemode->click();
        page().config_btn_disable_alttab->click();
        controller_->selectProfile(c.profile);
        const std::size_t before = downloadsOf(*settled()).size();

        page().btn_resetmousedata->click();
        expectAlert(610, 620);
        answer(true);

        std::vector<ProfileKey> keys;
        settled();
        ASSERT_TRUE(store().queryKeysProfile(c.profile, 0, keys));
        EXPECT_TRUE(keys.empty());
        keys.clear();
        // 3 − profile is the other of the two profiles, whose disabled A must survive.
        ASSERT_TRUE(store().queryKeysProfile(3 - c.profile, 0, keys));
        EXPECT_EQ(keys.size(), 1u);
        storetest::RawDb raw(dbPath());
        // The global rows (with the selected profile) and the per-profile ones.
        EXPECT_EQ(raw.count(R"("t_configdata" WHERE "profId" = 1)"), 13 + 1 + 15);
        EXPECT_EQ(stored("currentprofile"), std::to_string(c.profile));
        // Language and current profile are kept by the reset.
        EXPECT_EQ(stored("language"), "2052");
        EXPECT_EQ(curLanguage(), kLanguageSimplifiedChinese);
        EXPECT_EQ(stored("gamemode"), c.boxesAfter ? "1" : "0");
        EXPECT_EQ(page().config_btn_disable_gamemode->isChecked(), c.boxesAfter);
        EXPECT_EQ(page().config_btn_disable_alttab->isChecked(), c.boxesAfter);
        EXPECT_EQ(controller_->core().currentProfile(), c.profile);
        EXPECT_EQ(downloadsSince(before), c.downloads);
        EXPECT_EQ(settled()->memory().systemSettings->gameMode, c.boxesAfter);
        // The reset selects lighting mode 3 for the profile; the page and the keyboard follow it.
        EXPECT_EQ(store().getLightModeSelectIndex(c.profile), 3);
        EXPECT_TRUE(controller_->feedback_line->isVisible());
        // The feedback text is in Simplified Chinese, the language chosen before the reset.
        EXPECT_EQ(controller_->feedback_line->text().toStdString(), "已恢复");
        // The lighting page shows the reset effect and the keyboard runs it.
        EXPECT_EQ(controller_->lightPage().currentLightMode, 3);
        EXPECT_EQ(settled()->memory().appliedLightMode->mode, 3);

        // Profile 1's switches still store after the reset (the blocks once game mode is on).
        if (!page().config_btn_disable_gamemode->isChecked()) {
            page().config_btn_disable_gamemode->click();
        }
        EXPECT_EQ(stored("gamemode"), "1");
        page().config_btn_disable_altf4->click();
        EXPECT_EQ(stored("disable_altf4"), "1");
    }
}

TEST_F(SettingsPage, FactoryRestoreLoadsTheFactorySettingsAsAFirstConnectionDoes) {
    start();
    ASSERT_EQ(store().addProfile("Second"), 2);
    ASSERT_NE(store().addKeyProfile(disabledA(1)), 0);
    // Layer 0 is the top layer and layer 1 the Fn layer, as the later download for fnA shows.
    controller_->core().downloadKeyTable(1, 0);
    ASSERT_EQ((*settled()->memory().keyTable[0])[kKeyIndexA].kind, protocol::kSlotDisabled);
    ASSERT_NE(store().addMacroProfile("M"), 0);
    // A macro with two records is saved and downloaded, so the keyboard holds one macro before the
    // restore.
    ASSERT_TRUE(
        store().saveMacroRecords({1, 0, 0, 0, ""}, {{0, 0, 2, 0, 5, "B"}, {0, 0, 3, 0, 5, "B"}}));
    controller_->core().downloadMacroTable();
    ProfileKey fnA = disabledA(1);
    fnA.fnlayerId = 1;
    ASSERT_NE(store().addKeyProfile(fnA), 0);
    controller_->core().downloadKeyTable(1, 1);
    ASSERT_EQ(settled()->memory().macros->size(), 1u);
    ASSERT_EQ((*settled()->memory().keyTable[1])[kKeyIndexA].kind, protocol::kSlotDisabled);
    ASSERT_NE(store().addUserLight(1, "Scheme"), 0);
    // Refreshes the macro list after the store was written directly.
    controller_->initMacroList();
    page().combo_language->setCurrentIndex(1);
    page().config_btn_disable_gamemode->click();
    page().config_btn_disable_lockwin->click();
    // Index 1 is the second row, profile id 2, so the restore must also bring the selection back
    // to profile 1.
    controller_->selectProfileIndex(1);
    ASSERT_EQ(controller_->core().currentProfile(), 2);
    const std::size_t before = downloadsOf(*settled()).size();

    page().btn_resetalldata->click();
    expectAlert(611, 621);
    answer(true);

    // The factory language is English, so the page's own texts switch at once.
    EXPECT_EQ(curLanguage(), kLanguageEnglish);
    EXPECT_EQ(page().combo_language->currentIndex(), 0);
    EXPECT_EQ(page().btn_resetalldata->text().toStdString(), "Restore Factory Settings");
    EXPECT_EQ(controller_->core().currentProfile(), 1);
    // The key-profile list holds a single row again, and it is selected.
    EXPECT_EQ(controller_->keyPage().customkey_keyprofile->rowCount(), 1);
    EXPECT_EQ(controller_->keyPage().customkey_keyprofile->selectedRow(), 0);
    for (QCheckBox* box :
         {page().config_btn_disable_gamemode.data(), page().config_btn_disable_alttab.data(),
          page().config_btn_disable_altf4.data(), page().config_btn_disable_lockwin.data()}) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    EXPECT_TRUE(controller_->initFinish);
    // The downloads match a first connection plus the tables it leaves alone, so the keyboard ends
    // with empty key layers and no macros.
    EXPECT_EQ(downloadsSince(before), kFactoryLoadDownloads);
    EXPECT_EQ(settled()->memory().systemSettings, vkb::SystemSettingsValues{});
    EXPECT_EQ((*settled()->memory().keyTable[0])[kKeyIndexA].kind, protocol::kSlotEmpty);
    ASSERT_TRUE(settled()->memory().macros.has_value());
    EXPECT_TRUE(settled()->memory().macros->empty());
    ASSERT_TRUE(settled()->memory().keyTable[1].has_value());
    EXPECT_EQ((*settled()->memory().keyTable[1])[kKeyIndexA].kind, protocol::kSlotEmpty);
    EXPECT_TRUE(controller_->feedback_line->isVisible());
    EXPECT_EQ(controller_->feedback_line->text().toStdString(), "Restored");

    storetest::RawDb raw(dbPath());
    // The factory contents are a single profile, no key assignments, macros or user schemes, 21
    // lighting rows and the language code 1033.
    EXPECT_EQ(raw.rows(R"(SELECT * FROM "t_profile")"),
              std::vector<std::string>{"1|Configuration File 1"});
    EXPECT_EQ(raw.count("t_keyprofile"), 0);
    EXPECT_EQ(raw.count("t_macro_data"), 0);
    EXPECT_EQ(raw.count("t_userlight_data"), 0);
    EXPECT_EQ(raw.count("t_lightdata"), 21);
    EXPECT_EQ(stored("language"), "1033");
}

TEST_F(SettingsPage, AFailedFactoryRestoreKeepsEveryRowAndSaysSo) {
    start();
    ASSERT_EQ(store().addProfile("Second"), 2);
    ASSERT_NE(store().addKeyProfile(disabledA(1)), 0);
    page().combo_language->setCurrentIndex(2);
    page().config_btn_disable_gamemode->click();
    const auto rows = snapshot();
    const std::size_t before = downloadsOf(*settled()).size();

    page().btn_resetalldata->click();
    {
        // The scope refuses creating t_lightdata only while the Yes answer runs, which makes the
        // restore fail; leaving the block lifts the denial.
        storetest::SqlDenial::Scope denial(SQLITE_CREATE_TABLE, "t_lightdata");
        answer(true);
    }
    expectAlert(640, 641);
    // The failure alert offers only an accept button.
    EXPECT_EQ(alert()->rejectButton(), nullptr);
    answer(true);
    EXPECT_EQ(alert(), nullptr);

    // No row changed and nothing was sent: the old store is still in place and open.
    EXPECT_EQ(snapshot(), rows);
    EXPECT_TRUE(downloadsSince(before).empty());
    EXPECT_EQ(curLanguage(), kLanguageTraditionalChinese);
    EXPECT_TRUE(page().config_btn_disable_gamemode->isChecked());
    EXPECT_EQ(controller_->keyPage().customkey_keyprofile->rowCount(), 2);
    EXPECT_TRUE(controller_->initFinish);
    EXPECT_TRUE(store().isOpen());
    EXPECT_FALSE(controller_->feedback_line->isVisible());  // the alert said what happened
}

// ---- An unusable store file ----

TEST_F(SettingsPage, AnUnusableStoreFileIsMovedAsideOnlyWhenTheUserAgrees) {
    // Text that is not a SQLite database, so the store cannot open it and marks the file unusable.
    const std::string unusable = std::string(3000, 'x') + "\nnot a database\n";
    // Answers No first, then Yes, each time on a new copy of the file.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "YES" : "NO");
        controller_.reset();
        std::filesystem::remove_all(dbDir());
        storetest::writeFile(dbPath(), unusable);
        start();
        ASSERT_FALSE(store().isOpen());
        EXPECT_TRUE(store().unusableFile());
        expectAlert(642, 643);
        const std::size_t before = downloadsOf(*settled()).size();
        answer(yes);

        std::vector<std::filesystem::path> files;
        // Lists the store folder to see whether the file was moved.
        for (const auto& entry : std::filesystem::directory_iterator(dbDir())) {
            files.push_back(entry.path());
        }
        if (!yes) {
            // Running without a store, as before; the restore button makes the same offer.
            EXPECT_EQ(files, std::vector<std::filesystem::path>{dbPath()});
            EXPECT_EQ(storetest::readFile(dbPath()), unusable);
            EXPECT_FALSE(store().isOpen());
            EXPECT_TRUE(downloadsSince(before).empty());
            page().btn_resetalldata->click();
            expectAlert(642, 643);
            answer(false);
            EXPECT_EQ(storetest::readFile(dbPath()), unusable);
            continue;
        }
        // The old file keeps its bytes under a stamped name; a new store holds the factory data.
        ASSERT_EQ(files.size(), 2u);
        // The moved file is the one whose path differs from the store's.
        const auto moved =
            std::find_if(files.begin(), files.end(), [this](const auto& f) { return f != dbPath(); });
        ASSERT_NE(moved, files.end());
        // The moved name keeps the store's base name and the .sqlite3 extension, with the stamp in
        // between.
        EXPECT_TRUE(moved->filename().string().starts_with("device_keyboard_81k_v2.2"));
        EXPECT_EQ(moved->extension(), ".sqlite3");
        EXPECT_EQ(storetest::readFile(*moved), unusable);
        ASSERT_TRUE(store().isOpen());
        storetest::RawDb raw(dbPath());
        EXPECT_EQ(raw.rows(R"(SELECT * FROM "t_profile")"),
                  std::vector<std::string>{"1|Configuration File 1"});
        EXPECT_EQ(stored("language"), "1033");
        EXPECT_EQ(curLanguage(), kLanguageEnglish);
        EXPECT_EQ(controller_->keyPage().customkey_keyprofile->rowCount(), 1);
        EXPECT_EQ(controller_->core().currentProfile(), 1);
        // Loading the new store sends the same downloads as a factory restore.
        EXPECT_EQ(downloadsSince(before), kFactoryLoadDownloads);
        EXPECT_TRUE(controller_->initFinish);
        EXPECT_EQ(alert(), nullptr);
    }
}

// A directory at the file's path makes opening fail without marking the file unusable, so no move
// is offered.
TEST_F(SettingsPage, AStoreThatCannotBeOpenedForAnotherReasonIsNotOffered) {
    // A folder where the store file belongs: nothing to move, and restoring cannot help.
    std::filesystem::create_directories(dbPath());
    start();
    ASSERT_FALSE(store().isOpen());
    // Said once at the connection, without an offer.
    expectAlert(646, 645);
    EXPECT_EQ(alert()->rejectButton(), nullptr);
    answer(true);
    EXPECT_EQ(alert(), nullptr);
    page().btn_resetalldata->click();
    // The restore button shows message 640, the one a failed restore uses, with the same
    // information key 645.
    expectAlert(640, 645);
    answer(true);
    // Answering leaves the directory in place.
    EXPECT_TRUE(std::filesystem::is_directory(dbPath()));
}

}  // namespace

// Each of the 81 keys in the settings page's picture must be drawn in its catalogue colour, passed
// through the screen-colour conversion.
TEST_F(SettingsPage, ThePictureShowsEveryKeyInItsCatalogueColour) {
    start();
    KeyboardLightView* picture = page().config_keyboardctrl;
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->kbKeyArrayHover().size(), 81u);
    for (const KeyData& key : picture->kbKeyArrayHover()) {
        const KeyCodeEntry* entry = currentKeyCode(key.keycode);
        ASSERT_NE(entry, nullptr) << key.keyname;
        EXPECT_EQ(picture->keyColor(key.index),
                  lightcolor::screenColor({entry->rgb_r, entry->rgb_g, entry->rgb_b}))
            << key.keyname;
    }
}
