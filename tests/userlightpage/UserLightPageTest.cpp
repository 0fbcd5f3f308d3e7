// The user lighting page inside the application's window content, driven through its widgets,
// with the virtual keyboard plugged in: the marks and colours on the picture, what Apply and
// Reset store, and the per-key colours the keyboard ends up with.

#include <QColorDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Catalogue/KeyGroups.h"
#include "Helper/CallBackFunctions.h"
#include "Helper/Keylogger.h"
#include "Helper/NotificationCenter.h"
#include "Language/FileRefusalText.h"
#include "Language/LanguageText.h"
#include "SQLite/DeviceSQLite.h"
#include "UserLightFixture.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/FileChoice.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/ColorButton.h"
#include "View/KeyboardVIew/control/ColorNumberField.h"
#include "View/KeyboardVIew/control/ColorPanel.h"
#include "View/KeyboardVIew/control/ColorPresetBar.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"
#include "View/KeyboardVIew/control/FrameSelectView.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "VirtualKeyboardSource.h"

using namespace ultest;

namespace {

constexpr int kWaitMs = 20000;
// Preset colours used here (index in the presets row) and their packed values.
constexpr int kPresetRed = 1;
constexpr int kPresetBlue = 4;
constexpr int kPresetGreen = 8;
constexpr int kPresetBlack = 14;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;

class UserLightPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataHome_.isValid());
        ::setenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit().constData(), 1);
        shiftKeyStatus = 0;
        AppDelegate::keylogger().scheduleWithRunLoop();
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
    }

    void TearDown() override {
        if (shiftKeyStatus != 0 && controller_) {
            sendLeftShift(*controller_, false);
        }
        controller_.reset();
        ::unsetenv("XDG_DATA_HOME");
    }

    // Seeds the store before the keyboard is first connected: schemes with key colours
    // (code -> 0xRRGGBB).
    void storeSchemes(const std::vector<std::vector<std::pair<std::int64_t, std::uint32_t>>>& schemes) {
        DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
        ASSERT_TRUE(store.isOpen());
        int n = 0;
        for (const auto& colours : schemes) {
            const std::int64_t id = store.addUserLight(1, "Scheme " + std::to_string(n++));
            ASSERT_GT(id, 0);
            for (const auto& [code, rgb] : colours) {
                ASSERT_GT(store.addUserLightLEDData(UserLightLEDData{0, id, code, rgb}), 0);
            }
        }
    }

    // Starts the window content with the keyboard plugged in and waits for the first
    // connection's loading.
    void connect() {
        auto source = std::make_unique<vkb::VirtualKeyboardSource>(keyboard_);
        controller_ = std::make_unique<KeyboardViewController>(std::move(source), &center_);
        controller_->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
    }
    // Leaves the home view for the user lighting page; the keyboard's log starts afresh.
    void openPage() {
        controller_->keyboard_connect->click();
        controller_->userlight_btn->click();
        ASSERT_EQ(controller_->viewType, KeyboardViewController::kViewTypeUserLight);
        settled()->clearObservations();
    }
    void start() {
        connect();
        openPage();
    }

    KeyboardViewUserLight& page() { return controller_->userLightPage(); }
    KeyboardUserLightView& picture() { return *page().userlight_keyboardctrl; }
    QPointF centreOf(int code) { return picture().keyRectInView(key(code).layoutIndex).center(); }

    void clickKey(int code) { mouseClick(&picture(), centreOf(code)); }
    void shiftClickKey(int code) {
        sendLeftShift(*controller_, true);
        clickKey(code);
        sendLeftShift(*controller_, false);
    }
    void clickPreset(int index) {
        ColorButton* preset = page().userlight_colors->preset(index);
        mouseClick(preset, QPointF(preset->width() / 2.0, preset->height() / 2.0));
    }
    // Types `text` into field 0 (R), 1 (G) or 2 (B) and ends the editing with Return.
    void typeIntoField(int component, const QString& text) {
        ColorNumberField* field = page().userlight_edit_color->field(component);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    void clickRow(int row) {
        PageListTable* table = page().userlight_table;
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    std::set<int> checkedCodes() {
        std::set<int> codes;
        for (int index : picture().checkedKeys()) {
            codes.insert(picture().kbKeyArraySelect()[static_cast<std::size_t>(index)].keycode);
        }
        return codes;
    }
    // The colour a key shows on the picture, as 0xRRGGBB.
    std::uint32_t shownColour(int code) {
        return picture().keyColorView(key(code).layoutIndex)->backgroundColor().rgb() & 0xFFFFFF;
    }
    // The scheme's stored key colours: code -> 0xRRGGBB.
    std::map<int, std::int64_t> storedColours(std::int64_t scheme) {
        std::vector<UserLightLEDData> rows;
        controller_->core().store()->getUserLightLEDData(scheme, rows);
        std::map<int, std::int64_t> colours;
        for (const UserLightLEDData& row : rows) {
            colours[static_cast<int>(row.key_value)] = row.key_rgbvalue;
        }
        return colours;
    }
    // The colour the keyboard was last sent for a key.
    std::uint32_t keyboardColour(int code) {
        const auto colours = settled()->memory().keyColours;
        if (!colours) {
            ADD_FAILURE() << "no per-key colours received";
            return 0;
        }
        return (*colours)[static_cast<std::size_t>(key(code).lightIndex)];
    }
    // The keys the keyboard was last sent with a colour other than black: code -> colour.
    std::map<int, std::uint32_t> keyboardLitKeys() {
        std::map<int, std::uint32_t> lit;
        const auto colours = settled()->memory().keyColours;
        EXPECT_TRUE(colours.has_value());
        for (const auto& [code, entry] : KB_108K_SuperKeyCodeMap()) {
            const std::uint32_t colour =
                colours ? (*colours)[static_cast<std::size_t>(entry.light_index)] : 0;
            if (colour != 0) {
                lit[code] = colour;
            }
        }
        return lit;
    }
    std::vector<std::string> schemeNames() {
        std::vector<UserLightData> schemes;
        controller_->core().store()->getUserLightData(1, schemes);
        std::vector<std::string> names;
        for (const UserLightData& scheme : schemes) {
            names.push_back(scheme.userlight_name);
        }
        return names;
    }
    std::string activeLight() { return controller_->core().store()->getConfigData(1, "activelight"); }
    AlertSheet* alert() { return controller_->findChild<AlertSheet*>(QString(AlertSheet::kObjectName)); }
    // Answers the open alert with its OK (or YES) button; the alert is gone afterwards.
    void answerAlert() {
        ASSERT_NE(alert(), nullptr);
        alert()->acceptButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(alert(), nullptr);
    }
    // Answers the open YES/NO alert with NO.
    void answerNo() {
        ASSERT_NE(alert(), nullptr);
        ASSERT_NE(alert()->rejectButton(), nullptr);
        alert()->rejectButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(alert(), nullptr);
    }
    // The question about painting that was not applied is open.
    void expectUnappliedPaintQuestion() {
        ASSERT_NE(alert(), nullptr);
        EXPECT_EQ(alert()->message().toStdString(), languageText(740));
        EXPECT_EQ(alert()->informativeText().toStdString(), languageText(741));
        EXPECT_NE(alert()->rejectButton(), nullptr);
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

    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard_;
    std::unique_ptr<KeyboardViewController> controller_;
};

TEST_F(UserLightPage, FirstConnectionWithOneSchemeSendsItAndShowsIt) {
    storeSchemes({{{kCodeA, kRed}, {kCodeW, 0x008000}}});
    connect();
    // The user never chose the scheme: the effect is sent once more at the end. What the
    // connection queued twice goes out once, in the place of the newer.
    EXPECT_EQ(downloadsOf(*settled()),
              (std::vector<std::string>{"colours", "user lighting", "system", "keys top", "lighting"}));
    EXPECT_TRUE(settled()->problems().empty());
    EXPECT_EQ(page().userlight_table->selectedRow(), 0);
    EXPECT_EQ(page().userlight_id, 1);
    EXPECT_EQ(shownColour(kCodeA), kRed);
    EXPECT_EQ(shownColour(kCodeW), 0x008000u);
    EXPECT_EQ(shownColour(kCodeE), 0u);
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeA, kRed}, {kCodeW, 0x008000}}));
    EXPECT_FALSE(settled()->memory().lightMode->userLighting());
    EXPECT_EQ(activeLight(), "");
}

