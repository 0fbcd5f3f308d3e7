// The lighting page inside the application's window content, driven through its widgets, with
// the virtual keyboard plugged in: every edit is stored and reaches the keyboard.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Core/EditHistory.h"
#include "DownloadNames.h"
#include "Helper/NotificationCenter.h"
#include "Language/LanguageText.h"
#include "LightWidgetFixture.h"
#include "Protocol/ReportFormat.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/ColorNumberField.h"
#include "View/KeyboardVIew/control/ColorPanel.h"
#include "View/KeyboardVIew/control/ColorPresetBar.h"
#include "View/KeyboardVIew/control/ImageButton.h"
#include "View/KeyboardVIew/control/KeyboardLightView.h"
#include "View/KeyboardVIew/control/Palette.h"
#include "View/KeyboardVIew/control/ScreenColor.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

namespace {

// Builds the whole keyboard view controller on a virtual keyboard and checks, for the lighting
// page, what its widgets show, what the SQLite store holds and what reports reach the keyboard.
// Each test starts from its own temporary data home; SetUp waits for start-up, connects, opens the
// lighting page and forgets what the keyboard saw so far. Every read of the keyboard goes through
// settled(), which first waits for all queued downloads. Second sqlite connections play another
// program editing the store, and the last tests walk the edit history through slider drags and
// colour panel sessions.
constexpr int kWaitMs = 20000;
// Rows of the effect list.
constexpr int kRowStatic = 0;
constexpr int kRowColourful = 5;
constexpr int kRowSpectrum = 7;
constexpr int kRowScrolling = 9;
constexpr int kRowRolling = 10;
// The last of the 20 rows; its record's mode is 0, unlike every other row.
constexpr int kRowCloseBacklight = 19;
// The factory record of every effect.
constexpr int kFactorySpeed = 12;
constexpr int kFactoryBrightness = 15;
// Also the colour of a new ColorButton.
const lightcolor::RgbColor kFactoryColour{202, 81, 0};

class LightPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataHome_.isValid());
        ::setenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit().constData(), 1);
        // XDG_DATA_HOME is set before the controller and its store are created, and it is cleared
        // in TearDown only after the controller is gone.
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        controller_ = std::make_unique<KeyboardViewController>(
            std::make_unique<vkb::VirtualKeyboardSource>(keyboard_), &center_);
        controller_->show();
        // Waits up to kWaitMs, with the event loop running, until start-up is done; only then are
        // the connect and page buttons clicked.
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
        controller_->keyboard_connect->click();
        controller_->light_btn->click();
        ASSERT_TRUE(page().view()->isVisible());
        // Forgets the downloads of connecting and of opening the page, so each test counts only
        // what its own actions sent.
        settled()->clearObservations();
    }

    void TearDown() override {
        // The controller goes first, while XDG_DATA_HOME still names its directory.
        controller_.reset();
        ::unsetenv("XDG_DATA_HOME");
    }

    KeyboardViewLight& page() { return controller_->lightPage(); }
    KeyboardLightView& picture() { return *page().light_keyboardctrl; }
    DeviceSQLite& store() { return *controller_->core().store(); }

    // Clicks a row of the effect list.
    void chooseEffect(int row) {
        PageListTable& list = *page().light_mode_table;
        // The click lands at the centre of the row in viewport coordinates, as a user's would, so
        // the list's click handling runs rather than a programmatic selection.
        const QRect area = list.visualRect(list.model()->index(row, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, area.center());
        ASSERT_EQ(list.selectedRow(), row);
    }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        // Clicks the widget's centre; a null widget fails the test and stops the helper.
        mouseClick(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
    }
    // Types `text` into a field and ends the editing with Return.
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        // Selecting all makes the typed text replace the field's text rather than add to it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Runs `sql` on the store's file through a second connection, as another program would.
    void changeStoreFile(const std::string& sql) {
        sqlite3* other = nullptr;
        // A failed open stops here; a failed statement is reported, and the connection is closed
        // either way.
        ASSERT_EQ(sqlite3_open(store().filePath().c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(other);
    }
    // Every stored lighting record, each as its columns joined with '|', read through a second
    // connection.
    std::vector<std::string> storedLightRecords() {
        std::vector<std::string> rows;
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open(store().filePath().c_str(), &other), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(
            sqlite3_prepare_v2(other, "SELECT * FROM t_lightdata ORDER BY rowid", -1, &stmt, nullptr),
            SQLITE_OK);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                // A NULL column is written as the word NULL, so it differs from an empty text in
                // the comparison.
                row += (c != 0 ? "|" : "") + std::string(text != nullptr ? text : "NULL");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(other);
        return rows;
    }

    // In the tests data[1..3] hold red, green and blue, data[8] the random colour, data[9]
    // brightness, data[10] speed and data[11] direction. A missing record fails the test and
    // yields a default lightData.
    lightData record(std::int64_t mode, std::int64_t profile = 1) {
        lightData r;
        EXPECT_TRUE(store().queryLightInfo(profile, mode, r)) << "mode " << mode;
        return r;
    }
    // The lighting mode the keyboard last received.
    vkb::LightModeValues sent() const {
        // The keyboard's state once all downloads settled; with no lighting mode received the test
        // fails and default values come back.
        const auto memory = settled()->memory();
        if (!memory.lightMode) {
            ADD_FAILURE() << "no lighting mode received";
            return {};
        }
        return *memory.lightMode;
    }
    int lightingDownloads() const {
        // Counts only command reports whose command byte is the lighting-mode command, so key
        // tables and system settings are left out.
        int count = 0;
        for (const auto& report : settled()->received()) {
            count += report.isCommand &&
                     report.bytes[protocol::kCommandCodeOffset] == protocol::kCmdLightMode;
        }
        return count;
    }

    // Every key of the picture shows `colour`.
    void expectAllKeys(const QColor& colour) {
        // Goes over every key the picture draws; the first key in another colour stops the loop
        // with its name.
        for (const KeyData& key : picture().kbKeyArrayHover()) {
            ASSERT_EQ(picture().keyColor(key.index), colour) << key.keyname;
        }
    }
    // Every key of the picture shows its catalogue colour.
    void expectCatalogueColours() {
        for (const KeyData& key : picture().kbKeyArrayHover()) {
            // Each key's catalogue entry is found by keycode and its colour compared as a screen
            // colour.
            const KeyCodeEntry* entry = currentKeyCode(key.keycode);
            ASSERT_NE(entry, nullptr) << key.keyname;
            ASSERT_EQ(picture().keyColor(key.index),
                      lightcolor::screenColor({entry->rgb_r, entry->rgb_g, entry->rgb_b}))
                << key.keyname;
        }
    }
    void expectColourControls(bool enabled) {
        // Both the greyed flag and Qt's enabled state must match, on all fifteen buttons and the
        // three component fields.
        for (ColorButton* button : page().light_color_presets->buttons()) {
            EXPECT_EQ(button->isDiasble(), !enabled) << button->tag();
            EXPECT_EQ(button->isEnabled(), enabled) << button->tag();
        }
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(page().light_edit_color->field(c)->isEnabled(), enabled) << c;
        }
    }
    void expectDirections(bool vertical, bool horizontal) {
        EXPECT_EQ(page().light_direction_top->isVisible(), vertical);
        EXPECT_EQ(page().light_direction_bottom->isVisible(), vertical);
        EXPECT_EQ(page().light_direction_left->isVisible(), horizontal);
        EXPECT_EQ(page().light_direction_right->isVisible(), horizontal);
    }
    // Answers the open question with YES.
    void answerYes() {
        // The question sheet is found by its object name among the controller's children; after
        // YES its deferred deletion is run so it is gone before the next lookup.
        auto* sheet = controller_->findChild<AlertSheet*>(QString(AlertSheet::kObjectName));
        ASSERT_NE(sheet, nullptr);
        sheet->acceptButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string activeLight(std::int64_t profile = 1) {
        // The tests compare this with kActiveLightEffect, the value stored once the user's action
        // puts the effect on the keyboard.
        return store().getConfigData(profile, setting::kActiveLight);
    }
    // The lighting the keyboard runs: the lighting mode at its last apply.
    vkb::LightModeValues running() const {
        // Fails the test and returns default values when nothing was applied yet.
        const auto memory = settled()->memory();
        if (!memory.appliedLightMode) {
            ADD_FAILURE() << "no lighting applied";
            return {};
        }
        return *memory.appliedLightMode;
    }
    // Runs what the window posted: the step of the edit history the last event made ends.
    void endEvent() { QCoreApplication::sendPostedEvents(); }
    // Presses `keys` on the window, active as after the user clicked into it.
    void pressOnWindow(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // Shortcuts reach only an active window; the wait fails the test if the window is never
        // activated.
        controller_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller_.get()));
        QTest::keyClick(controller_.get(), key, modifiers);
    }
    const korvelin::EditHistory& history() { return controller_->core().history(); }
    // Turns the random colour off on the effect shown (it is on in every factory record).
    void randomColourOff() {
        // Asserts the switch starts on, so calling this on an effect already switched off fails
        // instead of turning it back on.
        ASSERT_EQ(page().light_btn_randomcolor->tag(), KeyboardViewLight::kSwitchOn);
        click(page().light_btn_randomcolor);
        ASSERT_EQ(page().light_btn_randomcolor->tag(), KeyboardViewLight::kSwitchOff);
    }

    QTemporaryDir dataHome_;
    NotificationCenter center_;
    // The keyboard once every download queued so far has reached it.
    vkb::VirtualConfigKeyboard* settled() const {
        // Without a controller, as after TearDown, the keyboard is returned as it stands.
        if (controller_) {
            EXPECT_TRUE(controller_->waitForDownloads()) << "downloads still queued";
        }
        return keyboard_.get();
    }

    // Shared with the virtual source given to the controller, so the test reads the same keyboard
    // the controller writes to.
    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard_;
    std::unique_ptr<KeyboardViewController> controller_;
};

