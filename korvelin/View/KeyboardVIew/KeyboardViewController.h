#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Core/KeyboardCore.h"
#include "Core/StoreFile.h"
#include "Helper/HIDDevice.h"
#include "Helper/HIDDeviceSource.h"
#include "Helper/KeyboardAccess.h"
#include "Helper/NotificationCenter.h"
#include "Helper/ProgramRunner.h"
#include "SQLite/DownloadRecord.h"
#include "View/KeyboardVIew/PageContext.h"

class DeviceComm;
class DeviceSQLite;
class FeedbackLine;
class FocusRing;
class HIDDeviceMonitor;
class KeyboardAccessPanel;
class Keylogger;
class KeyboardPage;
class KeyboardViewConfig;
class KeyboardViewKeyFunc;
class KeyboardViewLight;
class KeyboardViewMacro;
class KeyboardViewUserLight;
class NotificationCenter;
class PageListTable;
class QKeyEvent;
class QLabel;
class QPushButton;

// true while the home view covers the configuration pages; every new controller starts with the
// home view and sets it. Main thread only.
extern bool g_show_homepage;

// How the home view learns whether a plugged-in keyboard may be opened, and how access is
// granted. With no probe nothing is checked and no message is shown.
struct KeyboardAccessSetup {
    std::function<KeyboardAccessReport()> probe;
    // Where the button and the shown commands install the program's own rule text.
    std::filesystem::path ruleTarget = std::filesystem::path(kUdevRuleTarget);
    ProgramRunner runner;  // runs kPrivilegeProgram; without one no button is offered
};

// The system's: scans /sys and /dev, installs the built-in rule text into /etc/udev/rules.d,
// runs the installation through QProcess (children of `owner`).
KeyboardAccessSetup systemKeyboardAccessSetup(QObject* owner);

// Content of the main window and the application's spine: the page-button column, the home
// view and the five pages. Owns the device watch, the transport, the configuration store and
// the pages; follows the keyboard's arrivals and removals, selects the current profile,
// switches pages, routes the widgets' notifications and the lists' selection changes to the
// pages, and decides when each download is sent. Each page's work lives in its page class; the
// page operations named here are one-line forwards.
//
// Implemented by concern: KeyboardViewController.cpp (set-up, notifications, dispatch),
// KeyboardViewUI.cpp (interface build, page switching, refreshUI), KeyboardManage.cpp (device
// connection, store), KeyboardViewProfile.cpp (profile selection and the lighting the keyboard
// ends on), KeyboardViewDownload.cpp (downloads), LanguageSwitch.cpp (the language switch over
// every page), KeyboardViewAccess.cpp (the home view's message when the keyboard may not be
// opened, and its fix), KeyboardViewHistory.cpp (undo and redo).
//
// Threads: everything runs on the main thread. The device watch runs on a thread of its own;
// its notifications are handed to the main thread whole and in order. The sender of the
// connection (DownloadQueue) sends the downloads built here on a thread of its own and hands
// each result back the same way; it shares only the transport, which is made for it.
class KeyboardViewController : public QWidget, public PageHost, private korvelin::CoreHost {
    Q_OBJECT

public:
    // Page numbers (viewType).
    static constexpr int kViewTypeNone = 0;
    static constexpr int kViewTypeCustomKey = 1;
    static constexpr int kViewTypeMacro = 2;
    static constexpr int kViewTypeLight = 3;
    static constexpr int kViewTypeUserLight = 5;
    static constexpr int kViewTypeConfig = 7;

    // Geometry of the content view, in points.
    static constexpr int kContentWidth = 1080;
    static constexpr int kContentHeight = 560;
    static constexpr int kPageOriginX = 60;  // pages lie right of the page-button column
    static constexpr int kPageOriginY = 0;

    // Text key of the window title.
    static constexpr int kTitleTextKey = 30;
    // File name of the configuration store.
    static constexpr const char* kDeviceDBFileName = korvelin::kKeyboardStoreFile;

    // `source`: where the device watch learns about HID interfaces (nullptr: the system's).
    // `center`: where notifications are observed (nullptr: the default centre).
    // `inputMonitor`: the input monitor for recording and key capture (nullptr: the
    // application's). With the system's devices, access to the keyboard is checked the
    // system's way (systemKeyboardAccessSetup); otherwise not, until setKeyboardAccessSetup().
    explicit KeyboardViewController(std::unique_ptr<HIDDeviceSource> source = nullptr,
                                    NotificationCenter* center = nullptr, QWidget* parent = nullptr,
                                    Keylogger* inputMonitor = nullptr);
    ~KeyboardViewController() override;