// The page shows the scheme the user chose last, and the keyboard ends on it.
TEST_F(UserLightPage, FirstConnectionShowsAndEndsOnTheSchemeChosenLast) {
    storeSchemes({{{kCodeA, kRed}}, {{kCodeW, kGreen}}});
    {
        DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
        ASSERT_TRUE(store.setConfigData(1, "activelight", "2"));
    }
    connect();
    EXPECT_EQ(downloadsOf(*settled()),
              (std::vector<std::string>{"lighting", "colours", "user lighting", "system", "keys top"}));
    EXPECT_EQ(page().userlight_table->selectedRow(), 1);
    EXPECT_EQ(page().userlight_id, 2);
    EXPECT_EQ(shownColour(kCodeW), kGreen);
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeW, kGreen}}));
    EXPECT_TRUE(settled()->memory().appliedLightMode->userLighting());
    EXPECT_EQ(activeLight(), "2");
}

// Opening the page puts the loaded scheme on the keyboard; with no scheme it sends nothing (the
// user lighting would show whatever the keyboard holds).
TEST_F(UserLightPage, OpeningThePageSendsTheLoadedSchemeOrNothing) {
    struct Case {
        const char* name;
        bool scheme;
        std::vector<std::string> downloads;
        const char* chosen;
    };
    const Case cases[] = {
        {"no scheme", false, {}, "0"},
        {"one scheme", true, {"colours", "user lighting"}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dataHome;
        ASSERT_TRUE(dataHome.isValid());
        ::setenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit().constData(), 1);
        if (c.scheme) {
            storeSchemes({{{kCodeA, kRed}}});
        }
        connect();
        controller_->keyboard_connect->click();
        controller_->light_btn->click();  // the effect is the user's choice
        ASSERT_EQ(activeLight(), "0");
        settled()->clearObservations();
        controller_->userlight_btn->click();
        EXPECT_EQ(downloadsOf(*settled()), c.downloads);
        EXPECT_EQ(activeLight(), c.chosen);
        EXPECT_EQ(settled()->memory().appliedLightMode->userLighting(), c.scheme);
        controller_.reset();
    }
}

// What the user does with a scheme puts it on the keyboard and records it; deleting the scheme
// that was put there returns the choice to the effect.
TEST_F(UserLightPage, TheUsersSchemeActionsChooseTheScheme) {
    storeSchemes({{{kCodeA, kRed}}, {{kCodeW, kGreen}}, {}});
    start();
    ASSERT_EQ(activeLight(), "1");
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* chosen;
    };
    const std::vector<Step> steps = {
        {"select", [&] { clickRow(1); }, "2"},
        {"apply",
         [&] {
             clickRow(0);
             ASSERT_TRUE(controller_->core().store()->setConfigData(1, "activelight", "0"));
             page().userlight_btn_apply->click();
         },
         "1"},
        {"reset",
         [&] {
             ASSERT_TRUE(controller_->core().store()->setConfigData(1, "activelight", "0"));
             page().userlight_btn_resetcolor->click();
         },
         "1"},
        {"add", [&] { page().userlight_btn_add->click(); }, "4"},
        // The row that moved up is loaded and sent: it is the one on the keyboard.
        {"delete a row",
         [&] {
             clickRow(1);
             page().userlight_btn_del->click();
         },
         "3"},
        // Nothing takes the last row's place: the choice is the effect again.
        {"delete the last row",
         [&] {
             clickRow(2);
             page().userlight_btn_del->click();
         },
         "0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(activeLight(), step.chosen);
    }
}

// A stored key code is read at its full width: one that only matches a key in its low 32 bits
// names no key, so neither the picture nor the keyboard lights A for it.
TEST_F(UserLightPage, AKeyCodeBeyond32BitsPaintsNoKey) {
    storeSchemes({{{(std::int64_t{1} << 32) + kCodeA, kRed}, {kCodeW, 0x008000}}});
    connect();
    EXPECT_EQ(shownColour(kCodeA), 0u);
    EXPECT_EQ(shownColour(kCodeW), 0x008000u);
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeW, 0x008000}}));
}

TEST_F(UserLightPage, ClickShiftClickAndAClickBetweenKeysMarkKeys) {
    storeSchemes({{}});
    start();
    clickKey(kCodeA);
    EXPECT_EQ(checkedCodes(), std::set<int>{kCodeA});
    shiftClickKey(kCodeD);
    EXPECT_EQ(checkedCodes(), (std::set<int>{kCodeA, kCodeD}));
    // A click on the margin between S and D keeps only the key clicked last.
    const QRectF s = picture().keyRectInView(key(kCodeS).layoutIndex);
    const QRectF d = picture().keyRectInView(key(kCodeD).layoutIndex);
    const QPointF between((s.right() + d.left()) / 2.0, s.center().y());
    ASSERT_EQ(picture().keyIndexAt(between), -1);
    mouseClick(&picture(), between);
    EXPECT_EQ(checkedCodes(), std::set<int>{kCodeD});
    clickKey(kCodeA);
    EXPECT_EQ(checkedCodes(), std::set<int>{kCodeA});

    clickPreset(kPresetRed);
    EXPECT_EQ(shownColour(kCodeA), kRed);
    EXPECT_EQ(shownColour(kCodeD), 0u);
    EXPECT_TRUE(settled()->received().empty());  // painting alone sends nothing
    page().userlight_btn_apply->click();
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>{{kCodeA, kRed}}));
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeA, kRed}}));
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"colours", "user lighting"}));
}

