#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "DesktopLocale.h"
#include "DownloadNames.h"
#include "Helper/DeviceComm.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/Keylogger.h"
#include "Helper/NotificationCenter.h"
#include "Language/LanguageText.h"
#include "Protocol/ReportFormat.h"
#include "Protocol/SlotTables.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "View/KeyboardVIew/CustomKeyViewController.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/CustomMenu/MenuItem.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardAccessPanel.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/MainView/CustomKeyWindowController.h"
#include "View/MainView/HandedCommands.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"
#include "ctl/CtlHandover.h"

namespace {

constexpr int kWaitMs = 20000;
// The window's lines for a change that waits for the keyboard and one it did not take.
constexpr int kTextSentOnReturn = 820;
constexpr int kTextNotTaken = 821;
// Key code of the A key, and its slot in the key table.
constexpr std::int64_t kKeyCodeA = 4;
constexpr std::size_t kKeyIndexA = 56;

using testsupport::downloadsOf;

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataHome_.isValid());
        setenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit().constData(), 1);
        setCurLanguage(kLanguageSimplifiedChinese);
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
    }

    void TearDown() override {
        controller_.reset();
        unsetenv("XDG_DATA_HOME");
    }

    // Starts the application's window content; the keyboard is plugged in or not.
    void start(bool plugged) {
        if (!plugged) {
            settled()->unplug();
        }
        auto source = std::make_unique<vkb::VirtualKeyboardSource>(keyboard_);
        source_ = source.get();
        controller_ = std::make_unique<KeyboardViewController>(std::move(source), &center_);
        controller_->show();
    }

    void connectAndWait() {
        if (!settled()->plugged()) {
            source_->replug();
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
    }

    // Unplugs once what was queued so far has been sent.
    void unplugAndWait() {
        settled();
        source_->unplug();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return !controller_->kbHIDdevice &&
                       controller_->keyboardConnectImage == "singledevice_keyboard_none";
            },
            kWaitMs));
    }

    // Lets queued hand-overs run.
    static void settle() { QTest::qWait(50); }

    // Runs the event loop one pass at a time until `done` holds, so that a state between two
    // passes of the first connection's loading can be reached (QTest::qWaitFor runs passes
    // until none is left).
    static bool passUntil(const std::function<bool()>& done) {
        const QDeadlineTimer deadline(kWaitMs);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents();
        }
        return true;
    }
    // Starts the window with the keyboard plugged in and stops in the first connection's
    // loading once `reached` holds.
    void startAndStopLoading(const std::function<bool()>& reached) {
        start(true);
        ASSERT_TRUE(passUntil([&] { return controller_->connecting() && reached(); }));
    }
    bool storeOpened() const { return controller_->core().storeOpen(); }

    // The mouse moves onto `at` and clicks there.
    static void click(QWidget* widget, QPointF at) {
        for (const QEvent::Type type :
             {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons();
            QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }
    // Clicks key `keyCode` in the key page's keyboard picture.
    static void clickKey(KeyboardViewController& c, std::int64_t keyCode) {
        KeyboardView& picture = *c.keyPage().customkey_keyboardctrl;
        const std::vector<KeyData>& keys = picture.kbKeyArraySelect();
        const auto key = std::find_if(keys.begin(), keys.end(),
                                      [keyCode](const KeyData& k) { return k.keycode == keyCode; });
        ASSERT_NE(key, keys.end()) << "no key " << keyCode;
        click(&picture, picture.keyRectInView(key->index).center());
    }
    // Creates a macro and starts recording into it, as with the macro page's buttons.
    void startRecording() {
        KeyboardViewMacro& page = controller_->macroPage();
        page.macro_btn_newmacro->click();
        ASSERT_GE(page.macroSelectIndex, 0);
        page.record_button->click();
        ASSERT_EQ(page.macroRecordType, MacroRecordState::recording);
        ASSERT_TRUE(page.eventHandler);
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
    vkb::VirtualKeyboardSource* source_ = nullptr;
    std::unique_ptr<KeyboardViewController> controller_;
};

using testsupport::DesktopLocale;

TEST_F(ConnectionTest, TheHomeViewSaysWhatIsConnectedAndWhatToDo) {
    setCurLanguage(kLanguageEnglish);
    start(false);
    settle();
    const auto message = [this] {
        return controller_->home_label_title->text().toStdString() + " / " +
               controller_->home_label_hint->text().toStdString();
    };
    const int language = curLanguage();
    const std::string none = languageText(774, language) + " / " + languageText(775, language);
    const std::string connected = languageText(776, language) + " / " + languageText(777, language);
    EXPECT_EQ(message(), none);
    EXPECT_TRUE(controller_->home_label_title->isVisible());
    EXPECT_TRUE(controller_->home_label_hint->isVisible());
    EXPECT_TRUE(controller_->keyboard_connect->toolTip().isEmpty());

    connectAndWait();
    EXPECT_TRUE(controller_->nodevice_view->isVisible());
    EXPECT_EQ(message(), connected);
    EXPECT_EQ(controller_->keyboard_connect->toolTip().toStdString(), languageText(777, language));
    // The message is under the picture, inside the view.
    EXPECT_GE(controller_->home_label_title->y(), controller_->keyboard_connect->geometry().bottom());
    EXPECT_LE(controller_->home_label_hint->geometry().bottom(), controller_->nodevice_view->height());

    controller_->keyboard_connect->click();
    EXPECT_FALSE(controller_->nodevice_view->isVisible());
    unplugAndWait();
    EXPECT_TRUE(controller_->nodevice_view->isVisible());
    EXPECT_EQ(message(), none);
}

TEST_F(ConnectionTest, BeforeTheFirstConnectionTheWindowSpeaksTheStoredOrTheDesktopsLanguage) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;  // nullopt: no store file
        const char* desktop;
        int language;
    };
    const Case cases[] = {
        {"no store, Traditional desktop", std::nullopt, "zh_TW.UTF-8", kLanguageTraditionalChinese},
        {"no store, Simplified desktop", std::nullopt, "zh_CN.UTF-8", kLanguageSimplifiedChinese},
        {"no store, English desktop", std::nullopt, "en_US.UTF-8", kLanguageEnglish},
        {"stored English, Chinese desktop", "1033", "zh_CN.UTF-8", kLanguageEnglish},
        {"stored Traditional, English desktop", "1028", "C", kLanguageTraditionalChinese},
        {"stored empty", "", "zh_CN.UTF-8", kLanguageEnglish},
        {"stored unknown code", "1041", "zh_TW", kLanguageTraditionalChinese},
    };
    const std::string storeFile = KeyboardViewController::kDeviceDBFileName;
    const std::filesystem::path appFolder = std::filesystem::path(dataHome_.path().toStdString()) /
                                            "com.tessaro.korvelin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller_.reset();
        std::filesystem::remove_all(appFolder);
        if (c.stored) {
            testing::internal::CaptureStdout();
            ASSERT_TRUE(DeviceSQLite(storeFile).updateConfigData(1, "language", *c.stored));
            testing::internal::GetCapturedStdout();
        }
        const DesktopLocale desktop(c.desktop);
        setCurLanguage(kLanguageSimplifiedChinese == c.language ? kLanguageEnglish
                                                                : kLanguageSimplifiedChinese);
        start(false);
        settle();
        EXPECT_EQ(curLanguage(), c.language);
        EXPECT_EQ(controller_->windowTitle().toStdString(), "Korvelin");
        EXPECT_EQ(controller_->home_label_title->text().toStdString(), languageText(774, c.language));
        // The message for a keyboard this user may not open, and the home message it replaces.
        KeyboardAccessSetup denied;
        denied.probe = [] {
            KeyboardAccessReport report;
            report.state = KeyboardAccessState::needsRule;
            return report;
        };
        controller_->setKeyboardAccessSetup(std::move(denied));
        EXPECT_EQ(controller_->access_panel->messageLabel()->text().toStdString(),
                  languageText(650, c.language));
        EXPECT_FALSE(controller_->home_label_title->isVisible());
        controller_->setKeyboardAccessSetup(KeyboardAccessSetup{});
        EXPECT_TRUE(controller_->home_label_title->isVisible());
        // Looking at the store before the connection never creates it.
        EXPECT_EQ(std::filesystem::exists(appFolder / "db" / storeFile), c.stored.has_value());
    }
}