TEST_F(LightPage, FirstConnectionShowsTheStoredEffect) {
    // A fresh profile shows effect 11 in row 10; the 20 rows are labelled by the texts 500 to 519.
    EXPECT_EQ(page().currentLightMode, 11);
    EXPECT_EQ(page().light_mode_table->selectedRow(), kRowRolling);
    ASSERT_EQ(page().light_mode_datas.size(), 20);
    for (int row = 0; row < 20; ++row) {
        EXPECT_EQ(page().light_mode_datas[row].value("text").toString().toStdString(),
                  languageText(500 + row));
        EXPECT_EQ(page().light_mode_datas[row].value("icon_n").toString(), "icon_circle_n");
        EXPECT_EQ(page().light_mode_datas[row].value("icon_h").toString(), "icon_circle_h");
    }
    // A row's mode is not its index: the last row is mode 0 and row 9 is mode 10.
    EXPECT_EQ(page().light_mode_datas[kRowCloseBacklight].value("mode").toInt(), 0);
    EXPECT_EQ(page().light_mode_datas[kRowScrolling].value("mode").toInt(), 10);
    EXPECT_EQ(page().light_slider_brightness_ctrl->value(), kFactoryBrightness);
    EXPECT_EQ(page().light_slider_speed_ctrl->value(), kFactorySpeed);
    EXPECT_EQ(page().light_slider_brightness_ctrl->maximum(), 15);
    EXPECT_EQ(page().light_slider_brightness_ctrl->singleStep(), 1);
    // Rolling is horizontal, so only left and right are shown.
    expectDirections(false, true);
    // The colour controls show the effect's colour (greyed while its random colour is on).
    EXPECT_EQ(page().light_edit_color->color(), kFactoryColour);
    EXPECT_EQ(page().light_color_presets->swatch()->btn_color(),
              lightcolor::screenColor(kFactoryColour));
    // The page button sends the lighting mode again, whichever page was shown.
    controller_->light_btn->click();
    // Exactly one lighting download, although the lighting page was already shown.
    EXPECT_EQ(lightingDownloads(), 1);
    EXPECT_EQ(sent().mode, 11);
}

TEST_F(LightPage, CloseBacklightTurnsEverythingOffAndSendsModeZero) {
    // The stored choice is the mode, not the row: row 19 stores 0.
    chooseEffect(kRowCloseBacklight);
    EXPECT_EQ(store().getLightModeSelectIndex(1), 0);
    EXPECT_EQ(page().currentLightMode, 0);
    expectAllKeys(Qt::black);
    EXPECT_FALSE(page().light_slider_speed_ctrl->isEnabled());
    EXPECT_EQ(page().light_slider_speed_ctrl->value(), 0);
    EXPECT_TRUE(page().light_slider_brightness_ctrl->isEnabled());
    EXPECT_EQ(page().light_slider_brightness_ctrl->value(), 0);
    expectDirections(false, false);
    expectColourControls(false);
    EXPECT_FALSE(page().light_btn_randomcolor->isEnabled());
    EXPECT_EQ(page().light_btn_randomcolor->tag(), KeyboardViewLight::kSwitchOff);
    EXPECT_EQ(page().light_btn_randomcolor->imageName(), "img_switch_off");
    EXPECT_EQ(lightingDownloads(), 1);
    EXPECT_EQ(sent().mode, 0);
}