TEST_F(UserLightPage, ADragBeyondTwelvePointsMarksExactlyTheKeysTheBandTouches) {
    storeSchemes({{}});
    start();
    clickKey(kCodeF);
    // Along the Q row: Q, W and E; the far key loses its mark although Shift is held.
    sendLeftShift(*controller_, true);
    mouseDrag(&picture(), centreOf(kCodeQ), centreOf(kCodeE) + QPointF(0, 5));
    sendLeftShift(*controller_, false);
    EXPECT_EQ(checkedCodes(), (std::set<int>{kCodeQ, kCodeW, kCodeE}));

    // Across two rows. The band shows while the button is held and goes with the release.
    mousePress(&picture(), centreOf(kCodeQ));
    mouseDragTo(&picture(), centreOf(kCodeD));
    const QRect band = picture().frameSelectView().geometry();
    EXPECT_EQ(band, QRectF(centreOf(kCodeQ), centreOf(kCodeD)).normalized().toRect());
    EXPECT_TRUE(picture().frameSelectView().showsBorder());
    mouseRelease(&picture(), centreOf(kCodeD));
    EXPECT_TRUE(picture().frameSelectView().geometry().isEmpty());
    EXPECT_FALSE(picture().frameSelectView().showsBorder());
    EXPECT_EQ(checkedCodes(), (std::set<int>{kCodeQ, kCodeW, kCodeE, kCodeA, kCodeS, kCodeD}));

    clickPreset(kPresetGreen);
    page().userlight_btn_apply->click();
    const std::map<int, std::uint32_t> green = {{kCodeQ, kGreen}, {kCodeW, kGreen}, {kCodeE, kGreen},
                                                {kCodeA, kGreen}, {kCodeS, kGreen}, {kCodeD, kGreen}};
    EXPECT_EQ(keyboardLitKeys(), green);
}

TEST_F(UserLightPage, ADragOfTwelvePointsOrLessChangesNothing) {
    storeSchemes({{}});
    start();
    struct Case {
        QPointF move;
        bool bandStarts;
    };
    const Case cases[] = {
        {{12, 12}, false},      {{-12, -12}, false}, {{0, 12}, false},
        {{12.0, -11.5}, false}, {{13, 3}, true},     {{-3, -13}, true},
    };
    for (const Case& c : cases) {
        clickKey(kCodeA);
        const QPointF from = centreOf(kCodeS);
        sendLeftShift(*controller_, true);
        mousePress(&picture(), from);
        sendLeftShift(*controller_, false);
        mouseDragTo(&picture(), from + c.move);
        const QSize band = picture().frameSelectView().geometry().size();
        mouseRelease(&picture(), from + c.move);
        if (c.bandStarts) {
            // The band lies inside S: only S stays marked.
            EXPECT_EQ(band, QSize(qRound(std::abs(c.move.x())), qRound(std::abs(c.move.y()))))
                << c.move.x() << ", " << c.move.y();
            EXPECT_EQ(checkedCodes(), std::set<int>{kCodeS}) << c.move.x() << ", " << c.move.y();
        } else {
            EXPECT_TRUE(band.isEmpty()) << c.move.x() << ", " << c.move.y();
            EXPECT_EQ(checkedCodes(), (std::set<int>{kCodeA, kCodeS}))
                << c.move.x() << ", " << c.move.y();
        }
    }
}

TEST_F(UserLightPage, PaintingAndThenSwitchingSchemesAsksAndNoDiscardsThePainting) {
    storeSchemes({{{kCodeA, kRed}}, {}});
    start();
    clickKey(kCodeW);
    clickPreset(kPresetBlue);
    EXPECT_EQ(shownColour(kCodeW), kBlue);

    clickRow(1);
    // Nothing is loaded or sent until the question is answered.
    expectUnappliedPaintQuestion();
    EXPECT_EQ(page().userlight_id, 1);
    EXPECT_EQ(shownColour(kCodeW), kBlue);
    EXPECT_TRUE(settled()->received().empty());
    answerNo();
    EXPECT_EQ(page().userlight_id, 2);
    EXPECT_TRUE(page().userLightItemView(1).isSelect);
    EXPECT_EQ(page().userLightItemView(1).currentIcon(), "icon_circle_h");
    EXPECT_FALSE(page().userLightItemView(0).isSelect);
    EXPECT_EQ(page().userLightItemView(0).currentIcon(), "icon_circle_n");
    EXPECT_EQ(shownColour(kCodeW), 0u);
    EXPECT_EQ(shownColour(kCodeA), 0u);
    EXPECT_TRUE(checkedCodes().empty());
    EXPECT_TRUE(keyboardLitKeys().empty());

    // Nothing was painted since: no question.
    clickRow(0);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(page().userlight_id, 1);
    EXPECT_EQ(shownColour(kCodeA), kRed);
    EXPECT_EQ(shownColour(kCodeW), 0u);
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeA, kRed}}));
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>{{kCodeA, kRed}}));
    EXPECT_EQ(downloadsOf(*settled()),
              (std::vector<std::string>{"colours", "user lighting", "colours", "user lighting"}));
}

TEST_F(UserLightPage, UnappliedPaintingIsAppliedOnYesBeforeAnotherSchemeIsChosenOrAdded) {
    struct Case {
        const char* what;
        bool add;  // add a scheme instead of choosing row 1
    };
    for (const Case& c : {Case{"choose", false}, Case{"add", true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dataHome;
        ASSERT_TRUE(dataHome.isValid());
        ::setenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit().constData(), 1);
        storeSchemes({{{kCodeA, kRed}}, {}});
        start();
        clickKey(kCodeW);
        clickPreset(kPresetBlue);
        if (c.add) {
            page().userlight_btn_add->click();
        } else {
            clickRow(1);
        }
        expectUnappliedPaintQuestion();
        EXPECT_EQ(schemeNames().size(), 2u) << "nothing added before the answer";
        answerAlert();  // YES
        EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>{{kCodeA, kRed}, {kCodeW, kBlue}}));
        EXPECT_EQ(page().userlight_id, c.add ? 3 : 2);
        EXPECT_EQ(schemeNames().size(), c.add ? 3u : 2u);
        EXPECT_EQ(shownColour(kCodeW), 0u);
        EXPECT_TRUE(keyboardLitKeys().empty()) << "the keyboard ends on the new scheme";
        // The applied colours and the new scheme's, queued by one answer, go out as the newest.
        EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"colours", "user lighting"}));

        // Back on the first scheme, the applied colours are there.
        settled()->clearObservations();
        clickRow(0);
        EXPECT_EQ(alert(), nullptr);
        EXPECT_EQ(shownColour(kCodeW), kBlue);
        EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeA, kRed}, {kCodeW, kBlue}}));
        controller_.reset();
    }
}

TEST_F(UserLightPage, AddingWithUnappliedPaintingAndNoDiscardsItAndAdds) {
    storeSchemes({{{kCodeA, kRed}}});
    start();
    clickKey(kCodeA);
    clickPreset(kPresetGreen);
    page().userlight_btn_add->click();
    expectUnappliedPaintQuestion();
    answerNo();
    EXPECT_EQ(schemeNames().size(), 2u);
    EXPECT_EQ(page().userlight_id, 2);
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>{{kCodeA, kRed}}));
    EXPECT_TRUE(keyboardLitKeys().empty());
}

TEST_F(UserLightPage, PaintingWithNoSchemeLoadedStaysForTheSchemeAddedNext) {
    storeSchemes({{{kCodeA, kRed}}});
    start();
    page().userlight_btn_del->click();
    ASSERT_EQ(page().userlight_id, 0);
    clickKey(kCodeW);
    clickPreset(kPresetBlue);
    page().userlight_btn_add->click();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(schemeNames().size(), 1u);
    const std::int64_t added = page().userlight_id;
    EXPECT_GE(added, 1);
    EXPECT_EQ(shownColour(kCodeW), kBlue);
    EXPECT_TRUE(keyboardLitKeys().empty()) << "not applied yet";
    page().userlight_btn_apply->click();
    EXPECT_EQ(storedColours(added), (std::map<int, std::int64_t>{{kCodeW, kBlue}}));
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeW, kBlue}}));
}