TEST_F(ConnectionTest, ANewStoreStartsInTheDesktopsLanguage) {
    const DesktopLocale desktop("zh_HK.UTF-8");
    start(true);
    connectAndWait();
    EXPECT_EQ(controller_->core().store()->getConfigData(1, "language"), "1028");
    EXPECT_EQ(curLanguage(), kLanguageTraditionalChinese);
    EXPECT_EQ(controller_->home_label_title->text().toStdString(), "鍵盤已連接");
}

TEST_F(ConnectionTest, StartsOnTheHomeViewAndTheDevicePictureDoesNothingWithoutAKeyboard) {
    start(false);
    settle();
    EXPECT_TRUE(controller_->nodevice_view->isVisible());
    EXPECT_EQ(controller_->keyboardConnectImage, "singledevice_keyboard_none");
    EXPECT_EQ(controller_->viewType, KeyboardViewController::kViewTypeCustomKey);
    EXPECT_EQ(controller_->windowTitle().toStdString(), languageText(30));

    controller_->keyboard_connect->click();
    EXPECT_TRUE(controller_->nodevice_view->isVisible());
    EXPECT_TRUE(g_show_homepage);
    EXPECT_EQ(controller_->core().store(), nullptr);
    EXPECT_FALSE(controller_->core().hasTransport());
    EXPECT_TRUE(settled()->received().empty());
}

// The window comes up with the home view alone; the pages follow once it has been painted, and
// widgets added to the already shown key page view are shown with it.
TEST_F(ConnectionTest, PagesAreBuiltAfterTheFirstPaintAndShowTheirWidgets) {
    start(false);
    EXPECT_FALSE(controller_->pagesBuilt());
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->pagesBuilt(); }, kWaitMs));
    EXPECT_TRUE(controller_->customkey_view->isVisible());
    EXPECT_FALSE(controller_->macro_view->isVisible());
    connectAndWait();
    controller_->keyboard_connect->click();
    EXPECT_TRUE(controller_->keyPage().customkey_keyboardctrl->isVisible());
    EXPECT_TRUE(controller_->keyPage().customkey_btn_add->isVisible());
    controller_->macro_btn->click();
    EXPECT_TRUE(controller_->macroPage().macro_tableview->isVisible());
}

TEST_F(ConnectionTest, FirstConnectionOpensTheStoreAndDownloadsInOrder) {
    struct Case {
        const char* name;
        bool userLightScheme;
        std::vector<std::string> downloads;
    };
    const std::vector<Case> cases = {
        // The top layer, queued twice before it went out, is sent once, in the newer's place.
        {"no user lighting scheme", false, {"lighting", "system", "keys top"}},
        // The user never chose the scheme: the keyboard ends on the effect.
        {"one user lighting scheme",
         true,
         {"colours", "user lighting", "system", "keys top", "lighting"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        if (c.userLightScheme) {
            DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
            ASSERT_GT(store.addUserLight(1, "Scheme"), 0);
        }
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        start(true);
        connectAndWait();

        EXPECT_EQ(downloadsOf(*settled()), c.downloads);
        ASSERT_NE(controller_->core().store(), nullptr);
        EXPECT_TRUE(controller_->core().store()->isOpen());
        EXPECT_EQ(controller_->core().storeFile(), KeyboardViewController::kDeviceDBFileName);
        EXPECT_EQ(controller_->core().currentProfile(), 1);
        EXPECT_EQ(controller_->keyPage().customkey_keyprofile->selectedRow(), 0);
        EXPECT_EQ(curLanguage(), kLanguageEnglish);  // the factory language
        EXPECT_FALSE(G_KB_NormalKeys.empty());
        EXPECT_FALSE(G_KB_FlagKeys.empty());
        EXPECT_TRUE(settled()->memory().keyTable[0].has_value());
        EXPECT_TRUE(settled()->problems().empty());
        // Connected, still on the home view until the picture is clicked.
        EXPECT_EQ(controller_->keyboardConnectImage, "singledevice_keyboard");
        EXPECT_TRUE(controller_->nodevice_view->isVisible());
        controller_->keyboard_connect->click();
        EXPECT_FALSE(controller_->nodevice_view->isVisible());
        EXPECT_FALSE(g_show_homepage);
        controller_.reset();
    }
}

// The first connection loads the pages over several passes of the event loop; the keyboard
// gets nothing until all is loaded, then the connection's downloads as one batch.
TEST_F(ConnectionTest, TheFirstConnectionLoadsInPassesAndSendsItsDownloadsOnceLoaded) {
    startAndStopLoading([this] { return storeOpened(); });
    EXPECT_FALSE(controller_->initFinish);
    bool sentWhileLoading = false;
    ASSERT_TRUE(passUntil([&] {
        sentWhileLoading = sentWhileLoading ||
                           (controller_->connecting() && !downloadsOf(*keyboard_).empty());
        return !controller_->connecting();
    }));
    EXPECT_FALSE(sentWhileLoading);
    EXPECT_TRUE(controller_->initFinish);
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"lighting", "system", "keys top"}));
    EXPECT_TRUE(settled()->memory().keyTable[0].has_value());
    EXPECT_TRUE(settled()->problems().empty());
}