TEST_F(LightPage, StaticOnAFreshProfileShowsRandomColourInCatalogueColours) {
    chooseEffect(kRowStatic);
    // Row 0 stores mode 1.
    EXPECT_EQ(store().getLightModeSelectIndex(1), 1);
    EXPECT_TRUE(page().light_btn_randomcolor->isEnabled());
    EXPECT_EQ(page().light_btn_randomcolor->tag(), KeyboardViewLight::kSwitchOn);
    EXPECT_EQ(page().light_btn_randomcolor->imageName(), "img_switch_on");
    expectColourControls(false);
    // With the random colour on, each key shows its catalogue colour instead of the effect's
    // colour.
    expectCatalogueColours();
    EXPECT_FALSE(page().light_slider_speed_ctrl->isEnabled());
    EXPECT_EQ(page().light_slider_speed_ctrl->value(), 0);
    EXPECT_EQ(page().light_slider_brightness_ctrl->value(), kFactoryBrightness);
    expectDirections(false, false);
    const vkb::LightModeValues values = sent();
    EXPECT_EQ(values.mode, 1);
    EXPECT_EQ(values.colourMode, 1);
    EXPECT_EQ(values.speed, kFactorySpeed);  // the record's speed is sent as stored

    // A greyed colour button ignores clicks: nothing is stored or sent.
    settled()->clearObservations();
    click(page().light_color_presets->preset(8));
    // Green keeps the factory 81, so the greyed preset 8 changed nothing.
    EXPECT_EQ(record(1).data[2], kFactoryColour.g);
    EXPECT_EQ(lightingDownloads(), 0);
}

TEST_F(LightPage, VerticalAndHorizontalEffectsShowTheirDirectionButtons) {
    // Scrolling is stored with direction 3 (down), Rolling with 0 (left).
    chooseEffect(kRowScrolling);
    // record(10) is Scrolling's mode, not its row; data[11] is its direction.
    EXPECT_EQ(record(10).data[11], 3);
    expectDirections(true, false);
    // The stored direction's button shows its _check image and the opposite button the plain one.
    EXPECT_EQ(page().light_direction_bottom->imageName(), "image_bottom_check");
    EXPECT_EQ(page().light_direction_top->imageName(), "image_up");
    EXPECT_TRUE(page().light_slider_speed_ctrl->isEnabled());
    EXPECT_EQ(page().light_slider_speed_ctrl->value(), kFactorySpeed);
    EXPECT_EQ(sent().direction, 3);

    chooseEffect(kRowRolling);
    EXPECT_EQ(record(11).data[11], 0);
    expectDirections(false, true);
    EXPECT_EQ(page().light_direction_left->imageName(), "image_left_check");
    EXPECT_EQ(page().light_direction_right->imageName(), "image_right");
    EXPECT_EQ(sent().mode, 11);
}

TEST_F(LightPage, MulticolourEffectsShowTheSwitchOffWhateverIsStored) {
    for (int row : {kRowColourful, kRowSpectrum}) {
        SCOPED_TRACE(row);
        chooseEffect(kRowCloseBacklight);  // every key black first
        chooseEffect(row);
        const int mode = page().light_mode_datas[row].value("mode").toInt();
        // The stored switch is 1 for both effects, yet the page shows it off.
        EXPECT_EQ(record(mode).data[8], 1);
        EXPECT_TRUE(page().light_btn_randomcolor->isEnabled());
        EXPECT_EQ(page().light_btn_randomcolor->tag(), KeyboardViewLight::kSwitchOff);
        EXPECT_EQ(page().light_btn_randomcolor->imageName(), "img_switch_off");
        expectColourControls(false);
        // The keys were black after Close Backlight, so catalogue colours here prove the picture
        // was repainted.
        expectCatalogueColours();
        EXPECT_TRUE(page().light_slider_speed_ctrl->isEnabled());
        EXPECT_EQ(page().light_slider_speed_ctrl->value(), kFactorySpeed);
        expectDirections(false, false);
        EXPECT_EQ(sent().mode, mode);
    }
}

TEST_F(LightPage, PresetEightPaintsStoresAndSendsGreen) {
    chooseEffect(kRowStatic);
    // Presets are greyed while the random colour is on, so it is switched off first.
    randomColourOff();
    settled()->clearObservations();
    click(page().light_color_presets->preset(8));
    EXPECT_EQ(page().light_color_presets->swatch()->btn_color(), QColor(0, 255, 0));
    EXPECT_EQ(page().light_edit_color->red()->text(), "0");
    EXPECT_EQ(page().light_edit_color->green()->text(), "255");
    EXPECT_EQ(page().light_edit_color->blue()->text(), "0");
    expectAllKeys(QColor(0, 255, 0));
    const lightData stored = record(1);
    // Preset 8 is 0,255,0; colourMode 0 goes with the random colour off.
    EXPECT_EQ(stored.data[1], 0);
    EXPECT_EQ(stored.data[2], 255);
    EXPECT_EQ(stored.data[3], 0);
    EXPECT_EQ(lightingDownloads(), 1);
    const vkb::LightModeValues values = sent();
    EXPECT_EQ(values.mode, 1);
    EXPECT_EQ(values.red, 0);
    EXPECT_EQ(values.green, 255);
    EXPECT_EQ(values.blue, 0);
    EXPECT_EQ(values.colourMode, 0);
}

TEST_F(LightPage, TheGreenFieldFollowsTheFieldRule) {
    struct Case {
        const char* typed;
        const char* shown;
        int green;
        // Every text typed that is a whole number is stored at once (3, 30, then 300 as 255);
        // typed without the event loop running between the keys, the downloads go out as one,
        // the newest.
        int downloads;
    };
    chooseEffect(kRowStatic);
    randomColourOff();
    // The shown text is the rule's value written back, so 12a and 300 read 255 afterwards and -5
    // reads 0.
    for (const Case& c : {Case{"128", "128", 128, 1}, Case{"12a", "255", 255, 1},
                          Case{"300", "255", 255, 1}, Case{"-5", "0", 0, 1}}) {
        SCOPED_TRACE(c.typed);
        settled()->clearObservations();
        type(page().light_edit_color->green(), QString::fromLatin1(c.typed));
        EXPECT_EQ(page().light_edit_color->green()->text(), c.shown);
        // Key 0 stands for the picture: its screen colour, read back as stored components, must
        // give the typed green.
        EXPECT_EQ(lightcolor::storedColor(picture().keyColor(0)).g, c.green);
        EXPECT_EQ(record(1).data[2], c.green);
        EXPECT_EQ(lightingDownloads(), c.downloads);
        EXPECT_EQ(sent().green, c.green);
    }
    // R and B keep the effect's colour, which the fields showed; the swatch follows the fields.
    EXPECT_EQ(record(1).data[1], kFactoryColour.r);
    EXPECT_EQ(record(1).data[3], kFactoryColour.b);
    // The swatch's green is 0, left by the last case.
    EXPECT_EQ(page().light_color_presets->swatch()->btn_color(),
              lightcolor::screenColor({kFactoryColour.r, 0, kFactoryColour.b}));
}