TEST_F(UserLightPage, APresetPaintsOnlyTheMarkedKeysNotTheKeyPressedLast) {
    storeSchemes({{}});
    start();
    clickKey(kCodeF);
    // A band started between S and D, up to W: F, pressed last, loses its mark.
    const QRectF s = picture().keyRectInView(key(kCodeS).layoutIndex);
    const QRectF d = picture().keyRectInView(key(kCodeD).layoutIndex);
    const QPointF between((s.right() + d.left()) / 2.0, s.center().y());
    ASSERT_EQ(picture().keyIndexAt(between), -1);
    mouseDrag(&picture(), between, centreOf(kCodeW));
    const std::set<int> marked = checkedCodes();
    ASSERT_FALSE(marked.empty());
    ASSERT_EQ(marked.count(kCodeF), 0u);
    ASSERT_EQ(picture().selectKeyItem(), key(kCodeF).layoutIndex);

    clickPreset(kPresetRed);
    EXPECT_EQ(shownColour(kCodeF), 0u);
    page().userlight_btn_apply->click();
    std::map<int, std::int64_t> red;
    std::map<int, std::uint32_t> lit;
    for (int code : marked) {
        red[code] = kRed;
        lit[code] = kRed;
    }
    EXPECT_EQ(storedColours(1), red);
    EXPECT_EQ(keyboardLitKeys(), lit);
}

TEST_F(UserLightPage, ApplyWithEveryKeyBlackStoresNoRecordsAndSendsADarkImage) {
    storeSchemes({{{kCodeA, kRed}, {kCodeW, kGreen}}});
    start();
    // A band over the whole picture marks every key.
    mouseDrag(&picture(), QPointF(1, 1), QPointF(picture().width() - 1, picture().height() - 1));
    EXPECT_EQ(checkedCodes().size(), KB_108K_SuperKeyCodeMap().size());
    clickPreset(kPresetBlack);
    page().userlight_btn_apply->click();
    EXPECT_TRUE(storedColours(1).empty());
    EXPECT_TRUE(keyboardLitKeys().empty());
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"colours", "user lighting"}));
    EXPECT_TRUE(settled()->problems().empty());
    EXPECT_TRUE(controller_->feedback_line->isVisible());
    EXPECT_EQ(controller_->feedback_line->text().toStdString(), languageText(779));
}

TEST_F(UserLightPage, ResetClearsThePictureAndTheStoredColours) {
    storeSchemes({{{kCodeA, kRed}, {kCodeW, kGreen}}});
    start();
    clickKey(kCodeA);
    page().userlight_btn_resetcolor->click();
    EXPECT_EQ(shownColour(kCodeA), 0u);
    EXPECT_TRUE(checkedCodes().empty());
    EXPECT_TRUE(storedColours(1).empty());
    EXPECT_TRUE(keyboardLitKeys().empty());
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"colours", "user lighting"}));
    EXPECT_TRUE(controller_->feedback_line->isVisible());
    EXPECT_EQ(controller_->feedback_line->text().toStdString(), languageText(780));
}

// Reset clears every colour the scheme stores, also those of keys the picture does not have.
TEST_F(UserLightPage, ResetAlsoClearsColoursOfKeysThePictureLacks) {
    storeSchemes({{{(std::int64_t{1} << 32) + kCodeA, kRed}, {kCodeW, kGreen}}});
    start();
    page().userlight_btn_resetcolor->click();
    EXPECT_TRUE(storedColours(1).empty());
    EXPECT_TRUE(keyboardLitKeys().empty());
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"colours", "user lighting"}));
}

TEST_F(UserLightPage, AddingNamesTheSchemeWithTheLowestFreeNumberAndSendsIt) {
    struct Case {
        int language;
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {kLanguageEnglish, "User light 1", "User light 2"},
        {kLanguageSimplifiedChinese, "用户灯光 1", "用户灯光 2"},
    };
    for (const Case& c : cases) {
        // Each language on an empty store of its own.
        QTemporaryDir dataHome;
        ASSERT_TRUE(dataHome.isValid());
        ::setenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit().constData(), 1);
        start();
        setCurLanguage(c.language);
        page().userlight_btn_add->click();
        EXPECT_EQ(schemeNames(), std::vector<std::string>{c.first});
        EXPECT_EQ(page().userlight_table->selectedRow(), 0);
        EXPECT_EQ(page().userlight_table->item(0, 0)->text().toStdString(), c.first);
        EXPECT_EQ(page().userlight_id, 1);
        EXPECT_TRUE(keyboardLitKeys().empty());
        EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"colours", "user lighting"}));

        page().userlight_btn_add->click();
        EXPECT_EQ(schemeNames(), (std::vector<std::string>{c.first, c.second}));
        EXPECT_EQ(page().userlight_table->selectedRow(), 1);
        EXPECT_EQ(page().userlight_id, 2);

        // The first scheme deleted, its number is the one a new scheme takes.
        page().userlight_table->selectRowIndex(0);
        page().delUserLight();
        page().userlight_btn_add->click();
        EXPECT_EQ(schemeNames(), (std::vector<std::string>{c.second, c.first}));
        page().userlight_btn_add->click();
        EXPECT_EQ(schemeNames().back(), languageText(566, c.language) + " 3");
        controller_.reset();
    }
}

TEST_F(UserLightPage, ApplyWithoutASchemeShowsTheAlertAndSendsNothing) {
    start();
    page().userlight_btn_apply->click();
    AlertSheet* sheet = alert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->message().toStdString(), languageText(567));
    EXPECT_EQ(sheet->informativeText().toStdString(), languageText(566));
    EXPECT_EQ(sheet->rejectButton(), nullptr);
    answerAlert();
    EXPECT_TRUE(settled()->received().empty());
    EXPECT_FALSE(controller_->feedback_line->isVisible());  // nothing was applied

    // Reset without a scheme does nothing at all.
    page().userlight_btn_resetcolor->click();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(settled()->received().empty());
}

TEST_F(UserLightPage, TheColourFieldsPaintTheMarkedKeysAndApplyStoresTheirValue) {
    storeSchemes({{}});
    start();
    clickKey(kCodeA);
    // Black first: the fields show 0/0/0.
    clickPreset(kPresetBlack);
    ASSERT_EQ(page().userlight_edit_color->color(), (lightcolor::RgbColor{0, 0, 0}));
    struct Case {
        const char* typed;
        const char* shown;  // the field's text afterwards
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"300", "255", 0x00FF00},
        {"-5", "0", 0x000000},
        {"12a", "255", 0x00FF00},
        {"128", "128", 0x008000},
    };
    for (const Case& c : cases) {
        typeIntoField(1, QString::fromLatin1(c.typed));
        EXPECT_EQ(page().userlight_edit_color->green()->text(), c.shown) << c.typed;
        EXPECT_EQ(shownColour(kCodeA), c.colour) << c.typed;
        EXPECT_EQ(page().userlight_colors->swatch()->btn_color().rgb() & 0xFFFFFF, c.colour)
            << "the swatch follows: " << c.typed;
    }
    EXPECT_TRUE(settled()->received().empty());
    page().userlight_btn_apply->click();
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>{{kCodeA, 0x008000}}));
    EXPECT_EQ(keyboardColour(kCodeA), 0x008000u);

    // The other fields keep their values when one changes.
    typeIntoField(0, QStringLiteral("10"));
    EXPECT_EQ(shownColour(kCodeA), 0x0A8000u);
}