// What the user does while the first connection loads waits for the loading or is refused: a
// page chosen is shown once loaded, the settings opened stay covered until then, an undo does
// nothing. The connection sends what it sends without them.
TEST_F(ConnectionTest, InputWhileTheFirstConnectionLoadsWaitsForTheLoading) {
    struct Case {
        const char* name;
        std::function<void(KeyboardViewController&)> act;
        std::function<void(KeyboardViewController&)> check;  // once loaded
    };
    const std::vector<Case> cases = {
        {"page button",
         [](KeyboardViewController& c) {
             c.macro_btn->click();
             EXPECT_EQ(c.viewType, KeyboardViewController::kViewTypeCustomKey);
         },
         [](KeyboardViewController& c) {
             EXPECT_EQ(c.viewType, KeyboardViewController::kViewTypeMacro);
             EXPECT_FALSE(c.macro_view->isHidden());
             EXPECT_TRUE(c.customkey_view->isHidden());
         }},
        {"keyboard picture",
         [](KeyboardViewController& c) {
             c.keyboard_connect->click();
             EXPECT_TRUE(c.nodevice_view->isVisible());
         },
         [](KeyboardViewController& c) {
             EXPECT_FALSE(c.nodevice_view->isVisible());
             EXPECT_FALSE(g_show_homepage);
         }},
        {"undo",
         // As the undo button and Ctrl+Z do.
         [](KeyboardViewController& c) { c.undoEdit(); },
         [](KeyboardViewController& c) {
             // An undo that ran would have left a step to redo.
             EXPECT_FALSE(c.core().history().canRedo());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        startAndStopLoading([this] { return storeOpened(); });
        c.act(*controller_);
        ASSERT_TRUE(passUntil([this] { return !controller_->connecting(); }));
        c.check(*controller_);
        EXPECT_TRUE(controller_->initFinish);
        EXPECT_EQ(controller_->core().currentProfile(), 1);
        EXPECT_EQ(controller_->keyPage().customkey_keyprofile->selectedRow(), 0);
        EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"lighting", "system", "keys top"}));
        EXPECT_TRUE(settled()->problems().empty());
        controller_.reset();
    }
}

// Unplugged while the first connection loads, before or after the store opened: the loading
// ends with the home view saying no keyboard is there, and the keyboard's return gets what it
// needs.
TEST_F(ConnectionTest, UnpluggedWhileTheFirstConnectionLoads) {
    struct Case {
        const char* name;
        bool storeOpenedFirst;
    };
    for (const Case& c :
         {Case{"before the store opened", false}, Case{"after the store opened", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        startAndStopLoading([&] { return storeOpened() == c.storeOpenedFirst; });
        source_->unplug();
        ASSERT_TRUE(
            passUntil([this] { return !controller_->connecting() && !controller_->kbHIDdevice; }));
        EXPECT_FALSE(controller_->initFinish);
        EXPECT_TRUE(controller_->nodevice_view->isVisible());
        EXPECT_EQ(controller_->keyboardConnectImage, "singledevice_keyboard_none");
        EXPECT_TRUE(downloadsOf(*keyboard_).empty());

        source_->replug();
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
        settle();
        std::vector<std::string> downloads = downloadsOf(*settled());
        std::sort(downloads.begin(), downloads.end());
        EXPECT_EQ(downloads, (std::vector<std::string>{"keys top", "lighting", "system"}));
        EXPECT_TRUE(controller_->core().storeOpen());
        EXPECT_EQ(controller_->keyPage().customkey_keyprofile->selectedRow(), 0);
        EXPECT_TRUE(settled()->memory().keyTable[0].has_value());
        EXPECT_TRUE(settled()->memory().lightMode.has_value());
        EXPECT_TRUE(settled()->problems().empty());
        controller_.reset();
    }
}

// Unplugged and back while the first connection loads: the loading ends connected, and what
// was cut while the keyboard was away goes out again once the connection's downloads are done.
TEST_F(ConnectionTest, UnpluggedAndBackWhileTheFirstConnectionLoads) {
    startAndStopLoading([this] { return storeOpened(); });
    source_->unplug();
    ASSERT_TRUE(passUntil([this] { return !controller_->kbHIDdevice; }));
    source_->replug();
    ASSERT_TRUE(passUntil([this] { return controller_->kbHIDdevice.has_value(); }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
    EXPECT_FALSE(controller_->connecting());
    // Each image the keyboard needs arrives, the cut ones after the connection's.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return controller_->core().store()->queryUnfinishedDownloads().empty() &&
                   keyboard_->memory().keyTable[0].has_value() &&
                   keyboard_->memory().lightMode.has_value() &&
                   keyboard_->memory().systemSettings.has_value();
        },
        kWaitMs));
    std::vector<std::string> downloads = downloadsOf(*settled());
    std::sort(downloads.begin(), downloads.end());
    downloads.erase(std::unique(downloads.begin(), downloads.end()), downloads.end());
    EXPECT_EQ(downloads, (std::vector<std::string>{"keys top", "lighting", "system"}));
    EXPECT_TRUE(settled()->problems().empty());
    EXPECT_EQ(controller_->keyboardConnectImage, "singledevice_keyboard");
}

// A korvelinctl command handed to the window while the first connection loads (a script may
// start the window and run korvelinctl at once) waits for the loading, before or after the store
// opened, and then runs: its change is stored and goes out after the connection's downloads.
TEST_F(ConnectionTest, ACommandHandedWhileTheFirstConnectionLoadsRunsOnceItIsLoaded) {
    for (const bool storeOpenedFirst : {false, true}) {
        SCOPED_TRACE(storeOpenedFirst ? "after the store opened" : "before the store opened");
        QTemporaryDir home;
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        startAndStopLoading([&] { return storeOpened() == storeOpenedFirst; });
        HandedCommands commands(*controller_);
        std::optional<ctl::Answer> answer;
        commands.take(
            QByteArray::fromStdString(ctl::encodeRequest({"gamemode", "on"})),
            [&](const QByteArray& encoded) { answer = ctl::decodeAnswer(encoded.toStdString()); });
        EXPECT_FALSE(answer) << "answered while loading";
        EXPECT_FALSE(controller_->core().system().gameMode().gameMode);

        ASSERT_TRUE(passUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->status, ctl::kExitDone) << answer->err;
        EXPECT_TRUE(answer->err.empty()) << answer->err;
        EXPECT_FALSE(controller_->connecting());
        EXPECT_TRUE(controller_->core().system().gameMode().gameMode);
        // The command's system settings replace the connection's, which had not started yet.
        EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"lighting", "keys top", "system"}));
        ASSERT_TRUE(settled()->memory().systemSettings.has_value());
        EXPECT_TRUE(settled()->memory().systemSettings->gameMode);
        controller_.reset();
    }
}

