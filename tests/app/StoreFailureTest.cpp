// A page edit whose write the store refuses (made to fail by a trigger that aborts it) tells the
// user in the failure style, leaves the store as it was and sends nothing to the keyboard.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Helper/NotificationCenter.h"
#include "Language/LanguageText.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/PageContext.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/TagTextField.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

namespace {

// Upper bound in milliseconds for each qWaitFor below; a passing run returns as soon as its
// condition holds.
constexpr int kWaitMs = 20000;

// The tables the row snapshot reads, in this order; a change to any other table would not show in
// the comparison.
const char* const kTables[] = {"t_profile",    "t_configdata",     "t_lightdata",
                               "t_keyrgb",     "t_userlight_data", "t_userlight_leddata",
                               "t_keyprofile", "t_macro_data",     "t_macrorecord"};

// A second connection to the store's file: installs the failing trigger and reads every row.
class RawFile {
public:
    // A second connection to the store's file, so a trigger created here applies to the writes the
    // store makes through its own connection.
    explicit RawFile(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawFile() { sqlite3_close(db_); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Returns true only on SQLITE_OK; the error text is not kept.
    bool exec(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Flattens each row as the table name followed by "|value" for each column. For example, a
    // t_profile row holding 1 and "A" becomes "t_profile|1|A".
    std::vector<std::string> allRows() {
        std::vector<std::string> rows;
        for (const char* table : kTables) {
            sqlite3_stmt* stmt = nullptr;
            const std::string sql = std::string("SELECT * FROM \"") + table + "\"";
            sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::string row = table;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                    // sqlite3_column_text turns numbers into text and gives null for NULL, which
                    // becomes "". A NULL and an empty string therefore read the same.
                    const auto* text = sqlite3_column_text(stmt, c);
                    row += "|" + std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
                }
                rows.push_back(row);
            }
            sqlite3_finalize(stmt);
        }
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// One parameter of the failure test: a name for the test and its output, the trigger timing that
// makes the edit's write fail, the set-up steps and the edit itself.
struct FailedEdit {
    const char* name;
    // When the trigger aborts: e.g. BEFORE UPDATE ON "t_macro_data".
    const char* when;
    // Opens the page and prepares what the edit needs (stored and sent normally).
    std::function<void(KeyboardViewController&)> prepare;
    // Takes the notification center as well, for edits made by posting notifications rather than
    // clicking.
    std::function<void(KeyboardViewController&, NotificationCenter&)> edit;
};

// Makes gtest print a parameter by its name instead of by its bytes.
void PrintTo(const FailedEdit& e, std::ostream* os) { *os << e.name; }

// Each entry pairs an edit with the trigger that aborts the one write that edit makes. "game mode"
// and "language" share the UPDATE on t_configdata.
const FailedEdit kEdits[] = {
    {"macro delay mode", R"(BEFORE UPDATE ON "t_macro_data")",
     [](KeyboardViewController& c) {
         c.macro_btn->click();
         c.macroPage().macro_btn_newmacro->click();
         // Changes the new macro's delay mode, so the save in the edit has a change to write to
         // t_macro_data.
         c.macroPage().nodelay_radiobutton->click();
     },
     [](KeyboardViewController& c, NotificationCenter&) { c.macroPage().macro_btn_save->click(); }},
    {"macro event", R"(BEFORE INSERT ON "t_macrorecord")",
     [](KeyboardViewController& c) {
         c.macro_btn->click();
         c.macroPage().macro_btn_newmacro->click();
         c.macroPage().delayevent_radiobutton->click();
     },
     [](KeyboardViewController& c, NotificationCenter&) {
         // Asks to insert an event with 20 as its value. The list stays empty because it shows
         // stored events, and the insert into t_macrorecord was aborted.
         c.macroPage().insertevent_edit->setText(QStringLiteral("20"));
         c.macroPage().insertevent_button->click();
         EXPECT_TRUE(c.macroPage().RecordListDatas.isEmpty()) << "the list shows the stored events";
     }},
    {"new macro", R"(BEFORE INSERT ON "t_macro_data")",
     [](KeyboardViewController& c) { c.macro_btn->click(); },
     [](KeyboardViewController& c, NotificationCenter&) {
         c.macroPage().macro_btn_newmacro->click();
         // The refused insert leaves the macro list empty.
         EXPECT_TRUE(c.macroPage().MacroListDatas.isEmpty());
     }},
    {"key disabled", R"(BEFORE INSERT ON "t_keyprofile")",
     [](KeyboardViewController& c) { c.customkey_btn->click(); },
     [](KeyboardViewController&, NotificationCenter& center) {
         // First picks key "a", then chooses "disable key" from the key menu; the write into
         // t_keyprofile is the one aborted.
         center.post(notify::kKeyboardKeyAction, QStringLiteral("a"));
         center.post(
             notify::kMenuItemMouseUpAction,
             QVariantMap{{QStringLiteral("menuid"), KeyMenuWindowController::kMenuIdDisableKey}});
     }},
    {"new profile", R"(BEFORE INSERT ON "t_profile")",
     [](KeyboardViewController& c) { c.customkey_btn->click(); },
     [](KeyboardViewController& c, NotificationCenter&) {
         c.keyPage().customkey_btn_add->click();
         // After the refused add, the profile list holds one entry.
         EXPECT_EQ(c.keyPage().customkey_profilelist_datas.size(), 1);
     }},
    {"brightness", R"(BEFORE UPDATE ON "t_lightdata")",
     [](KeyboardViewController& c) { c.light_btn->click(); },
     [](KeyboardViewController& c, NotificationCenter&) {
         QSlider* slider = c.lightPage().light_slider_brightness_ctrl;
         const int stored = slider->value();
         // Picks a value that always differs from the stored one. For example, a stored 3 gives 4,
         // and a stored 5 gives 3.
         slider->setValue(stored == 3 ? 4 : 3);
         // Makes the slider's pending edit write now rather than later, so the failure and the
         // revert can be checked at once.
         c.lightPage().flushSliderEdits();
         EXPECT_EQ(slider->value(), stored) << "the slider shows the stored value again";
     }},
    {"new scheme", R"(BEFORE INSERT ON "t_userlight_data")",
     [](KeyboardViewController& c) { c.userlight_btn->click(); },
     [](KeyboardViewController& c, NotificationCenter&) {
         c.userLightPage().userlight_btn_add->click();
     }},
    {"game mode", R"(BEFORE UPDATE ON "t_configdata")",
     [](KeyboardViewController& c) { c.config_btn->click(); },
     [](KeyboardViewController& c, NotificationCenter&) {
         QCheckBox* box = c.configPage().config_btn_disable_gamemode;
         // The click asks to toggle the switch; after the refused write the box must be unchecked
         // again.
         box->click();
         EXPECT_FALSE(box->isChecked()) << "the box shows the stored switch again";
     }},
    {"language", R"(BEFORE UPDATE ON "t_configdata")",
     [](KeyboardViewController& c) { c.config_btn->click(); },
     [](KeyboardViewController& c, NotificationCenter&) {
         QComboBox* box = c.configPage().combo_language;
         // Asks for the second language. The box returns to index 0, and the current language
         // stays English.
         box->setCurrentIndex(1);
         EXPECT_EQ(box->currentIndex(), 0) << "the box shows the stored language again";
         EXPECT_EQ(curLanguage(), kLanguageEnglish);
     }},
};

// Each parameter gets a fresh data home, virtual keyboard and controller. The controller is
// connected and its first downloads finished before the device picture is clicked to leave the
// home view.
class StoreFailure : public ::testing::TestWithParam<FailedEdit> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataHome_.isValid());
        ::setenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit().constData(), 1);
        setCurLanguage(kLanguageEnglish);
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        controller_ = std::make_unique<KeyboardViewController>(
            std::make_unique<vkb::VirtualKeyboardSource>(keyboard_), &center_);
        controller_->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
        // The connection's downloads are through before an edit is watched.
        ASSERT_TRUE(controller_->waitForDownloads());
        controller_->keyboard_connect->click();
    }