    // ---- Life cycle ----
    void viewDidLoad();
    void viewDidAppear();
    void viewDidDisappear();
    // Starts the device watch: subscribes the connection handlers and starts the watch thread.
    // Does nothing while a watch runs in this process (whatever the number of appearances);
    // the watch ends when the controller that started it is destroyed.
    void initHIDDevice();
    // Number of device watches running in this process (0 or 1).
    static int runningDeviceWatches();

    // ---- Device connection (KeyboardManage.cpp) ----
    void deviceConnected(const Notification& notification);
    void deviceDisconnected(const Notification& notification);
    void refreshUI();
    // Starts the first connection: the pages are built and loaded from the store over several
    // passes of the event loop, one step each, while the downloads they queue are held and go
    // out as one batch at the end (then initFinish is set and connectDeviceFinished emitted).
    // Meanwhile page switches, opening the settings and undo wait or are refused.
    void ConnectDevice();
    // The first connection is loading (between ConnectDevice and connectDeviceFinished).
    bool connecting() const { return connecting_; }
    void initSQLite() override;
    // The interface language before the first connection: the stored one when the store file
    // holds "1033", "2052" or "1028", English when it holds an empty value (as the connection
    // will choose), otherwise (no store, no row, another value) the desktop's.
    static int languageBeforeConnection();

    // ---- Keyboard access (KeyboardViewAccess.cpp) ----
    // Replaces how access is checked and granted, then checks again.
    void setKeyboardAccessSetup(KeyboardAccessSetup setup);
    // Shows on the home view why a plugged-in keyboard cannot be used, or hides that message
    // (always while a keyboard is connected).
    void checkKeyboardAccess();
    void deviceAccessChanged(const Notification& notification);
    // Installs the rule with administrator rights. On success checks again and retries the
    // keyboard's interfaces, so it connects at once; when it fails an alert says so and
    // nothing else changes.
    void button_allow_access();

    // ---- Profiles (KeyboardViewProfile.cpp) ----
    void getAllProfile() override;
    // Makes the profile current, stores it as the selected profile and downloads its key table.
    void selectProfile(std::int64_t profile) override;
    // A profile row chosen by the user (or by adding or deleting a profile) also shows and
    // sends the profile's lighting; a row selected while the list loads does not.
    void selectProfileIndex(int row) override;
    void showProfileLighting() override;
    // After a change made on the core from outside the pages (a handed korvelinctl command):
    // the pages show the store again (the current profile's row, its key marks, its effect, the
    // game-mode boxes) without sending anything.
    void showStoredState();

    // ---- Interface and pages (KeyboardViewUI.cpp) ----
    void initViewUI();
    void removePreView();
    void button_action_home();
    void button_action_customkey();
    void button_action_macro();
    void button_action_light();
    void button_action_userlight();
    void button_action_config();
    void button_keyboard_connect();
    void LanguageSwicth() override;

    // ---- Notifications and dispatch ----
    void registerNotification();
    void tableViewSelectionDidChange(PageListTable* table);
    void customKeywindowCloseDid(const Notification& notification);
    void keyboardKeyAction(const Notification& notification);
    void customKeyFuncAction(const Notification& notification);
    void ShowKeyboardToolTipWnd(const Notification& notification);
    // By tag: 100-114 the lighting page, 200-214 the user lighting page.
    void colorButtonAction(const Notification& notification);
    // By field tag: 101 and 103 the macro page, 351-353 user lighting, 361-363 lighting.
    void controlTextDidChange(const Notification& notification);
    void selectButtonAction(const Notification& notification);
    void textButtonAction(const Notification& notification);
    void keyTableItemViewEdit(const Notification& notification);
    void MenuItemMouseUpAction(const Notification& notification);
    void windowClose(const Notification& notification);

    // ---- Page operations the spine calls (forwards) ----
    void initCustomKeyKBLayout();
    void initCustomKeyFunc();
    void loadKeyProfile();
    void setKeyProfileTableSelect(int row);
    void loadKeyMacroData();
    void initMacroList() override;
    void showKeyMacroMarks() override;
    void stopMacroRecord();
    void initLightKBLayout();
    void initLightTableData();
    void loadLightModeData();
    void initUserLightKBLayout();
    void loadUserLightData();
    void initConfigKBLayout();
    void initLanguageData();
    void loadGameModeData();
    void restoreLanguage();
    void resetUserLightKeyColor() override;
    void clearListSelections() override;