// The window closed while the first connection loads: what was queued reaches the keyboard
// whole, the store stays usable, and the next start connects as ever.
TEST_F(ConnectionTest, ClosedWhileTheFirstConnectionLoads) {
    startAndStopLoading([this] {
        return storeOpened() && controller_->keyPage().customkey_keyprofile->selectedRow() == 0;
    });
    controller_.reset();
    EXPECT_TRUE(keyboard_->problems().empty());
    {
        DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
        ASSERT_TRUE(store.isOpen());
    }

    keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
    start(true);
    connectAndWait();
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"lighting", "system", "keys top"}));
    EXPECT_TRUE(settled()->memory().keyTable[0].has_value());
    EXPECT_TRUE(settled()->problems().empty());
}

// The first connection selects the profile the user selected last and ends on the lighting the
// user chose last with it; the downloads keep their order and the chosen lighting is sent once
// more at the end when the last lighting sent was another.
TEST_F(ConnectionTest, FirstConnectionSelectsTheStoredProfileAndEndsOnTheLastChosenLighting) {
    constexpr int kUserLighting = protocol::kUserLightMode;
    constexpr std::uint32_t kSchemeTwoColourA = 0x00FF00;
    // A download the connection queues again before it went out is sent once, in the newer's
    // place.
    const std::vector<std::string> plain = {"lighting", "system", "keys top"};
    const std::vector<std::string> oneSchemeLoaded = {"lighting", "colours", "user lighting", "system",
                                                      "keys top"};
    const std::vector<std::string> oneSchemeThenEffect = {"colours", "user lighting", "system",
                                                          "keys top", "lighting"};
    // Profile 2 with key A disabled and the effect "Falling" (mode 5).
    const auto secondProfile = [](DeviceSQLite& store) {
        ASSERT_EQ(store.addProfile("Second"), 2);
        ASSERT_TRUE(store.writeLightProfile(2));
        ASSERT_TRUE(store.selectLightMode(2, 5));
        ASSERT_NE(store.addKeyProfile(ProfileKey{.fnlayerId = 0,
                                                 .profId = 2,
                                                 .keyValue = kKeyCodeA,
                                                 .macroType = 2,
                                                 .macroValue = 1,
                                                 .macroDesc = "x"}),
                  0);
    };
    // Schemes 1 and 2; scheme 2 lights key A.
    const auto twoSchemes = [](DeviceSQLite& store) {
        ASSERT_EQ(store.addUserLight(1, "One"), 1);
        ASSERT_EQ(store.addUserLight(1, "Two"), 2);
        ASSERT_GT(store.addUserLightLEDData(UserLightLEDData{0, 2, kKeyCodeA, kSchemeTwoColourA}), 0);
    };
    struct Case {
        const char* name;
        std::function<void(DeviceSQLite&)> seed;
        std::vector<std::string> downloads;
        std::int64_t profile;
        int appliedMode;   // the lighting the keyboard runs at the end
        int userLightRow;  // the scheme shown on the user lighting page (-1: none)
    };
    const std::vector<Case> cases = {
        {"profile 2 selected",
         [&](DeviceSQLite& store) {
             secondProfile(store);
             ASSERT_TRUE(store.setConfigData(1, "currentprofile", "2"));
         },
         plain, 2, 5, -1},
        {"the selected profile is gone",
         [&](DeviceSQLite& store) {
             secondProfile(store);
             ASSERT_TRUE(store.setConfigData(1, "currentprofile", "7"));
         },
         plain, 1, 11, -1},
        {"the selected profile is not a number",
         [&](DeviceSQLite& store) {
             secondProfile(store);
             ASSERT_TRUE(store.setConfigData(1, "currentprofile", "2x"));
         },
         plain, 1, 11, -1},
        {"scheme 2 chosen last",
         [&](DeviceSQLite& store) {
             twoSchemes(store);
             ASSERT_TRUE(store.setConfigData(1, "activelight", "2"));
         },
         oneSchemeLoaded, 1, kUserLighting, 1},
        {"the effect chosen last, a scheme stored",
         [&](DeviceSQLite& store) {
             twoSchemes(store);
             ASSERT_TRUE(store.setConfigData(1, "activelight", "0"));
         },
         oneSchemeThenEffect, 1, 11, 0},
        {"the scheme chosen last is gone",
         [&](DeviceSQLite& store) {
             twoSchemes(store);
             ASSERT_TRUE(store.setConfigData(1, "activelight", "9"));
         },
         oneSchemeThenEffect, 1, 11, 0},
        // Each profile keeps its own choice: the selected profile's counts.
        {"profile 2 selected, its scheme chosen last",
         [&](DeviceSQLite& store) {
             secondProfile(store);
             twoSchemes(store);
             ASSERT_TRUE(store.setConfigData(1, "currentprofile", "2"));
             ASSERT_TRUE(store.setConfigData(1, "activelight", "0"));
             ASSERT_TRUE(store.setConfigData(2, "activelight", "2"));
         },
         oneSchemeLoaded, 2, kUserLighting, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        std::string chosenBefore[2];
        {
            DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
            ASSERT_TRUE(store.writeLightProfile(1));
            c.seed(store);
            for (std::int64_t profile : {1, 2}) {
                chosenBefore[profile - 1] = store.getConfigData(profile, "activelight");
            }
        }
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        start(true);
        connectAndWait();

        EXPECT_EQ(downloadsOf(*settled()), c.downloads);
        EXPECT_TRUE(settled()->problems().empty());
        EXPECT_EQ(controller_->core().currentProfile(), c.profile);
        EXPECT_EQ(controller_->keyPage().customkey_keyprofile->selectedRow(), c.profile - 1);
        EXPECT_EQ(controller_->core().store()->getConfigData(1, "currentprofile"),
                  std::to_string(c.profile));
        // The keyboard holds the selected profile's key table and runs the chosen lighting.
        const vkb::KeyboardMemory memory = settled()->memory();
        ASSERT_TRUE(memory.keyTable[0].has_value());
        EXPECT_EQ((*memory.keyTable[0])[kKeyIndexA].kind,
                  c.profile == 2 ? protocol::kSlotDisabled : protocol::kSlotEmpty);
        ASSERT_TRUE(memory.appliedLightMode.has_value());
        EXPECT_EQ(memory.appliedLightMode->mode, c.appliedMode);
        if (c.appliedMode == kUserLighting) {
            ASSERT_TRUE(memory.keyColours.has_value());
            EXPECT_EQ((*memory.keyColours)[static_cast<std::size_t>(
                          currentKeyCode(static_cast<int>(kKeyCodeA))->light_index)],
                      kSchemeTwoColourA);
        }
        // The pages show what the keyboard does.
        EXPECT_EQ(controller_->lightPage().currentLightMode, c.profile == 2 ? 5 : 11);
        EXPECT_EQ(controller_->userLightPage().userlight_table->selectedRow(), c.userLightRow);
        // Nothing the program sent by itself changed the stored choices.
        for (std::int64_t profile : {1, 2}) {
            EXPECT_EQ(controller_->core().store()->getConfigData(profile, "activelight"),
                      chosenBefore[profile - 1])
                << profile;
        }
        controller_.reset();
    }
}

// What the user chose is what the next start brings back: the profile, and with it an effect
// or a user lighting scheme.
TEST_F(ConnectionTest, ARestartBringsBackTheUsersProfileAndLighting) {
    const auto restart = [this] {
        controller_.reset();
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        start(true);
        connectAndWait();
        controller_->keyboard_connect->click();
    };
    // The last lighting download of the connection.
    const auto lastLighting = [this] {
        const auto downloads = downloadsOf(*settled());
        const auto last = std::find_if(downloads.rbegin(), downloads.rend(), [](const std::string& d) {
            return d == "lighting" || d == "user lighting";
        });
        return last == downloads.rend() ? std::string() : *last;
    };
    start(true);
    connectAndWait();
    controller_->keyboard_connect->click();
    controller_->keyPage().customkey_btn_add->click();
    ASSERT_EQ(controller_->core().currentProfile(), 2);
    controller_->userlight_btn->click();
    controller_->userLightPage().userlight_btn_add->click();
    ASSERT_EQ(controller_->userLightPage().userlight_id, 1);

    restart();
    EXPECT_EQ(controller_->core().currentProfile(), 2);
    EXPECT_EQ(controller_->keyPage().customkey_keyprofile->selectedRow(), 1);
    EXPECT_EQ(lastLighting(), "user lighting");
    EXPECT_TRUE(settled()->memory().appliedLightMode->userLighting());

    // Opening the lighting page puts the effect on the keyboard: the next start ends on it.
    controller_->light_btn->click();
    restart();
    EXPECT_EQ(controller_->core().currentProfile(), 2);
    EXPECT_EQ(downloadsOf(*settled()).back(), "lighting");  // sent once more after the scheme
    EXPECT_EQ(settled()->memory().appliedLightMode->mode, 11);

    // Profile 1 kept its own choice: the scheme it never had is not its lighting.
    controller_->keyPage().customkey_keyprofile->selectRowIndex(0);
    restart();
    EXPECT_EQ(controller_->core().currentProfile(), 1);
    EXPECT_EQ(settled()->memory().appliedLightMode->mode, 11);
}

TEST_F(ConnectionTest, ASecondArrivalOfTheSameDeviceChangesNothing) {
    start(true);
    connectAndWait();
    DeviceSQLite* store = controller_->core().store();
    settled()->clearObservations();

    center_.post(HIDDeviceConnected,
                 hidDeviceNotificationObject(HIDDevice(settled()->configInterface())));
    settle();
    EXPECT_EQ(controller_->core().store(), store);
    EXPECT_EQ(settled()->setCount(), 0u);
    EXPECT_TRUE(controller_->initFinish);
}

// The removal stores the events recorded so far; their macro table, due while the keyboard is
// away, is sent when it returns, and that is all the return sends.
TEST_F(ConnectionTest, UnpluggingOnAPageShowsTheHomeViewAndReplugSendsOnlyTheRecording) {
    start(true);
    connectAndWait();
    DeviceSQLite* store = controller_->core().store();
    DeviceComm* comm = controller_->core().transport();
    controller_->keyboard_connect->click();
    controller_->macro_btn->click();
    ASSERT_FALSE(controller_->nodevice_view->isVisible());
    // A recording is running: the removal ends the capture but leaves the record state.
    startRecording();

    unplugAndWait();
    EXPECT_TRUE(controller_->nodevice_view->isVisible());
    EXPECT_FALSE(controller_->initFinish);
    EXPECT_EQ(controller_->core().transport()->deviceStatus(), 0);
    EXPECT_FALSE(controller_->macroPage().eventHandler);
    EXPECT_EQ(controller_->macroPage().macroRecordType, MacroRecordState::recording);

    settled()->clearObservations();
    source_->replug();
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
    settle();
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"macros"}));
    EXPECT_EQ(controller_->core().store(), store);
    EXPECT_EQ(controller_->core().transport(), comm);
    EXPECT_EQ(controller_->core().transport()->deviceStatus(), 1);
    EXPECT_EQ(controller_->core().transport()->device(), settled()->configInterface());
    EXPECT_EQ(controller_->keyboardConnectImage, "singledevice_keyboard");

    // The next action downloads to the new connection: leaving the macro page stops the
    // recording still marked as running (macro table), then the lighting page sends its mode.
    settled()->clearObservations();
    controller_->light_btn->click();
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"macros", "lighting"}));
}