TEST_F(UserLightPage, ATypedComponentPaintsAtOnceSoApplyStoresItWithoutReturn) {
    storeSchemes({{}});
    start();
    // The fields show the swatch's colour from the start.
    EXPECT_EQ(page().userlight_edit_color->color(), (lightcolor::RgbColor{202, 81, 0}));
    EXPECT_EQ(page().userlight_colors->swatch()->btn_color(), QColor(202, 81, 0));
    clickKey(kCodeA);
    ColorNumberField* green = page().userlight_edit_color->green();
    green->setFocus();
    green->selectAll();
    QTest::keyClicks(green, QStringLiteral("128"));
    EXPECT_EQ(shownColour(kCodeA), 0xCA8000u);
    EXPECT_EQ(page().userlight_colors->swatch()->btn_color(), QColor(202, 128, 0));
    page().userlight_btn_apply->click();
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>{{kCodeA, 0xCA8000}}));
    EXPECT_EQ(keyboardColour(kCodeA), 0xCA8000u);
    // Ending the editing afterwards paints and sends nothing more.
    settled()->clearObservations();
    clickKey(kCodeS);
    QTest::keyClick(green, Qt::Key_Return);
    EXPECT_EQ(shownColour(kCodeS), 0u);
    EXPECT_TRUE(settled()->received().empty());
}

TEST_F(UserLightPage, TheColourPanelPaintsTheMarkedKeysAndClosesWithThePage) {
    storeSchemes({{}});
    start();
    clickKey(kCodeA);
    ColorButton* swatch = page().userlight_colors->swatch();
    mouseClick(swatch, QPointF(swatch->width() / 2.0, swatch->height() / 2.0));
    ColorPanel& panel = ColorPanel::shared(*page().view());
    ASSERT_TRUE(panel.isOpen());
    panel.dialog()->setCurrentColor(QColor(10, 20, 30));
    EXPECT_EQ(shownColour(kCodeA), 0x0A141Eu);
    EXPECT_EQ(page().userlight_edit_color->color(), (lightcolor::RgbColor{10, 20, 30}));
    EXPECT_EQ(swatch->btn_color(), QColor(10, 20, 30)) << "the swatch follows the panel";

    // The painting is not applied: leaving asks first.
    controller_->customkey_btn->click();
    expectUnappliedPaintQuestion();
    answerNo();
    EXPECT_EQ(controller_->viewType, KeyboardViewController::kViewTypeCustomKey);
    EXPECT_FALSE(panel.isOpen());
}

TEST_F(UserLightPage, EscapeOnTheColourPanelGivesThePaintedKeysTheirColoursBack) {
    storeSchemes({{{kCodeS, kGreen}}});
    start();
    clickKey(kCodeA);
    clickPreset(kPresetRed);
    clickKey(kCodeW);
    shiftClickKey(kCodeS);
    ColorButton* swatch = page().userlight_colors->swatch();
    mouseClick(swatch, QPointF(swatch->width() / 2.0, swatch->height() / 2.0));
    ColorPanel& panel = ColorPanel::shared(*page().view());
    ASSERT_TRUE(panel.isOpen());
    panel.dialog()->setCurrentColor(QColor(0, 0, 200));
    panel.dialog()->setCurrentColor(QColor(10, 20, 30));
    ASSERT_EQ(shownColour(kCodeW), 0x0A141Eu);
    ASSERT_EQ(shownColour(kCodeS), 0x0A141Eu);

    QTest::keyClick(panel.dialog(), Qt::Key_Escape);
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(shownColour(kCodeW), 0u);
    EXPECT_EQ(shownColour(kCodeS), kGreen);
    EXPECT_EQ(shownColour(kCodeA), kRed);
    EXPECT_EQ(swatch->btn_color(), QColor(255, 0, 0));
    EXPECT_EQ(page().userlight_edit_color->color(), (lightcolor::RgbColor{255, 0, 0}));
    EXPECT_EQ(checkedCodes(), (std::set<int>{kCodeW, kCodeS}));
    page().userlight_btn_apply->click();
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>{{kCodeA, kRed}, {kCodeS, kGreen}}));
}

TEST_F(UserLightPage, DeletingTheOnlySchemeLeavesNoneLoaded) {
    storeSchemes({{{kCodeA, kRed}}});
    start();
    clickKey(kCodeA);
    page().userlight_btn_del->click();
    EXPECT_TRUE(schemeNames().empty());
    EXPECT_TRUE(storedColours(1).empty());
    EXPECT_EQ(page().userlight_table->rowCount(), 0);
    EXPECT_EQ(page().userlight_id, 0);
    EXPECT_EQ(shownColour(kCodeA), 0u);
    EXPECT_TRUE(checkedCodes().empty());
    EXPECT_TRUE(settled()->received().empty());

    // Nothing to apply to.
    clickKey(kCodeA);
    clickPreset(kPresetRed);
    page().userlight_btn_apply->click();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message().toStdString(), languageText(567));
    answerAlert();
    EXPECT_TRUE(settled()->received().empty());
    EXPECT_TRUE(storedColours(1).empty());
}

TEST_F(UserLightPage, DeletingARowLoadsTheRowThatMovedUpAndTheLastRowLoadsNone) {
    storeSchemes({{{kCodeA, kRed}}, {{kCodeW, kGreen}}, {{kCodeE, kBlue}}});
    start();
    clickRow(1);
    settled()->clearObservations();
    page().userlight_btn_del->click();
    EXPECT_EQ(schemeNames(), (std::vector<std::string>{"Scheme 0", "Scheme 2"}));
    EXPECT_EQ(page().userlight_table->selectedRow(), 1);
    EXPECT_EQ(page().userlight_id, 3);
    EXPECT_EQ(shownColour(kCodeE), kBlue);
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeE, kBlue}}));
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"colours", "user lighting"}));

    // Row 1 is now the last row: no row takes its place.
    settled()->clearObservations();
    page().userlight_btn_del->click();
    EXPECT_EQ(schemeNames(), std::vector<std::string>{"Scheme 0"});
    EXPECT_EQ(page().userlight_table->selectedRow(), -1);
    EXPECT_EQ(page().userlight_id, 0);
    EXPECT_EQ(shownColour(kCodeE), 0u);
    EXPECT_TRUE(settled()->received().empty());
    page().userlight_btn_apply->click();
    answerAlert();
    EXPECT_TRUE(settled()->received().empty());
    EXPECT_TRUE(storedColours(3).empty());
}

TEST_F(UserLightPage, TheFactoryRestoreLeavesNoSchemeLoaded) {
    storeSchemes({{{kCodeA, kRed}}});
    start();
    clickKey(kCodeW);
    clickPreset(kPresetBlue);
    controller_->configPage().btn_resetalldata->click();
    answerAlert();  // YES: restore
    EXPECT_TRUE(schemeNames().empty());
    EXPECT_EQ(page().userlight_table->rowCount(), 0);
    EXPECT_EQ(page().userlight_id, 0);
    EXPECT_EQ(shownColour(kCodeA), 0u);
    EXPECT_EQ(shownColour(kCodeW), 0u);
    EXPECT_TRUE(checkedCodes().empty());

    // A scheme number that the fresh store may give out again is never written to.
    settled()->clearObservations();
    page().userlight_btn_apply->click();
    answerAlert();
    EXPECT_TRUE(settled()->received().empty());
    EXPECT_TRUE(storedColours(1).empty());
}