TEST_F(LightPage, AfterAnEffectChangeOneTypedComponentKeepsTheNewEffectsOtherTwo) {
    // Static gets 255/194/0; Rolling keeps its factory 202/81/0.
    chooseEffect(kRowStatic);
    randomColourOff();
    type(page().light_edit_color->red(), QStringLiteral("255"));
    type(page().light_edit_color->green(), QStringLiteral("194"));
    type(page().light_edit_color->blue(), QStringLiteral("0"));
    ASSERT_EQ(sent().red, 255);
    ASSERT_EQ(sent().green, 194);

    chooseEffect(kRowRolling);
    EXPECT_EQ(page().light_edit_color->color(), kFactoryColour) << "greyed, random colour is on";
    randomColourOff();
    EXPECT_EQ(page().light_edit_color->color(), kFactoryColour);
    settled()->clearObservations();
    // Only blue is typed; red and green must come from Rolling's record, not from the 255 and 194
    // Static left in the fields.
    type(page().light_edit_color->blue(), QStringLiteral("50"));
    const vkb::LightModeValues values = sent();
    EXPECT_EQ(values.mode, 11);
    EXPECT_EQ(values.red, 202);
    EXPECT_EQ(values.green, 81);
    EXPECT_EQ(values.blue, 50);
    EXPECT_EQ(record(11).data[1], 202);
    EXPECT_EQ(record(11).data[2], 81);
    EXPECT_EQ(record(11).data[3], 50);
    EXPECT_EQ(page().light_color_presets->swatch()->btn_color(), QColor(202, 81, 50));
    expectAllKeys(QColor(202, 81, 50));
    // Static is as it was left.
    EXPECT_EQ(record(1).data[1], 255);
    EXPECT_EQ(record(1).data[2], 194);
    EXPECT_EQ(record(1).data[3], 0);
}

TEST_F(LightPage, ATypedComponentIsAppliedAtOnceAndStaysWithItsEffect) {
    // Both effects with the random colour off, Static shown.
    chooseEffect(kRowRolling);
    randomColourOff();
    chooseEffect(kRowStatic);
    randomColourOff();
    settled()->clearObservations();

    // 77 typed into G, editing not ended: stored and sent for Static already.
    ColorNumberField* green = page().light_edit_color->green();
    green->setFocus();
    green->selectAll();
    QTest::keyClicks(green, QStringLiteral("77"));
    // No Return yet: 7 and then 77 were whole numbers and were applied as they were typed.
    EXPECT_EQ(record(1).data[2], 77);
    EXPECT_EQ(sent().mode, 1);
    EXPECT_EQ(sent().green, 77);
    // Static's red 202 and blue 0 are still its factory values.
    EXPECT_EQ(page().light_color_presets->swatch()->btn_color(), QColor(202, 77, 0));

    // Another effect: the fields show its colour, and ending the editing there changes nothing.
    chooseEffect(kRowRolling);
    // Choosing Rolling writes 81 into the field by program, which drops the text that was waiting,
    // so Return posts nothing.
    EXPECT_EQ(green->text(), "81");
    settled()->clearObservations();
    QTest::keyClick(green, Qt::Key_Return);
    EXPECT_EQ(lightingDownloads(), 0);
    EXPECT_EQ(record(11).data[1], 202);
    EXPECT_EQ(record(11).data[2], 81);
    EXPECT_EQ(record(11).data[3], 0);
    EXPECT_EQ(record(1).data[2], 77);
    EXPECT_EQ(sent().mode, 11);
    EXPECT_EQ(sent().green, 81);
}

TEST_F(LightPage, ADirectionClickStoresItAndMarksTheButton) {
    struct Case {
        int row;
        // Pointers to the page's members let one table name the clicked button and its opposite.
        QPointer<ImageButton> KeyboardViewLight::*clicked;
        QPointer<ImageButton> KeyboardViewLight::*opposite;
        int stored;
        const char* clickedImage;
        const char* oppositeImage;
    };
    // Up stores 2 and right stores 1, beside the 3 and 0 noted for the effects' starting values.
    const Case cases[] = {
        {kRowScrolling, &KeyboardViewLight::light_direction_top,
         &KeyboardViewLight::light_direction_bottom, 2, "image_up_check", "image_bottom"},
        {kRowScrolling, &KeyboardViewLight::light_direction_bottom,
         &KeyboardViewLight::light_direction_top, 3, "image_bottom_check", "image_up"},
        {kRowRolling, &KeyboardViewLight::light_direction_right,
         &KeyboardViewLight::light_direction_left, 1, "image_right_check", "image_left"},
        {kRowRolling, &KeyboardViewLight::light_direction_left,
         &KeyboardViewLight::light_direction_right, 0, "image_left_check", "image_right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clickedImage);
        chooseEffect(c.row);
        settled()->clearObservations();
        click(page().*c.clicked);
        // currentLightMode picks the record of the effect shown, 10 or 11.
        EXPECT_EQ(record(page().currentLightMode).data[11], c.stored);
        EXPECT_EQ((page().*c.clicked)->imageName(), c.clickedImage);
        EXPECT_EQ((page().*c.opposite)->imageName(), c.oppositeImage);
        EXPECT_EQ(lightingDownloads(), 1);
        EXPECT_EQ(sent().direction, c.stored);
    }
}

TEST_F(LightPage, TheRandomColourSwitchGoesBothWays) {
    chooseEffect(kRowStatic);
    settled()->clearObservations();
    // Static starts with the random colour on, so this click turns it off, enables the colour
    // controls and paints the record's factory colour.
    click(page().light_btn_randomcolor);
    EXPECT_EQ(page().light_btn_randomcolor->tag(), KeyboardViewLight::kSwitchOff);
    EXPECT_EQ(page().light_btn_randomcolor->imageName(), "img_switch_off");
    expectColourControls(true);
    const QColor factory = lightcolor::screenColor(kFactoryColour);
    expectAllKeys(factory);
    EXPECT_EQ(page().light_color_presets->swatch()->btn_color(), factory);
    EXPECT_EQ(record(1).data[8], 0);
    EXPECT_EQ(sent().colourMode, 0);

    click(page().light_btn_randomcolor);
    EXPECT_EQ(page().light_btn_randomcolor->tag(), KeyboardViewLight::kSwitchOn);
    EXPECT_EQ(page().light_btn_randomcolor->imageName(), "img_switch_on");
    expectColourControls(false);
    expectCatalogueColours();
    EXPECT_EQ(record(1).data[8], 1);
    EXPECT_EQ(sent().colourMode, 1);
    // One download for each switch.
    EXPECT_EQ(lightingDownloads(), 2);
}

TEST_F(LightPage, LightSleepTimeIsShownStoredAndStaysHidden) {
    // Sets the shown sleep choice directly; radios and labels stay hidden, yet choice 2 is stored
    // for the settings profile.
    page().backlightSleepTime(2);
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        QLabel* label = page().light_label_lightsleep[type];
        label->ensurePolished();
        EXPECT_EQ(page().light_radio_lightsleep[type]->isChecked(), type == 2);
        // Only the checked type's label is orange; the others are white.
        EXPECT_EQ(label->palette().color(QPalette::WindowText),
                  type == 2 ? palette::highlightOrange() : QColor(Qt::white));
        EXPECT_FALSE(page().light_radio_lightsleep[type]->isVisible());
        EXPECT_FALSE(label->isVisible());
        EXPECT_EQ(label->text().toStdString(), languageText(536 + type));
    }
    EXPECT_FALSE(page().light_label_lightsleeptime->isVisible());
    EXPECT_EQ(store().getConfigData(setting::kSettingsProfile, setting::kSleepLight), "2");

    // The radio action stores its type and sends the system settings.
    page().light_button_lightsleeptime(503);
    // Action 503 stores 3 and downloads the system settings with that sleep time.
    EXPECT_EQ(store().getConfigData(setting::kSettingsProfile, setting::kSleepLight), "3");
    ASSERT_TRUE(settled()->memory().systemSettings.has_value());
    EXPECT_EQ(settled()->memory().systemSettings->sleepTime, 3);
}