    // ---- Undo and redo (KeyboardViewHistory.cpp) ----
    // Takes back the last edit / makes the last one undone again, then every page shows the
    // store again and the feedback line names the step. Nothing happens while a recording or a
    // key capture takes the keys (the feedback line says why), or without an open store.
    void undoEdit();
    void redoEdit();
    // The buttons name the steps there are (after every change of the history, a language switch).
    void showEditHistory();
    QPointer<QPushButton> undo_btn;
    QPointer<QPushButton> redo_btn;

    // ---- The core ----
    // The store, the keyboard's transport and its downloads; lives as long as the controller.
    korvelin::KeyboardCore& core() const { return *core_; }
    // Blocks until every queued download was sent (at most `timeout`, by default 10 s) and takes
    // their results; true when none is left. For tests and tools that check the keyboard.
    bool waitForDownloads(std::chrono::milliseconds timeout);
    bool waitForDownloads();
    // Runs `call` once every download queued so far has its result (at once when none waits).
    void afterDownloads(std::function<void()> call);
    // How many times so far a change waited for the keyboard, was not taken or not stored.
    std::uint64_t changeTroubles() const { return changeTroubles_; }

    // ---- PageHost ----
    void showFeedback(int textKey) override;
    void showFailure(int textKey) override;
    bool initFinished() const override { return initFinish; }
    void setInitFinished(bool finished) override { initFinish = finished; }

    // ---- Pages ----
    // The window is shown with the page-button column, the empty page views and the home view;
    // the five pages are built just after its first paint, or earlier on first use: each accessor
    // builds them all if they are not built yet.
    KeyboardViewKeyFunc& keyPage();
    KeyboardViewMacro& macroPage();
    KeyboardViewLight& lightPage();
    KeyboardViewUserLight& userLightPage();
    KeyboardViewConfig& configPage();
    bool pagesBuilt() const { return pageBuildStep_ == kPageBuildSteps; }
    // Builds the pages not built yet into their views; does nothing once they are built.
    void buildPages();

    // ---- Connection state ----
    QString keyboardTitle;
    int viewType = kViewTypeNone;
    std::optional<HIDDevice> kbHIDdevice;
    int currentProfileIndex = 0;
    bool initFinish = false;

    // ---- Views ----
    QPointer<QWidget> nodevice_view;
    QPointer<QPushButton> keyboard_connect;
    QPointer<KeyboardAccessPanel> access_panel;
    // The home view's message under the picture: no keyboard and what to try, or that a click
    // on the keyboard opens its settings. Hidden while the access message is shown.
    QPointer<QLabel> home_label_title;
    QPointer<QLabel> home_label_hint;
    // The short confirmation after Save, Apply, a reset or a restore.
    QPointer<FeedbackLine> feedback_line;
    QPointer<QWidget> customkey_view;
    QPointer<QWidget> macro_view;
    QPointer<QWidget> light_view;
    QPointer<QWidget> userlight_view;
    QPointer<QWidget> config_view;
    QPointer<QPushButton> home_btn;
    QPointer<QPushButton> customkey_btn;
    QPointer<QPushButton> macro_btn;
    QPointer<QPushButton> light_btn;
    QPointer<QPushButton> userlight_btn;
    QPointer<QPushButton> config_btn;
    // Name of the image the device picture shows.
    QString keyboardConnectImage;
    // The six page buttons from the top: home, keys, macros, lighting, user lighting, settings.
    QList<QPushButton*> pageButtons() const;
    // Makes the keyboard focus visible in the window and its windows.
    FocusRing* focusRing() const { return focusRing_; }

signals:
    // The first connection's loading (ConnectDevice) has finished.
    void connectDeviceFinished();
    // The first connection's loading is over: loaded (after connectDeviceFinished), or given
    // up because the keyboard left before the store opened.
    void connectionLoadingEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct PageEntry {
        int viewType;
        KeyboardPage* page;  // nullptr until the pages are built
        QPointer<QPushButton> button;
        QString image;  // page button image; the highlighted one adds "_check"
    };