// A download the keyboard loses part-way because it is unplugged is sent again, whole, when
// it comes back; downloads that went through are not. The window is back on the home view
// meanwhile.
TEST_F(ConnectionTest, ADownloadCutByAnUnplugIsSentAgainAtTheNextConnection) {
    using Controller = KeyboardViewController;
    struct Case {
        const char* name;
        std::function<void(Controller&)> downloads;
        std::vector<std::string> sentAgain;
    };
    const std::vector<Case> cases = {
        {"key table, top layer", [](Controller& c) { c.core().downloadKeyTable(1, 0); }, {"keys top"}},
        {"key table, Fn layer", [](Controller& c) { c.core().downloadKeyTable(1, 1); }, {"keys fn"}},
        {"macro table", [](Controller& c) { c.core().downloadMacroTable(); }, {"macros"}},
        {"lighting mode", [](Controller& c) { c.core().downloadLightMode(); }, {"lighting"}},
        {"user lighting mode",
         [](Controller& c) { c.core().downloadUserLightMode(); },
         {"user lighting"}},
        {"key colours",
         [](Controller& c) { c.core().downloadUserLightColors(1); },
         {"colours", "user lighting"}},
        {"system settings", [](Controller& c) { c.core().downloadSystemSettings(); }, {"system"}},
        // The custom-function window downloads through the controller too.
        {"custom-function window",
         [this](Controller& c) {
             // The Fn layer's button, key A, then its menu's custom-function row.
             center_.post(notify::kSelectButtonAction, KeyboardViewKeyFunc::kLayerFn);
             ASSERT_EQ(c.keyPage().currentFnLayer, KeyboardViewKeyFunc::kLayerFn);
             clickKey(c, kKeyCodeA);
             ASSERT_NE(c.keyPage().keyboardKeyMenu, nullptr);
             MenuItem* customKey = c.keyPage().keyboardKeyMenu->menuitem_customkey();
             click(customKey, QPointF(5, 5));
             ASSERT_NE(c.keyPage().customKeyWindow, nullptr);
             CustomKeyViewController* window = c.keyPage().customKeyWindow->contentViewController();
             window->ResetFunctionType(2);  // Mouse
             window->keyAssignment();
         },
         {"keys fn"}},
        // Everything after the cut is lost too; each image is sent again once, the newest of
        // each in the order of the latest attempts.
        {"several",
         [](Controller& c) {
             c.core().downloadSystemSettings();
             c.core().downloadKeyTable(1, 0);
             c.core().downloadSystemSettings();
             c.core().downloadKeyTable(1, 1);
         },
         {"keys top", "system", "keys fn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        {
            DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
            ASSERT_GT(store.addUserLight(1, "Scheme"), 0);
        }
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        start(true);
        connectAndWait();
        controller_->keyboard_connect->click();
        ASSERT_FALSE(controller_->nodevice_view->isVisible());

        settled()->unplugAfterSets(2);  // the first command is taken, its reply is lost
        c.downloads(*controller_);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !controller_->kbHIDdevice; }, kWaitMs));
        settle();
        EXPECT_TRUE(controller_->nodevice_view->isVisible());
        // The window says the change waits for the keyboard.
        EXPECT_TRUE(controller_->waitForDownloads());
        EXPECT_TRUE(controller_->feedback_line->isVisible());
        EXPECT_EQ(controller_->feedback_line->text(), uiText(kTextSentOnReturn));
        EXPECT_FALSE(controller_->core().store()->queryUnfinishedDownloads().empty());

        settled()->clearObservations();
        connectAndWait();
        settle();
        EXPECT_EQ(downloadsOf(*settled()), c.sentAgain);
        EXPECT_TRUE(settled()->problems().empty());

        // Sent in full: a further reconnection sends nothing.
        unplugAndWait();
        settled()->clearObservations();
        connectAndWait();
        settle();
        EXPECT_EQ(settled()->setCount(), 0u);
        controller_.reset();
    }
}