// A store without the setting's row (another program removed it) gets one: the choice is not lost.
TEST_F(LightPage, ALightSleepChoiceIsStoredWhenTheStoreHasNoRowForIt) {
    {
        // The row is deleted through a second connection, past the store object.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(store().filePath().c_str(), &other), SQLITE_OK);
        const std::string sql = std::string("DELETE FROM t_configdata WHERE key = '") +
                                setting::kSleepLight + "'";
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
    page().light_button_lightsleeptime(502);
    EXPECT_EQ(store().getConfigData(setting::kSettingsProfile, setting::kSleepLight), "2");
    EXPECT_TRUE(page().light_radio_lightsleep[2]->isChecked());
    // Only the system settings are downloaded.
    EXPECT_EQ(testsupport::downloadsOf(*settled()), (std::vector<std::string>{"system"}));
    EXPECT_EQ(settled()->memory().systemSettings->sleepTime, 2);
}

TEST_F(LightPage, AnEffectWhoseRecordCannotBeReadChangesNothingAndSendsNothing) {
    chooseEffect(kRowStatic);
    settled()->clearObservations();
    // A profile without lighting records (a store another program changed).
    controller_->core().selectProfile(99);
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(store().filePath().c_str(), &other), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(other, "DELETE FROM t_lightdata WHERE profId = 99", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(other);
    }
    // Profile 99 is selected and has no records now; the colour of key 0 must survive the choice
    // below.
    const QColor key0 = picture().keyColor(0);
    chooseEffect(kRowRolling);
    // currentLightMode still becomes 11, but the switch, sliders, directions and picture stay, and
    // profile 1's stored choice is still Static's mode 1.
    EXPECT_EQ(page().currentLightMode, 11);
    EXPECT_TRUE(settled()->received().empty());
    EXPECT_EQ(page().light_btn_randomcolor->tag(), KeyboardViewLight::kSwitchOn);
    EXPECT_FALSE(page().light_slider_speed_ctrl->isEnabled());
    expectDirections(false, false);
    EXPECT_EQ(picture().keyColor(0), key0);
    EXPECT_EQ(store().getLightModeSelectIndex(1), 1);
}

TEST_F(LightPage, AnEditWhoseRecordCannotBeReadStoresAndSendsNothing) {
    chooseEffect(kRowScrolling);
    randomColourOff();
    // Another program removes the shown effect's record.
    changeStoreFile("DELETE FROM t_lightdata WHERE profId = 1 AND mode = 10");
    // A snapshot of every lighting record, to show afterwards that none changed and none was added
    // back for mode 10.
    const std::vector<std::string> before = storedLightRecords();
    ASSERT_FALSE(before.empty());
    settled()->clearObservations();
    click(page().light_direction_top);
    EXPECT_EQ(page().light_direction_bottom->imageName(), "image_bottom_check") << "no screen change";
    page().light_slider_brightness_ctrl->setValue(3);
    page().light_slider_speed_ctrl->setValue(4);
    // Applies the slider values now; with the record missing they must still be dropped.
    page().flushSliderEdits();
    // Preset 4 is 0,0,255.
    click(page().light_color_presets->preset(4));
    // The picture takes the colour before the record is read.
    expectAllKeys(QColor(0, 0, 255));
    EXPECT_EQ(lightingDownloads(), 0);
    EXPECT_TRUE(settled()->received().empty());
    EXPECT_EQ(storedLightRecords(), before) << "no record changed and none was added";
}

TEST_F(LightPage, ASliderDragSendsItsLastValueAndNeverMoreDownloadsThanValues) {
    chooseEffect(kRowStatic);
    QSlider* slider = page().light_slider_brightness_ctrl;
    slider->setValue(0);
    page().flushSliderEdits();
    ASSERT_EQ(sent().brightness, 0);
    settled()->clearObservations();

    // The drag's input arrives while the main thread is busy: press on the handle, moves to
    // the right end and the release wait in the queue together.
    QSignalSpy seen(slider, &QSlider::valueChanged);
    const int y = slider->height() / 2;
    const int start = 7;
    // x = 7 is on the handle at value 0; moves every 4 pixels up to the right edge and then the
    // release are posted, and all are handled in one pass of the event loop.
    mousePress(slider, QPointF(start, y));
    for (int x = start; x <= slider->width(); x += 4) {
        QCoreApplication::postEvent(
            slider, new QMouseEvent(QEvent::MouseMove, QPointF(x, y), slider->mapToGlobal(QPointF(x, y)),
                                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
    }
    QCoreApplication::postEvent(
        slider, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(slider->width(), y),
                                slider->mapToGlobal(QPointF(slider->width(), y)), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier));
    // Waiting for the first download runs the event loop that delivers the queued events; the
    // extra 50 ms lets any further download arrive before counting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lightingDownloads() > 0; }, kWaitMs));
    QTest::qWait(50);

    EXPECT_EQ(slider->value(), 15);
    // valueChanged fired at least twice, yet one download carried only the last value, 15.
    EXPECT_GE(seen.count(), 2);
    EXPECT_LE(lightingDownloads(), seen.count());
    EXPECT_EQ(lightingDownloads(), 1) << "the queued moves are merged into one edit";
    EXPECT_EQ(sent().brightness, 15);
    EXPECT_EQ(record(1).data[9], 15);
    EXPECT_EQ(page().light_value_brightness->text(), "15");
}

TEST_F(LightPage, EverySliderValueSeenOnAFreeEventLoopIsSent) {
    chooseEffect(kRowRolling);
    settled()->clearObservations();
    QSlider* slider = page().light_slider_speed_ctrl;
    // Each value waits for its own download before the next is set, so nothing merges: three
    // values, three downloads, and the record keeps the last, 0.
    for (int value : {3, 7, 0}) {
        slider->setValue(value);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sent().speed == value; }, kWaitMs)) << value;
    }
    EXPECT_EQ(lightingDownloads(), 3);
    EXPECT_EQ(record(11).data[10], 0);
}