    void TearDown() override {
        // Checked after every test: the virtual keyboard recorded no problems with anything it was
        // sent.
        EXPECT_TRUE(keyboard_->problems().empty());
        controller_.reset();
        ::unsetenv("XDG_DATA_HOME");
    }

    QTemporaryDir dataHome_;
    NotificationCenter center_;
    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard_;
    std::unique_ptr<KeyboardViewController> controller_;
};

// The order matters. The page is set up with the store still writable, then the trigger is added,
// the rows are snapshotted and the keyboard's observations cleared, and only then is the edit
// made.
TEST_P(StoreFailure, IsShownAndNeitherStoredNorSent) {
    const FailedEdit& e = GetParam();
    e.prepare(*controller_);
    RawFile file(controller_->core().store()->filePath());
    // RAISE(ABORT) makes the statement the trigger fires on fail, so the store's write reports an
    // error and changes nothing.
    ASSERT_TRUE(file.exec(std::string(R"(CREATE TRIGGER "fault" )") + e.when +
                          " BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    const std::vector<std::string> before = file.allRows();
    keyboard_->clearObservations();

    e.edit(*controller_, center_);

    FeedbackLine& line = *controller_->feedback_line;
    EXPECT_TRUE(line.isVisible());
    EXPECT_TRUE(line.showsFailure());
    EXPECT_EQ(line.text().toStdString(), languageText(PageHost::kTextNotStored));
    // Every row of every listed table matches the snapshot, so the failed edit left no partial
    // write.
    EXPECT_EQ(file.allRows(), before);
    // No command codes reached the keyboard.
    EXPECT_TRUE(keyboard_->commandCodes().empty());
}

// Once the store takes writes again, the same edit is stored, sent and confirmed as usual.
class StoreRecovered : public StoreFailure {};

// Declared with TEST_F on a subclass, so it runs once, with no parameter, using the first edit
// ("macro delay mode").
TEST_F(StoreRecovered, TheNextSaveIsConfirmedInTheUsualStyle) {
    const FailedEdit& e = kEdits[0];
    e.prepare(*controller_);
    RawFile file(controller_->core().store()->filePath());
    ASSERT_TRUE(file.exec(std::string(R"(CREATE TRIGGER "fault" )") + e.when +
                          " BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    e.edit(*controller_, center_);
    ASSERT_TRUE(controller_->feedback_line->showsFailure());
    // Without the trigger the store takes writes again.
    ASSERT_TRUE(file.exec(R"(DROP TRIGGER "fault")"));
    keyboard_->clearObservations();

    // Repeats the set-up's last step before saving again with the same edit.
    controller_->macroPage().nodelay_radiobutton->click();
    e.edit(*controller_, center_);
    EXPECT_FALSE(controller_->feedback_line->showsFailure());
    EXPECT_EQ(controller_->feedback_line->text().toStdString(), languageText(778));
    // The command reaches the keyboard later than the save returns, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !keyboard_->commandCodes().empty(); }, kWaitMs));
}

// The name generator turns spaces into underscores, because gtest test names allow only letters,
// digits and underscores. For example, "macro delay mode" becomes "macro_delay_mode".
INSTANTIATE_TEST_SUITE_P(PageEdits, StoreFailure, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<FailedEdit>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == ' ') {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