// What the first connection sends on a store with one user lighting scheme that the user has
// never chosen: it ends on the effect again (the downloads queued twice go out once).
const std::vector<std::string> kFirstConnectionWithScheme = {"colours", "user lighting", "system",
                                                             "keys top", "lighting"};

// Downloads due while the keyboard is away are kept, the newest of each image, and sent when it
// comes back, in the order of the edits; meanwhile the store keeps the same list, and once they
// went through it keeps nothing.
TEST_F(ConnectionTest, DownloadsDueWhileTheKeyboardIsAwayAreSentWhenItComesBack) {
    using Controller = KeyboardViewController;
    constexpr std::int64_t kScheme = 1;  // the first scheme of a new store
    struct Case {
        const char* name;
        std::function<void(Controller&)> edits;
        std::vector<std::string> sent;
        std::vector<DownloadRecord> kept;  // in the store while the keyboard is away
        std::function<void(const vkb::KeyboardMemory&)> check;
    };
    const std::vector<Case> cases = {
        {"every kind",
         [](Controller& c) {
             c.core().downloadKeyTable(1, 0);
             c.core().downloadKeyTable(1, 1);
             c.core().downloadMacroTable();
             c.core().downloadLightMode();
             c.core().downloadUserLightMode();
             c.core().downloadUserLightColors(kScheme);
             c.core().downloadSystemSettings();
         },
         {"keys top", "keys fn", "macros", "lighting", "user lighting", "colours", "user lighting",
          "system"},
         {{DownloadKind::KeyTable, 0},
          {DownloadKind::KeyTable, 1},
          {DownloadKind::MacroTable, 0},
          {DownloadKind::LightMode, 0},
          {DownloadKind::UserLightMode, 0},
          {DownloadKind::UserLightColors, kScheme},
          {DownloadKind::SystemSettings, 0}},
         {}},
        // The keyboard ends on the lighting chosen last, not on the scheme applied before it.
        {"the newest of each, in the order of the edits",
         [](Controller& c) {
             c.core().downloadLightMode();
             c.core().downloadUserLightColors(kScheme);
             c.core().downloadSystemSettings();
             c.core().downloadLightMode();
             c.core().downloadKeyTable(1, 0);
             c.core().downloadSystemSettings();
         },
         {"colours", "user lighting", "lighting", "keys top", "system"},
         {{DownloadKind::UserLightColors, kScheme},
          {DownloadKind::LightMode, 0},
          {DownloadKind::KeyTable, 0},
          {DownloadKind::SystemSettings, 0}},
         [](const vkb::KeyboardMemory& memory) {
             ASSERT_TRUE(memory.appliedLightMode.has_value());
             EXPECT_FALSE(memory.appliedLightMode->userLighting());
         }},
        // An edit on a page while the keyboard is away: stored at once, sent on its return.
        {"game mode switched on",
         [](Controller& c) { c.configPage().config_btn_disable_gamemode->click(); },
         {"system"},
         {{DownloadKind::SystemSettings, 0}},
         [](const vkb::KeyboardMemory& memory) {
             ASSERT_TRUE(memory.systemSettings.has_value());
             EXPECT_TRUE(memory.systemSettings->gameMode);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        {
            DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
            ASSERT_EQ(store.addUserLight(1, "Scheme"), kScheme);
        }
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        start(true);
        connectAndWait();
        controller_->keyboard_connect->click();
        unplugAndWait();

        c.edits(*controller_);
        EXPECT_EQ(controller_->core().store()->queryUnfinishedDownloads(), c.kept);
        EXPECT_EQ(controller_->feedback_line->text(), uiText(kTextSentOnReturn));
        settled()->clearObservations();
        connectAndWait();
        settle();
        EXPECT_EQ(downloadsOf(*settled()), c.sent);
        EXPECT_TRUE(settled()->problems().empty());
        EXPECT_TRUE(controller_->core().store()->queryUnfinishedDownloads().empty());
        if (c.check) c.check(settled()->memory());

        // Sent in full: a further reconnection sends nothing.
        unplugAndWait();
        settled()->clearObservations();
        connectAndWait();
        settle();
        EXPECT_EQ(settled()->setCount(), 0u);
        controller_.reset();
    }
}

// Downloads a former run left unfinished (kept in the store) are sent after the first
// connection's, as the store and the current profile have them now; a scheme that is gone and
// items that cannot be read are passed over. Afterwards the store keeps nothing.
TEST_F(ConnectionTest, DownloadsAFormerRunLeftUnfinishedAreSentAfterTheFirstConnection) {
    struct Case {
        const char* stored;
        std::vector<std::string> sent;  // by the connection
    };
    // Queued with the connection's own, a resent download takes the place of the connection's
    // download of the same image.
    const Case cases[] = {
        {"2:0", {"colours", "user lighting", "system", "keys top", "lighting", "macros"}},
        {"6:0 1:1", {"colours", "user lighting", "keys top", "lighting", "system", "keys fn"}},
        {"1:0 3:0 4:0", {"colours", "user lighting", "system", "keys top", "lighting", "user lighting"}},
        {"5:1", {"system", "keys top", "lighting", "colours", "user lighting"}},
        {"5:99", kFirstConnectionWithScheme},
        {"x 7:0 1:2", kFirstConnectionWithScheme},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QTemporaryDir home;
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        {
            DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
            ASSERT_EQ(store.addUserLight(1, "Scheme"), 1);
            ASSERT_TRUE(store.writeConfigData(setting::kSettingsProfile, setting::kUnfinishedDownloads,
                                              c.stored));
        }
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        start(true);
        connectAndWait();
        settle();
        EXPECT_EQ(downloadsOf(*settled()), c.sent);
        EXPECT_TRUE(settled()->problems().empty());
        EXPECT_TRUE(controller_->core().store()->queryUnfinishedDownloads().empty());
        EXPECT_EQ(controller_->core().store()->getConfigData(setting::kSettingsProfile,
                                                             setting::kUnfinishedDownloads),
                  "");
        controller_.reset();
    }
}

// A download the keyboard does not take while it stays plugged in is shown as a failure, stays
// recorded, and goes out again whole when the keyboard next returns.
TEST_F(ConnectionTest, ADownloadTheKeyboardDoesNotTakeIsSaidAndSentOnItsReturn) {
    start(true);
    connectAndWait();
    controller_->keyboard_connect->click();
    settled()->failSetNumber(1);
    controller_->core().downloadSystemSettings();
    ASSERT_TRUE(controller_->waitForDownloads());
    EXPECT_TRUE(controller_->feedback_line->isVisible());
    EXPECT_EQ(controller_->feedback_line->text(), uiText(kTextNotTaken));
    EXPECT_EQ(controller_->core().store()->queryUnfinishedDownloads(),
              (std::vector<DownloadRecord>{{DownloadKind::SystemSettings, 0}}));

    unplugAndWait();
    settled()->clearObservations();
    connectAndWait();
    EXPECT_EQ(downloadsOf(*settled()), std::vector<std::string>{"system"});
    EXPECT_TRUE(settled()->problems().empty());
    EXPECT_TRUE(controller_->core().store()->queryUnfinishedDownloads().empty());
}

// Closing the window while downloads wait: they go out whole before it ends, and the store keeps
// nothing to send again.
TEST_F(ConnectionTest, ClosingWithDownloadsQueuedSendsThemFirst) {
    start(true);
    connectAndWait();
    controller_->keyboard_connect->click();
    settled()->clearObservations();
    controller_->core().downloadKeyTable(1, 1);
    controller_->core().downloadMacroTable();
    controller_->core().downloadSystemSettings();
    controller_.reset();
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"keys fn", "macros", "system"}));
    EXPECT_TRUE(settled()->problems().empty());
    DeviceSQLite store(KeyboardViewController::kDeviceDBFileName);
    EXPECT_TRUE(store.queryUnfinishedDownloads().empty());
}