TEST_F(LightPage, TheColourPanelFeedsThePageAndClosesOnEffectChoiceAndLeaving) {
    chooseEffect(kRowStatic);
    randomColourOff();
    // The panel of the page's window, which the swatch opens.
    ColorPanel& panel = ColorPanel::shared(*page().view());
    click(page().light_color_presets->swatch());
    ASSERT_TRUE(panel.isOpen());
    settled()->clearObservations();
    // A pick alone, without any OK, updates the fields, every key, the record and the keyboard.
    panel.dialog()->setCurrentColor(QColor(10, 200, 30));
    EXPECT_EQ(page().light_edit_color->color(), (lightcolor::RgbColor{10, 200, 30}));
    expectAllKeys(QColor(10, 200, 30));
    EXPECT_EQ(record(1).data[1], 10);
    EXPECT_EQ(record(1).data[2], 200);
    EXPECT_EQ(record(1).data[3], 30);
    EXPECT_EQ(sent().green, 200);
    EXPECT_EQ(page().light_color_presets->swatch()->btn_color(), QColor(10, 200, 30))
        << "the swatch follows the panel";

    chooseEffect(kRowRolling);
    // Choosing another effect closes the panel.
    EXPECT_FALSE(panel.isOpen());

    randomColourOff();
    click(page().light_color_presets->swatch());
    ASSERT_TRUE(panel.isOpen());
    // Showing another page closes it too.
    controller_->customkey_btn->click();
    EXPECT_FALSE(panel.isOpen());
}

TEST_F(LightPage, EscapeOnTheColourPanelRestoresTheColourItOpenedWith) {
    chooseEffect(kRowStatic);
    randomColourOff();
    // Green from preset 8 is the colour the panel opens with from here on.
    click(page().light_color_presets->preset(8));
    ColorPanel& panel = ColorPanel::shared(*page().view());

    // Escape without a change sends nothing.
    click(page().light_color_presets->swatch());
    ASSERT_TRUE(panel.isOpen());
    settled()->clearObservations();
    // Escape after no change downloads nothing.
    QTest::keyClick(panel.dialog(), Qt::Key_Escape);
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(lightingDownloads(), 0);

    click(page().light_color_presets->swatch());
    ASSERT_TRUE(panel.isOpen());
    // Two picks, then Escape: the opening green comes back in the swatch, fields, keys and record,
    // with one download of it.
    panel.dialog()->setCurrentColor(QColor(10, 200, 30));
    panel.dialog()->setCurrentColor(QColor(90, 20, 140));
    ASSERT_EQ(sent().red, 90);
    settled()->clearObservations();
    QTest::keyClick(panel.dialog(), Qt::Key_Escape);
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(page().light_color_presets->swatch()->btn_color(), QColor(0, 255, 0));
    EXPECT_EQ(page().light_edit_color->color(), (lightcolor::RgbColor{0, 255, 0}));
    expectAllKeys(QColor(0, 255, 0));
    EXPECT_EQ(record(1).data[1], 0);
    EXPECT_EQ(record(1).data[2], 255);
    EXPECT_EQ(record(1).data[3], 0);
    EXPECT_EQ(lightingDownloads(), 1);
    EXPECT_EQ(sent().red, 0);
    EXPECT_EQ(sent().green, 255);
    EXPECT_EQ(sent().blue, 0);

    // A colour picked after reopening is not undone by closing the panel otherwise.
    click(page().light_color_presets->swatch());
    panel.dialog()->setCurrentColor(QColor(1, 2, 3));
    // Closing the dialog keeps the last pick, blue 3.
    panel.dialog()->close();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(record(1).data[3], 3);
}

// After "Reset keyboard" the page shows the effect the reset stored (SingleOff), the keyboard
// runs it, and the page's button and every edit work on it.
TEST_F(LightPage, AResetShowsAndSendsTheResetEffect) {
    // Row 2 is SingleOff, mode 3.
    constexpr int kRowSingleOff = 2;
    ASSERT_EQ(page().light_mode_table->selectedRow(), kRowRolling);
    controller_->config_btn->click();
    settled()->clearObservations();
    controller_->configPage().btn_resetmousedata->click();
    // The reset downloads the top key layer, the lighting and the system settings, in that order.
    answerYes();

    EXPECT_EQ(testsupport::downloadsOf(*settled()),
              (std::vector<std::string>{"keys top", "lighting", "system"}));
    EXPECT_EQ(store().getLightModeSelectIndex(1), 3);
    EXPECT_EQ(page().currentLightMode, 3);
    EXPECT_EQ(page().light_mode_table->selectedRow(), kRowSingleOff);
    // running() shows the keyboard applied mode 3, not only received it.
    EXPECT_EQ(running().mode, 3);
    expectDirections(false, false);
    EXPECT_TRUE(page().light_slider_speed_ctrl->isEnabled());

    controller_->light_btn->click();
    EXPECT_EQ(page().light_mode_table->selectedRow(), kRowSingleOff);
    EXPECT_EQ(sent().mode, 3);
    page().light_slider_brightness_ctrl->setValue(4);
    page().flushSliderEdits();
    // The slider edits the effect shown: mode 3's brightness changes and Rolling's keeps the
    // factory 15.
    EXPECT_EQ(record(3).data[9], 4);
    EXPECT_EQ(record(11).data[9], kFactoryBrightness);
    EXPECT_EQ(running().mode, 3);
    EXPECT_EQ(running().brightness, 4);
}

// Selecting, adding or deleting a profile shows that profile's effect with its parameters and
// sends it after the profile's key table, also when its row is the one already marked.
TEST_F(LightPage, AProfileChangeShowsAndSendsTheProfilesEffect) {
    KeyboardViewKeyFunc& keys = controller_->keyPage();
    // Runs a profile change and checks what the page shows and what the keyboard runs.
    const auto change = [&](const char* name, const std::function<void()>& act, std::int64_t profile,
                            int row, int mode, int brightness) {
        SCOPED_TRACE(name);
        settled()->clearObservations();
        act();
        ASSERT_EQ(controller_->core().currentProfile(), profile);
        EXPECT_EQ(page().light_mode_table->selectedRow(), row);
        EXPECT_EQ(page().currentLightMode, mode);
        EXPECT_EQ(page().light_slider_brightness_ctrl->value(), brightness);
        // The profile's key table goes out before its lighting, and nothing else is downloaded.
        EXPECT_EQ(testsupport::downloadsOf(*settled()),
                  (std::vector<std::string>{"keys top", "lighting"}));
        EXPECT_EQ(running().mode, mode);
        EXPECT_EQ(running().brightness, brightness);
    };
    // Profile 1: Rolling at brightness 5.
    page().light_slider_brightness_ctrl->setValue(5);
    page().flushSliderEdits();
    ASSERT_EQ(record(11).data[9], 5);
    // customkey_btn shows the key page, where profiles are added, selected and deleted.
    controller_->customkey_btn->click();

    // The new profile starts on Rolling too: the same row, its own brightness.
    change(
        "add", [&] { keys.customkey_btn_add->click(); }, 2, kRowRolling, 11, kFactoryBrightness);
    // On profile 2 Static is chosen, so the two profiles' rows differ for the checks below.
    controller_->light_btn->click();
    chooseEffect(kRowStatic);
    controller_->customkey_btn->click();
    // Selecting profile 1 by program must still show Rolling at brightness 5 and send it.
    change(
        "select profile 1", [&] { keys.customkey_keyprofile->selectRowIndex(0); }, 1, kRowRolling, 11,
        5);
    change(
        "select profile 2 by a click",
        [&] {
            PageListTable& list = *keys.customkey_keyprofile;
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                              list.visualRect(list.model()->index(1, 0)).center());
        },
        2, kRowStatic, 1, kFactoryBrightness);
    // Deleting profile 2 leaves profile 1 current.
    change(
        "delete profile 2", [&] { keys.customkey_btn_del->click(); }, 1, kRowRolling, 11, 5);

    // Entering the page sends the effect it shows.
    settled()->clearObservations();
    controller_->light_btn->click();
    EXPECT_EQ(lightingDownloads(), 1);
    EXPECT_EQ(sent().mode, 11);
    EXPECT_EQ(sent().brightness, 5);
}