TEST_F(UserLightPage, TheLanguageSwitchRelabelsResetAndApply) {
    start();
    for (const int language :
         {kLanguageSimplifiedChinese, kLanguageTraditionalChinese, kLanguageEnglish}) {
        setCurLanguage(language);
        controller_->LanguageSwicth();
        EXPECT_EQ(page().userlight_btn_resetcolor->text().toStdString(), languageText(560));
        EXPECT_EQ(page().userlight_btn_apply->text().toStdString(), languageText(561));
        EXPECT_EQ(page().userlight_btn_import->toolTip().toStdString(), languageText(910));
        EXPECT_EQ(page().userlight_btn_export->toolTip().toStdString(), languageText(911));
        EXPECT_EQ(page().userlight_export_all->text().toStdString(), languageText(914));
    }
    EXPECT_EQ(page().userlight_btn_apply->text(), "Apply");
}

// The import and export buttons under the scheme list, driven by clicks with the file choice
// answered in place of the dialog: export writes the selected scheme or every scheme; import
// adds the file's schemes under names of their own, selects and sends the last as adding a
// scheme does, and the keyboard lights as the original scheme did. A refused file is told in
// the user's language and changes nothing.
TEST_F(UserLightPage, SchemesAreExportedAndImportedThroughTheirButtons) {
    storeSchemes({{{kCodeQ, kRed}, {kCodeW, kGreen}}, {{kCodeA, kBlue}}});
    start();
    for (QPushButton* button :
         {page().userlight_btn_import.data(), page().userlight_btn_export.data()}) {
        ASSERT_TRUE(button->isVisibleTo(controller_.get()));
        // Under the list and its add and delete buttons, clear of them and of the picture.
        EXPECT_GE(button->y(), page().userlight_btn_add->geometry().bottom());
        EXPECT_LT(button->geometry().right(), picture().x());
    }
    EXPECT_FALSE(
        page().userlight_btn_import->geometry().intersects(page().userlight_btn_export->geometry()));

    struct Asked {
        FileChoice::Purpose purpose;
        QString suggestedName;
        QString filter;
    };
    std::vector<Asked> asked;
    QString answer;
    FileChoice::Override choice([&](FileChoice::Purpose purpose, const QString&,
                                    const QString& suggested, const QString& filter) {
        asked.push_back({purpose, suggested, filter});
        return answer;
    });
    const auto exportBy = [&](const QString& path) {
        answer = path;
        page().userlight_btn_export->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page().userlight_export_menu->isVisible(); }, kWaitMs));
    };
    const auto readJson = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    };

    // The selected scheme alone, then every scheme.
    clickRow(0);
    settled()->clearObservations();
    const QString one = dataHome_.filePath("one.korvelin-schemes.json");
    exportBy(one);
    EXPECT_TRUE(page().userlight_export_selected->isEnabled());
    page().userlight_export_selected->trigger();
    page().userlight_export_menu->close();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].purpose, FileChoice::Purpose::save);
    EXPECT_EQ(asked[0].suggestedName, "Scheme 0.korvelin-schemes.json");
    EXPECT_EQ(asked[0].filter.toStdString(), languageText(912));
    const QString all = dataHome_.filePath("all.korvelin-schemes.json");
    exportBy(all);
    page().userlight_export_all->trigger();
    page().userlight_export_menu->close();
    EXPECT_TRUE(readJson(one).contains("\"Scheme 0\""));
    EXPECT_FALSE(readJson(one).contains("\"Scheme 1\""));
    EXPECT_TRUE(readJson(all).contains("\"Scheme 1\""));
    // Exporting stores and sends nothing.
    EXPECT_EQ(schemeNames(), (std::vector<std::string>{"Scheme 0", "Scheme 1"}));
    EXPECT_TRUE(downloadsOf(*settled()).empty());
    // A file that cannot be written is told.
    exportBy(dataHome_.filePath("no/such/folder/x.korvelin-schemes.json"));
    page().userlight_export_all->trigger();
    page().userlight_export_menu->close();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message().toStdString(), languageText(917));
    EXPECT_EQ(alert()->informativeText().toStdString(), languageText(876));
    answerAlert();

    // A dialog cancelled imports nothing.
    answer.clear();
    page().userlight_btn_import->click();
    EXPECT_EQ(asked.back().purpose, FileChoice::Purpose::open);
    EXPECT_EQ(schemeNames().size(), 2u);
    EXPECT_EQ(alert(), nullptr);

    // The one scheme imported: a new scheme of its own, selected, shown and sent.
    answer = one;
    page().userlight_btn_import->click();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(schemeNames(), (std::vector<std::string>{"Scheme 0", "Scheme 1", "Scheme 0 (2)"}));
    EXPECT_EQ(page().userlight_table->selectedRow(), 2);
    EXPECT_EQ(page().userlight_table->item(2, 0)->text(), "Scheme 0 (2)");
    EXPECT_EQ(page().userlight_id, 3);
    EXPECT_EQ(shownColour(kCodeQ), kRed);
    EXPECT_EQ(shownColour(kCodeW), kGreen);
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"colours", "user lighting"}));
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeQ, kRed}, {kCodeW, kGreen}}));
    EXPECT_EQ(activeLight(), "3");

    // Both schemes: the last of them is the one loaded.
    answer = all;
    page().userlight_btn_import->click();
    EXPECT_EQ(schemeNames(), (std::vector<std::string>{"Scheme 0", "Scheme 1", "Scheme 0 (2)",
                                                       "Scheme 0 (3)", "Scheme 1 (2)"}));
    EXPECT_EQ(page().userlight_table->selectedRow(), 4);
    EXPECT_EQ(storedColours(page().userlight_id), (std::map<int, std::int64_t>{{kCodeA, kBlue}}));
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeA, kBlue}}));

    // Refused, in Chinese: the reason with its place, nothing stored or sent, the list as it was.
    setCurLanguage(kLanguageSimplifiedChinese);
    QByteArray wrongVersion = readJson(one);
    wrongVersion.replace("\"version\": 1", "\"version\": 7");
    answer = dataHome_.filePath("refused.korvelin-schemes.json");
    QFile out(answer);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(wrongVersion);
    out.close();
    settled()->clearObservations();
    page().userlight_btn_import->click();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message().toStdString(), languageText(916));
    EXPECT_EQ(alert()->informativeText().toStdString(),
              fileRefusalText(korvelin::FileRefusal::wrongVersion, "7", kLanguageSimplifiedChinese));
    answerAlert();
    EXPECT_EQ(schemeNames().size(), 5u);
    EXPECT_EQ(page().userlight_datas.size(), 5);
    EXPECT_EQ(page().userlight_table->selectedRow(), 4);
    EXPECT_TRUE(downloadsOf(*settled()).empty());

    // Unknown key names: imported, and listed.
    QByteArray unknown = readJson(one);
    unknown.replace("\"key\": \"q\"", "\"key\": \"hyperKey\"");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(unknown);
    out.close();
    page().userlight_btn_import->click();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->message().toStdString(), languageText(915));
    EXPECT_TRUE(alert()->informativeText().endsWith("hyperKey"));
    answerAlert();
    EXPECT_EQ(schemeNames().size(), 6u);
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeW, kGreen}}));
    setCurLanguage(kLanguageEnglish);
}