// A question about the keyboard's data that is open when the keyboard goes away is closed as NO,
// and a message says why: nothing is reset or restored, then or when the keyboard returns.
TEST_F(ConnectionTest, AQuestionAboutTheKeyboardIsClosedAsNoWhenItGoesAway) {
    const ProfileKey disabledA{.fnlayerId = 0,
                               .profId = 1,
                               .keyValue = kKeyCodeA,
                               .macroType = 2,
                               .macroValue = 1,
                               .macroDesc = "x"};
    const auto visibleAlerts = [this] {
        std::vector<AlertSheet*> open;
        for (AlertSheet* sheet : controller_->findChildren<AlertSheet*>(AlertSheet::kObjectName)) {
            if (sheet->isVisible()) open.push_back(sheet);
        }
        return open;
    };
    struct Case {
        const char* name;
        std::function<void(KeyboardViewConfig&)> ask;
    };
    const Case cases[] = {
        {"reset keyboard", [](KeyboardViewConfig& page) { page.btn_resetmousedata->click(); }},
        {"factory restore", [](KeyboardViewConfig& page) { page.btn_resetalldata->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        start(true);
        connectAndWait();
        controller_->keyboard_connect->click();
        controller_->config_btn->click();
        ASSERT_GT(controller_->core().store()->addKeyProfile(disabledA), 0);

        c.ask(controller_->configPage());
        ASSERT_EQ(visibleAlerts().size(), 1u);
        EXPECT_NE(visibleAlerts().front()->rejectButton(), nullptr);
        unplugAndWait();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const std::vector<AlertSheet*> open = visibleAlerts();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open.front()->rejectButton(), nullptr);
        EXPECT_EQ(open.front()->message().toStdString(), languageText(760));
        EXPECT_EQ(open.front()->informativeText().toStdString(), languageText(761));
        ProfileKey kept;
        EXPECT_TRUE(controller_->core().store()->queryKeyProfile(1, 0, kKeyCodeA, kept));
        open.front()->acceptButton()->click();

        settled()->clearObservations();
        connectAndWait();
        settle();
        EXPECT_EQ(settled()->setCount(), 0u);
        EXPECT_TRUE(controller_->core().store()->queryKeyProfile(1, 0, kKeyCodeA, kept));
        controller_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ConnectionTest, UnpluggingOnTheHomeViewLeavesIt) {
    start(true);
    connectAndWait();
    controller_->keyboard_connect->click();
    controller_->button_action_home();
    ASSERT_TRUE(g_show_homepage);
    unplugAndWait();
    EXPECT_TRUE(controller_->nodevice_view->isVisible());
    EXPECT_EQ(controller_->viewType, KeyboardViewController::kViewTypeCustomKey);
}

TEST_F(ConnectionTest, PageButtonsSwitchPagesAndSendTheLightingModes) {
    start(true);
    connectAndWait();
    controller_->keyboard_connect->click();
    struct Step {
        QPushButton* button;
        int viewType;
        QWidget* page;
        std::vector<std::string> downloads;
    };
    const std::vector<Step> steps = {
        {controller_->light_btn,
         KeyboardViewController::kViewTypeLight,
         controller_->light_view,
         {"lighting"}},
        {controller_->light_btn,
         KeyboardViewController::kViewTypeLight,
         controller_->light_view,
         {"lighting"}},
        // No scheme: the user lighting page has nothing to show on the keyboard.
        {controller_->userlight_btn,
         KeyboardViewController::kViewTypeUserLight,
         controller_->userlight_view,
         {}},
        {controller_->userlight_btn,
         KeyboardViewController::kViewTypeUserLight,
         controller_->userlight_view,
         {}},
        {controller_->macro_btn, KeyboardViewController::kViewTypeMacro, controller_->macro_view, {}},
        {controller_->config_btn, KeyboardViewController::kViewTypeConfig, controller_->config_view, {}},
        {controller_->customkey_btn,
         KeyboardViewController::kViewTypeCustomKey,
         controller_->customkey_view,
         {}},
    };
    const std::vector<QPushButton*> buttons = {controller_->customkey_btn, controller_->macro_btn,
                                               controller_->light_btn, controller_->userlight_btn,
                                               controller_->config_btn};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& step = steps[i];
        settled()->clearObservations();
        step.button->click();
        EXPECT_EQ(controller_->viewType, step.viewType);
        EXPECT_TRUE(step.page->isVisible());
        EXPECT_EQ(downloadsOf(*settled()), step.downloads);
        for (QPushButton* button : buttons) {
            const QString image = button->property("imageName").toString();
            EXPECT_EQ(image.endsWith("_check"), button == step.button) << image.toStdString();
        }
    }
    // Only the page shown is on the window.
    int visiblePages = 0;
    for (QWidget* page : {controller_->customkey_view.data(), controller_->macro_view.data(),
                          controller_->light_view.data(), controller_->userlight_view.data(),
                          controller_->config_view.data()}) {
        visiblePages += page->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(visiblePages, 1);
}

TEST_F(ConnectionTest, OneDeviceWatchPerProcessWhateverTheAppearances) {
    ASSERT_EQ(KeyboardViewController::runningDeviceWatches(), 0);
    start(true);
    connectAndWait();
    controller_->hide();
    controller_->show();
    controller_->viewDidAppear();
    EXPECT_EQ(KeyboardViewController::runningDeviceWatches(), 1);

    // A second controller while the first watches starts no watch and hears nothing.
    auto otherKeyboard = std::make_shared<vkb::VirtualConfigKeyboard>();
    KeyboardViewController other(std::make_unique<vkb::VirtualKeyboardSource>(otherKeyboard), &center_);
    other.show();
    EXPECT_EQ(KeyboardViewController::runningDeviceWatches(), 1);

    unplugAndWait();
    settle();
    EXPECT_FALSE(other.kbHIDdevice);
    EXPECT_TRUE(otherKeyboard->received().empty());
    controller_.reset();
    EXPECT_EQ(KeyboardViewController::runningDeviceWatches(), 0);
}

TEST_F(ConnectionTest, LeavingTheMacroPageStopsARecordingAndSendsTheMacros) {
    start(true);
    connectAndWait();
    controller_->keyboard_connect->click();
    controller_->macro_btn->click();
    startRecording();
    settled()->clearObservations();

    controller_->light_btn->click();
    EXPECT_EQ(controller_->macroPage().macroRecordType, MacroRecordState::idle);
    EXPECT_FALSE(controller_->macroPage().eventHandler);
    EXPECT_EQ(downloadsOf(*settled()), (std::vector<std::string>{"macros", "lighting"}));
}

TEST_F(ConnectionTest, TheStoredLanguageSelectsTheInterfaceLanguage) {
    struct Case {
        const char* stored;
        int language;      // curLanguage afterwards (it starts as Traditional Chinese)
        const char* kept;  // stored value afterwards
    };
    const Case cases[] = {
        {"2052", kLanguageSimplifiedChinese, "2052"},
        {"1033", kLanguageEnglish, "1033"},
        {"1028", kLanguageTraditionalChinese, "1028"},
        {"", kLanguageEnglish, "1033"},  // an empty value selects English and is replaced
        {"9999", kLanguageTraditionalChinese, "9999"},
    };
    start(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        QTemporaryDir home;
        setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
        controller_->core().openStore(DeviceSQLite::kFactoryLanguage);
        ASSERT_TRUE(controller_->core().store()->updateConfigData(1, "language", c.stored));
        setCurLanguage(kLanguageTraditionalChinese);
        controller_->restoreLanguage();
        EXPECT_EQ(curLanguage(), c.language);
        EXPECT_EQ(controller_->core().store()->getConfigData(1, "language"), c.kept);
    }
}

TEST_F(ConnectionTest, TheRecordingMonitorIsInstalledOnce) {
    start(false);
    controller_->macroPage().startMacroRecordMoniter();
    const LocalKeyMonitor* first = controller_->macroPage().eventHandler.get();
    ASSERT_NE(first, nullptr);
    controller_->macroPage().startMacroRecordMoniter();
    EXPECT_EQ(controller_->macroPage().eventHandler.get(), first);
    controller_->stopMacroRecord();
    EXPECT_FALSE(controller_->macroPage().eventHandler);
}

}  // namespace