// A click on the marked effect chooses it again; a click on another row sends once.
TEST_F(LightPage, ClickingTheMarkedEffectChoosesItAgain) {
    ASSERT_EQ(page().light_mode_table->selectedRow(), kRowRolling);
    // Another lighting is marked active first, so the click on the row already selected must still
    // choose the effect.
    ASSERT_TRUE(store().setConfigData(1, setting::kActiveLight, "3"));
    chooseEffect(kRowRolling);
    EXPECT_EQ(lightingDownloads(), 1);
    EXPECT_EQ(sent().mode, 11);
    // The click on the selected row downloads the effect once and makes it the active lighting
    // again.
    EXPECT_EQ(activeLight(), setting::kActiveLightEffect);

    settled()->clearObservations();
    chooseEffect(kRowStatic);
    EXPECT_EQ(lightingDownloads(), 1);
    EXPECT_EQ(sent().mode, 1);
}

// Everything the user does on this page puts the effect on the keyboard; the program's own
// downloads never change what the user chose.
TEST_F(LightPage, TheUsersLightingActionsChooseTheEffect) {
    struct Case {
        const char* name;
        std::function<void()> act;
        bool chooses;
    };
    // chooses tells whether an action must make the effect the active lighting; the last two cases
    // are the program's own downloads.
    const std::vector<Case> cases = {
        {"page button", [&] { controller_->light_btn->click(); }, true},
        {"effect", [&] { chooseEffect(kRowScrolling); }, true},
        {"brightness",
         [&] {
             page().light_slider_brightness_ctrl->setValue(3);
             page().flushSliderEdits();
         },
         true},
        {"preset", [&] { click(page().light_color_presets->preset(4)); }, true},
        {"random colour", [&] { click(page().light_btn_randomcolor); }, true},
        {"direction", [&] { click(page().light_direction_top); }, true},
        {"language switch", [&] { controller_->LanguageSwicth(); }, false},
        {"profile change by the program", [&] { controller_->showProfileLighting(); }, false},
    };
    // Scrolling with the random colour off shows direction buttons and enables the presets, so
    // every action in the list can act.
    chooseEffect(kRowScrolling);
    randomColourOff();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another active lighting is stored before each action, so the result shows what that
        // action alone did.
        ASSERT_TRUE(store().setConfigData(1, setting::kActiveLight, "3"));
        settled()->clearObservations();
        c.act();
        // At least one download is required only of the actions that choose the effect.
        EXPECT_GE(lightingDownloads(), c.chooses ? 1 : 0);
        EXPECT_EQ(activeLight(), c.chooses ? setting::kActiveLightEffect : "3");
    }
}

TEST_F(LightPage, TheLanguageSwitchRelabelsThePageAndKeepsTheEffect) {
    chooseEffect(kRowScrolling);
    settled()->clearObservations();
    // Only the language changes; the selected row stays Scrolling.
    setCurLanguage(kLanguageSimplifiedChinese);
    controller_->LanguageSwicth();
    EXPECT_EQ(page().light_mode_table->selectedRow(), kRowScrolling);
    // Texts are compared with languageText for the language just set.
    EXPECT_EQ(page().light_mode_table->item(0, 0)->text().toStdString(), languageText(500));
    EXPECT_EQ(page().light_mode_table->item(19, 0)->text().toStdString(), languageText(519));
    EXPECT_EQ(page().light_label_randomcolor->text().toStdString(), languageText(530));
    EXPECT_EQ(page().light_label_brightness->text().toStdString(), languageText(531));
    EXPECT_EQ(page().light_label_speed->text().toStdString(), languageText(532));
    EXPECT_EQ(page().light_label_lightsleeptime->text().toStdString(), languageText(535));
    EXPECT_EQ(page().light_label_lightsleep[3]->text().toStdString(), languageText(539));
    EXPECT_TRUE(page().light_radio_lightsleep[0]->isChecked()) << "the factory sleep time";
    EXPECT_EQ(lightingDownloads(), 0) << "the effect row did not change";
    // English is set back so later tests in this process start in English.
    setCurLanguage(kLanguageEnglish);
}

}  // namespace