// Import loads a scheme over the picture: painting not applied is asked about first, and the
// file is asked for after the answer.
TEST_F(UserLightPage, ImportAsksAboutUnappliedPaintingFirst) {
    storeSchemes({{{kCodeQ, kRed}}});
    start();
    clickKey(kCodeE);
    clickPreset(kPresetBlue);
    int asked = 0;
    FileChoice::Override choice(
        [&](FileChoice::Purpose, const QString&, const QString&, const QString&) {
            ++asked;
            return QString();
        });
    page().userlight_btn_import->click();
    expectUnappliedPaintQuestion();
    EXPECT_EQ(asked, 0);
    answerAlert();  // YES: applied
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>{{kCodeQ, kRed}, {kCodeE, kBlue}}));
}

}  // namespace

// ---- Marking and painting comforts ----

namespace {

// A mouse event with keyboard modifiers held (Control, Alt).
void sendMouseWith(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButton button,
                   Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

void clickButton(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

std::set<int> codesOf(KeyGroup group) {
    const std::vector<int> codes = keyGroupCodes(group, KB_108K_SuperKeyCodeMap());
    return {codes.begin(), codes.end()};
}

std::set<int> allCodes() {
    std::set<int> codes;
    for (const auto& [code, entry] : KB_108K_SuperKeyCodeMap()) {
        codes.insert(code);
    }
    return codes;
}

}  // namespace

// Every way of marking keys marks exactly the expected keys; painting them and Apply stores
// exactly those colours and the keyboard shows them.
TEST_F(UserLightPage, EveryMarkingActionMarksTheKeysThatApplyStoresAndSends) {
    storeSchemes({{}});
    start();
    const auto ctrlClick = [this](int code) {
        const QPointF p = centreOf(code);
        sendMouseWith(&picture(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
        sendMouseWith(&picture(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton,
                      Qt::ControlModifier);
    };
    const auto altDrag = [this](QPointF from, QPointF to) {
        sendMouseWith(&picture(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton,
                      Qt::AltModifier);
        sendMouseWith(&picture(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
        sendMouseWith(&picture(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton,
                      Qt::AltModifier);
    };
    struct Case {
        const char* name;
        std::function<void()> mark;
        std::set<int> marked;
        std::map<int, std::uint32_t> painted;  // colours given before the marking
    };
    std::set<int> uncoloured = allCodes();
    uncoloured.erase(kCodeA);
    const Case cases[] = {
        {"Ctrl+A",
         [this] { QTest::keyClick(controller_.get(), Qt::Key_A, Qt::ControlModifier); },
         allCodes(),
         {}},
        {"Escape clears",
         [this] {
             QTest::keyClick(controller_.get(), Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(controller_.get(), Qt::Key_Escape);
             EXPECT_TRUE(checkedCodes().empty());
             clickKey(kCodeE);
         },
         {kCodeE},
         {}},
        {"Ctrl-click toggles",
         [&] {
             clickKey(kCodeA);
             ctrlClick(kCodeS);
             ctrlClick(kCodeD);
             ctrlClick(kCodeA);
         },
         {kCodeS, kCodeD},
         {}},
        {"Alt-drag removes",
         [&] {
             mouseDrag(&picture(), centreOf(kCodeQ), centreOf(kCodeD));
             altDrag(centreOf(kCodeW), centreOf(kCodeS) + QPointF(4, 0));
         },
         {kCodeQ, kCodeE, kCodeA, kCodeD},
         {}},
        {"letters",
         [this] { clickButton(page().userlight_btn_mark_letters); },
         codesOf(KeyGroup::letters),
         {}},
        {"digits",
         [this] { clickButton(page().userlight_btn_mark_digits); },
         codesOf(KeyGroup::digits),
         {}},
        {"F-row",
         [this] { clickButton(page().userlight_btn_mark_frow); },
         codesOf(KeyGroup::functionRow),
         {}},
        {"modifiers",
         [this] { clickButton(page().userlight_btn_mark_modifiers); },
         codesOf(KeyGroup::modifiers),
         {}},
        {"navigation",
         [this] { clickButton(page().userlight_btn_mark_navigation); },
         codesOf(KeyGroup::navigation),
         {}},
        {"not coloured",
         [this] {
             clickKey(kCodeA);
             clickPreset(kPresetRed);
             clickButton(page().userlight_btn_mark_uncoloured);
         },
         uncoloured,
         {{kCodeA, kRed}}},
        {"all then none then a group",
         [this] {
             clickButton(page().userlight_btn_mark_all);
             clickButton(page().userlight_btn_mark_none);
             EXPECT_TRUE(checkedCodes().empty());
             clickButton(page().userlight_btn_mark_digits);
         },
         codesOf(KeyGroup::digits),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page().userlight_btn_resetcolor->click();  // every key black and unmarked
        ASSERT_TRUE(checkedCodes().empty());
        c.mark();
        EXPECT_EQ(checkedCodes(), c.marked);
        EXPECT_EQ(page().userlight_mark_count->text().toStdString(),
                  QString::fromStdString(languageText(960)).arg(c.marked.size()).toStdString());
        clickPreset(kPresetBlue);
        page().userlight_btn_apply->click();
        std::map<int, std::uint32_t> expected = c.painted;
        for (int code : c.marked) {
            expected[code] = kBlue;
        }
        std::map<int, std::int64_t> expectedStored(expected.begin(), expected.end());
        EXPECT_EQ(storedColours(1), expectedStored);
        EXPECT_EQ(keyboardLitKeys(), expected);
    }
}

// The brush paints the keys it is pressed and dragged over at once, with the current colour,
// and leaves the marks alone; the page says the painting is not applied until Apply.
TEST_F(UserLightPage, TheBrushPaintsTheKeysItIsDraggedOver) {
    storeSchemes({{{kCodeF, kGreen}}});
    start();
    clickKey(kCodeF);
    clickPreset(kPresetGreen);  // F marked and green as stored: nothing to apply
    EXPECT_TRUE(page().userlight_paint_state->text().isEmpty());
    clickButton(page().userlight_btn_tool_brush);
    EXPECT_TRUE(page().userlight_btn_tool_brush->isChecked());
    EXPECT_FALSE(page().userlight_btn_tool_mark->isChecked());
    clickPreset(kPresetBlue);  // paints the marked F as well
    mousePress(&picture(), centreOf(kCodeQ));
    EXPECT_EQ(shownColour(kCodeQ), kBlue) << "painted at once";
    EXPECT_EQ(page().userlight_paint_state->text().toStdString(), languageText(965));
    mouseDragTo(&picture(), centreOf(kCodeW));
    mouseDragTo(&picture(), centreOf(kCodeE));
    mouseRelease(&picture(), centreOf(kCodeE));
    EXPECT_EQ(shownColour(kCodeW), kBlue);
    EXPECT_EQ(shownColour(kCodeE), kBlue);
    EXPECT_EQ(shownColour(kCodeR), 0u);
    EXPECT_EQ(checkedCodes(), std::set<int>{kCodeF}) << "the brush leaves the marks";
    EXPECT_TRUE(settled()->received().empty()) << "painting sends nothing";

    page().userlight_btn_apply->click();
    EXPECT_TRUE(page().userlight_paint_state->text().isEmpty());
    const std::map<int, std::uint32_t> expected = {
        {kCodeQ, kBlue}, {kCodeW, kBlue}, {kCodeE, kBlue}, {kCodeF, kBlue}};
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>(expected.begin(), expected.end())));
    EXPECT_EQ(keyboardLitKeys(), expected);

    // Back to marking: a click marks again.
    clickButton(page().userlight_btn_tool_mark);
    clickKey(kCodeR);
    EXPECT_EQ(checkedCodes(), std::set<int>{kCodeR});
    EXPECT_EQ(shownColour(kCodeR), 0u);
}

// Fill paints every key that is not marked with the current colour; the marked keys keep
// theirs.
TEST_F(UserLightPage, FillPaintsEveryKeyThatIsNotMarked) {
    storeSchemes({{{kCodeA, kGreen}}});
    start();
    clickKey(kCodeD);
    clickPreset(kPresetRed);  // D red, the current colour red
    clickKey(kCodeS);         // only S marked, still black
    clickButton(page().userlight_btn_tool_fill);
    EXPECT_EQ(shownColour(kCodeS), 0u) << "the marked key keeps its colour";
    EXPECT_EQ(shownColour(kCodeA), kRed);
    EXPECT_EQ(shownColour(kCodeD), kRed);
    EXPECT_EQ(checkedCodes(), std::set<int>{kCodeS});
    EXPECT_EQ(page().userlight_paint_state->text().toStdString(), languageText(965));
    EXPECT_TRUE(settled()->received().empty());
    page().userlight_btn_apply->click();
    std::map<int, std::uint32_t> expected;
    for (int code : allCodes()) {
        if (code != kCodeS) {
            expected[code] = kRed;
        }
    }
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>(expected.begin(), expected.end())));
    EXPECT_EQ(keyboardLitKeys(), expected);
}

// The eyedropper takes a key's colour into the swatch and the fields, then hands back to the
// tool used before; the brush then paints with it.
TEST_F(UserLightPage, TheEyedropperTakesAKeysColour) {
    storeSchemes({{{kCodeA, 0x123456}}});
    start();
    clickButton(page().userlight_btn_tool_brush);
    clickButton(page().userlight_btn_tool_eyedropper);
    EXPECT_TRUE(page().userlight_btn_tool_eyedropper->isChecked());
    clickKey(kCodeA);
    EXPECT_EQ(page().userlight_colors->swatch()->btn_color(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(page().userlight_edit_color->color(), (lightcolor::RgbColor{0x12, 0x34, 0x56}));
    EXPECT_EQ(page().userlight_edit_hex->text(), "#123456");
    EXPECT_TRUE(page().userlight_btn_tool_brush->isChecked()) << "back to the brush";
    EXPECT_TRUE(page().userlight_paint_state->text().isEmpty()) << "picking paints nothing";
    clickKey(kCodeS);  // the brush
    page().userlight_btn_apply->click();
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>{{kCodeA, 0x123456}, {kCodeS, 0x123456}}));
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeA, 0x123456}, {kCodeS, 0x123456}}));
}

// The hex field shows the current colour and takes "#RRGGBB" (or "RRGGBB"), painting the
// marked keys; any other text gives way to the current colour when editing ends.
TEST_F(UserLightPage, TheHexFieldTakesAColour) {
    storeSchemes({{}});
    start();
    clickPreset(kPresetRed);
    EXPECT_EQ(page().userlight_edit_hex->text(), "#FF0000");
    clickKey(kCodeA);
    QLineEdit* hex = page().userlight_edit_hex;
    const auto type = [hex](const QString& text) {
        hex->setFocus();
        hex->selectAll();
        QTest::keyClicks(hex, text);
        QTest::keyClick(hex, Qt::Key_Return);
    };
    type(QStringLiteral("#80ff00"));
    EXPECT_EQ(shownColour(kCodeA), 0x80FF00u);
    EXPECT_EQ(page().userlight_edit_color->color(), (lightcolor::RgbColor{128, 255, 0}));
    EXPECT_EQ(page().userlight_colors->swatch()->btn_color(), QColor(128, 255, 0));
    EXPECT_EQ(hex->text(), "#80FF00");
    for (const char* bad : {"#12", "#GG0000", "blue"}) {
        type(QString::fromLatin1(bad));
        EXPECT_EQ(hex->text(), "#80FF00") << bad;
        EXPECT_EQ(shownColour(kCodeA), 0x80FF00u) << bad;
    }
    type(QStringLiteral("0000c8"));
    EXPECT_EQ(shownColour(kCodeA), 0x0000C8u);
    // The R/G/B fields and the hex field agree both ways.
    typeIntoField(0, QStringLiteral("16"));
    EXPECT_EQ(hex->text(), "#1000C8");
    EXPECT_TRUE(settled()->received().empty());
    page().userlight_btn_apply->click();
    EXPECT_EQ(storedColours(1), (std::map<int, std::int64_t>{{kCodeA, 0x1000C8}}));
    EXPECT_EQ(keyboardLitKeys(), (std::map<int, std::uint32_t>{{kCodeA, 0x1000C8}}));
}

// Leaving the page with painting that is not applied asks first: NO discards it (the page
// shows what the scheme stores), YES applies it; without painting nothing is asked.
TEST_F(UserLightPage, LeavingThePageWithUnappliedPaintingAsks) {
    storeSchemes({{{kCodeA, kRed}}});
    start();
    struct Case {
        const char* name;
        bool apply;
        std::map<int, std::uint32_t> lit;
    };
    const Case cases[] = {
        {"NO", false, {{kCodeA, kRed}}},
        {"YES", true, {{kCodeA, kRed}, {kCodeW, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller_->userlight_btn->click();
        ASSERT_EQ(controller_->viewType, KeyboardViewController::kViewTypeUserLight);
        clickKey(kCodeW);
        clickPreset(kPresetBlue);
        EXPECT_EQ(page().userlight_paint_state->text().toStdString(), languageText(965));
        controller_->light_btn->click();
        expectUnappliedPaintQuestion();
        EXPECT_EQ(controller_->viewType, KeyboardViewController::kViewTypeUserLight)
            << "the page stays until the answer";
        if (c.apply) {
            answerAlert();
        } else {
            answerNo();
        }
        EXPECT_EQ(controller_->viewType, KeyboardViewController::kViewTypeLight);
        EXPECT_EQ(shownColour(kCodeW), c.apply ? kBlue : 0u);
        EXPECT_TRUE(page().userlight_paint_state->text().isEmpty());
        std::map<int, std::int64_t> stored(c.lit.begin(), c.lit.end());
        EXPECT_EQ(storedColours(1), stored);
        // Back on the page, the keyboard shows the scheme as stored.
        controller_->userlight_btn->click();
        EXPECT_EQ(keyboardLitKeys(), c.lit);
    }
    // Nothing painted: no question.
    controller_->customkey_btn->click();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(controller_->viewType, KeyboardViewController::kViewTypeCustomKey);
}