    QWidget* buildPage(const QString& name);
    // Builds the next page not built yet (page-button order) and loads what it shows.
    void buildNextPage();
    // Builds the next page, then queues itself until every page is built.
    void buildPagesStepwise();
    static constexpr int kPageBuildSteps = 5;
    int pageBuildStep_ = 0;  // pages built so far
    QPushButton* buildPageButton(const QString& name, const QString& image, int y);
    // Page buttons' accessible names and tool-tips (name and shortcut) in the current language.
    void showPageButtonTexts();
    FocusRing* focusRing_ = nullptr;  // child of this
    void showPageButton(QPushButton* button, const QString& image, bool highlighted);
    const PageEntry* pageEntry(int type) const;
    KeyboardPage* builtPage(int type) const;  // nullptr before buildPages()
    void switchToPage(int type);
    void showHomeView();
    void setKeyboardConnectImage(const QString& name);
    // Places the device picture and under it the access message when shown, else the home
    // message, centred.
    void layoutHomeView();
    // Puts the home message of the connection state in the current language.
    void showHomeMessage();
    void accessFixFinished(int exitCode);
    // Any thread: queues `handler` with `notification` to run on the main thread, in posting
    // order; nothing runs once this object is gone.
    void postToMainThread(void (KeyboardViewController::*handler)(const Notification&),
                          const Notification& notification);
    // Main thread: runs the calls queued by postToMainThread. The queue is handed over under
    // postedMutex_, so what a posting thread wrote is seen whole by the main thread.
    Q_INVOKABLE void runPostedCalls();

    void initEditHistoryUI();
    bool editHistoryBusy() const;
    // Before an undo or redo: false (telling the user why) while the keys are taken; else ends
    // what the history still records as open (the colour panel's session).
    bool startEditHistoryStep();
    void runEditHistoryStep(korvelin::EditResult result, const QString& label);
    // Every page loads what it shows from the store again.
    void showStoreAgain();

    // Closes a question about the keyboard's data as NO and says why (the keyboard went away).
    void closeKeyboardQuestions();

    // ---- The first connection's loading (KeyboardManage.cpp) ----
    std::vector<std::function<void()>> firstConnectionSteps();
    // Runs the next step and queues itself for the one after.
    void runConnectionStep();
    void abandonConnection();
    void finishConnection();
    // LanguageSwicth's work, one call per page, and getAllProfile's, so that a connection can
    // spread them over several passes.
    std::vector<std::function<void()>> languageSteps();
    std::vector<std::function<void()>> profileLoadSteps();
    bool connecting_ = false;
    std::deque<std::function<void()>> connectionSteps_;
    // The downloads a former run left unfinished, read as the store opens.
    std::vector<DownloadRecord> connectionUnfinished_;
    // Unplugged and back while loading, after the transport was made.
    bool replugDuringConnection_ = false;
    // Asked for while loading: the page to show, and whether the settings were opened.
    std::optional<int> pendingPage_;
    bool pendingOpen_ = false;

    // ---- korvelin::CoreHost ----
    void post(std::function<void()> call) override;
    // Main thread: runs the oldest call the core posted.
    Q_INVOKABLE void runCoreCall();
    std::mutex coreCallsMutex_;
    std::deque<std::function<void()>> coreCalls_;  // guarded by coreCallsMutex_
    void changeWaitsForKeyboard() override;
    void changeNotTaken() override;
    void changeNotStored() override;

    std::unique_ptr<korvelin::KeyboardCore> core_;
    std::uint64_t changeTroubles_ = 0;
    KeyboardAccessSetup access_;
    bool accessFixRunning_ = false;
    std::unique_ptr<HIDDeviceMonitor> rfDeviceMonitor;
    NotificationCenter* center_;
    Keylogger* inputMonitor_;
    std::thread deviceWatchThread_;
    // Calls posted from other threads, oldest first; guarded by postedMutex_.
    struct PostedCall {
        void (KeyboardViewController::*handler)(const Notification&);
        Notification notification;
    };
    std::mutex postedMutex_;
    std::deque<PostedCall> postedCalls_;
    bool deviceWatchStarted_ = false;
    bool pageBuildQueued_ = false;
    QList<PageEntry> pages_;
    std::unique_ptr<KeyboardViewKeyFunc> keyPage_;
    std::unique_ptr<KeyboardViewMacro> macroPage_;
    std::unique_ptr<KeyboardViewLight> lightPage_;
    std::unique_ptr<KeyboardViewUserLight> userLightPage_;
    std::unique_ptr<KeyboardViewConfig> configPage_;
};