namespace {

// The slider is set to 0 and flushed first, so the drag to 15 is a real change and the step count
// starts from a settled history.
TEST_F(LightPage, AWholeSliderDragIsOneStepOfTheEditHistory) {
    chooseEffect(kRowStatic);
    QSlider* slider = page().light_slider_brightness_ctrl;
    slider->setValue(0);
    page().flushSliderEdits();
    QCoreApplication::processEvents();
    const int before = sent().brightness;
    const std::size_t steps = controller_->core().history().undoCount();

    // Each move is an event of its own; the step ends with the release.
    const int y = slider->height() / 2;
    mousePress(slider, QPointF(7, y));  // on the handle
    // Unlike the queued drag before, each move is sent and processed before the next, so the value
    // changes one event at a time.
    for (int x = 7; x <= slider->width(); x += 20) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), slider->mapToGlobal(QPointF(x, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        QCoreApplication::processEvents();
    }
    mouseRelease(slider, QPointF(slider->width(), y));
    QCoreApplication::processEvents();
    ASSERT_EQ(slider->value(), 15);
    // All the drag's values add exactly one step to the history.
    EXPECT_EQ(controller_->core().history().undoCount(), steps + 1);

    // Undo brings both the slider and the keyboard back to the value before the drag.
    controller_->undoEdit();
    EXPECT_EQ(slider->value(), before);
    EXPECT_EQ(sent().brightness, before);
}

// However a session of the colour panel ends, the colours picked in it (each sent as picked)
// are one step: Ctrl+Z brings back the colour from before the panel in the store and on the
// keyboard, Ctrl+Shift+Z the colour picked last.
TEST_F(LightPage, AColourPanelSessionIsOneUndoStepHoweverThePanelCloses) {
    chooseEffect(kRowStatic);
    randomColourOff();
    ColorPanel& panel = ColorPanel::shared(*page().view());
    ColorButton* swatch = page().light_color_presets->swatch();
    struct Case {
        const char* how;
        std::function<void()> close;  // none: the undo button is clicked with the panel open
    };
    const Case cases[] = {
        {"the panel's window closed", [&] { panel.dialog()->close(); }},
        {"the panel opened again, then left by the page",
         [&] {
             click(swatch);
             ASSERT_TRUE(panel.isOpen());
             controller_->config_btn->click();
         }},
        {"another page shown", [&] { controller_->customkey_btn->click(); }},
        {"the window hidden",
         [&] {
             controller_->hide();
             controller_->show();
         }},
        {"the undo button clicked while it is open", nullptr},
    };
    // Each case uses the next preset, 2 to 6, so the colour before the panel differs from case to
    // case.
    int preset = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        controller_->light_btn->click();
        click(page().light_color_presets->preset(preset++));  // the colour before, a step of its own
        // Ends the preset's step so the panel's picks are not merged into it.
        endEvent();
        const std::vector<std::string> storedBefore = storedLightRecords();
        const vkb::LightModeValues keyboardBefore = sent();
        const QColor swatchBefore = swatch->btn_color();

        click(swatch);
        ASSERT_TRUE(panel.isOpen());
        // The last pick's blue is the next preset number, so the picked colour also differs
        // between cases.
        for (const QColor& colour : {QColor(10, 200, 30), QColor(90, 20, 140), QColor(1, 2, preset)}) {
            panel.dialog()->setCurrentColor(colour);
            endEvent();  // one event each, as a drag over the panel delivers them
            EXPECT_EQ(sent().blue, colour.blue()) << "sent as picked";
        }
        const std::vector<std::string> storedPicked = storedLightRecords();
        const vkb::LightModeValues keyboardPicked = sent();
        // The picks must have changed the store, or the undo check would prove nothing.
        ASSERT_NE(storedPicked, storedBefore);

        if (c.close) {
            c.close();
            EXPECT_FALSE(panel.isOpen());
            endEvent();
            // The step on top of the history is a lighting edit with an empty name.
            EXPECT_EQ(history().undoName(), (korvelin::EditName{korvelin::EditKind::lighting, ""}));
            pressOnWindow(Qt::Key_Z, Qt::ControlModifier);
        } else {
            // With the panel still open, the undo button closes it and undoes the whole session.
            controller_->undo_btn->click();
            EXPECT_FALSE(panel.isOpen());
        }
        // Undo brings back the store, the last download, the running mode and the swatch from
        // before the panel, skipping every single pick.
        EXPECT_EQ(storedLightRecords(), storedBefore);
        EXPECT_EQ(sent(), keyboardBefore);
        EXPECT_EQ(running(), keyboardBefore);
        EXPECT_EQ(swatch->btn_color(), swatchBefore);

        // Redo restores the last pick, not the first.
        pressOnWindow(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(storedLightRecords(), storedPicked);
        EXPECT_EQ(sent(), keyboardPicked);
        EXPECT_EQ(running(), keyboardPicked);
    }
}

// Colours picked and then put back with Escape leave no step: Ctrl+Z takes back the edit made
// before the panel opened.
TEST_F(LightPage, AColourPanelSessionCancelledWithEscapeIsNoStep) {
    chooseEffect(kRowStatic);
    randomColourOff();
    endEvent();
    const std::vector<std::string> storedBeforePreset = storedLightRecords();
    // The state before preset 8 is what Ctrl+Z must bring back, as the cancelled session adds no
    // step.
    const vkb::LightModeValues keyboardBeforePreset = sent();
    click(page().light_color_presets->preset(8));
    endEvent();
    const std::size_t steps = history().undoCount();
    const std::vector<std::string> storedGreen = storedLightRecords();

    ColorPanel& panel = ColorPanel::shared(*page().view());
    click(page().light_color_presets->swatch());
    for (const QColor& colour : {QColor(10, 200, 30), QColor(90, 20, 140)}) {
        panel.dialog()->setCurrentColor(colour);
        endEvent();
    }
    ASSERT_EQ(sent().red, 90);
    QTest::keyClick(panel.dialog(), Qt::Key_Escape);
    endEvent();
    ASSERT_EQ(storedLightRecords(), storedGreen);
    // The step count is the one right after preset 8 and nothing can be redone: the picks left no
    // step.
    EXPECT_EQ(history().undoCount(), steps);
    EXPECT_FALSE(history().canRedo());

    pressOnWindow(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(storedLightRecords(), storedBeforePreset);
    EXPECT_EQ(sent(), keyboardBeforePreset);
}

// An edit of the page beside the open colour panel (a slider drag, a preset) is a step of its
// own between the colours picked before and after it; Ctrl+Z walks back through them in turn.
TEST_F(LightPage, AnEditBesideTheOpenColourPanelIsAStepOfItsOwn) {
    chooseEffect(kRowStatic);
    randomColourOff();
    endEvent();
    ColorPanel& panel = ColorPanel::shared(*page().view());
    QSlider* slider = page().light_slider_brightness_ctrl;
    // stored and keyboard gather the state after each step, starting with the state before any;
    // stepDone ends the event and asserts the store changed.
    std::vector<std::vector<std::string>> stored{storedLightRecords()};
    std::vector<vkb::LightModeValues> keyboard{sent()};
    const auto stepDone = [&] {
        endEvent();
        ASSERT_NE(storedLightRecords(), stored.back());
        stored.push_back(storedLightRecords());
        keyboard.push_back(sent());
    };
    const auto pick = [&](const QColor& colour) {
        panel.dialog()->setCurrentColor(colour);
        endEvent();
    };

    // Two picks make the first step; the slider's press, change and release the second; the next
    // pick the third; preset 8 the fourth; the last pick with the close the fifth.
    click(page().light_color_presets->swatch());
    pick(QColor(10, 200, 30));
    pick(QColor(20, 100, 40));
    stepDone();
    slider->setSliderDown(true);  // the handle pressed
    // The new value always differs from the current one, whether that is 3 or not.
    slider->setValue(slider->value() == 3 ? 4 : 3);
    slider->setSliderDown(false);
    stepDone();
    pick(QColor(90, 20, 140));
    stepDone();
    click(page().light_color_presets->preset(8));
    stepDone();
    pick(QColor(1, 2, 3));
    panel.dialog()->close();
    stepDone();

    // Ctrl+Z from the last step back to the first must give each saved state in turn, ending at
    // the one from before the panel opened.
    for (int i = static_cast<int>(stored.size()) - 2; i >= 0; --i) {
        SCOPED_TRACE(i);
        pressOnWindow(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(storedLightRecords(), stored[i]);
        EXPECT_EQ(sent(), keyboard[i]);
    }
}

}  // namespace
