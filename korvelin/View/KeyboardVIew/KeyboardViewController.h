#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Helper/HIDDevice.h"
#include "Helper/HIDDeviceSource.h"
#include "View/KeyboardVIew/KeyboardViewSendKeyData.h"
#include "View/KeyboardVIew/CustomMenu/KeyMenuWindowController.h"
#include "View/KeyboardVIew/control/CustomKeyFuncView.h"
#include "View/KeyboardVIew/control/KBToolTipsWindowController.h"
#include "View/KeyboardVIew/control/KeyboardView.h"
#include "View/KeyboardVIew/control/SelectButton.h"
#include "View/MainView/CustomKeyWindowController.h"

class DeviceComm;
class DeviceSQLite;
class HIDDeviceMonitor;

class LocalKeyMonitor;
class NotificationCenter;
class PageListTable;
class QKeyEvent;
class QLabel;
class QPushButton;
struct Notification;
struct ProfileKey;

// true while the home view covers the configuration pages. Main thread only.
extern bool g_show_homepage;

// Content of the main window: the page-button column, the home view and the pages. Owns the
// device watch, the transport and the configuration store, follows the keyboard's arrivals
// and removals, and decides when each download is sent.
//
// Implemented by concern: KeyboardViewController.cpp (set-up, notifications, list selection),
// KeyboardViewUI.cpp (interface build, page switching, refreshUI), KeyboardManage.cpp (device
// connection, store), KeyboardViewProfile.cpp (profiles), and one file per page for the page
// entry points (KeyboardViewKeyFunc, KeyboardViewMacro, KeyboardViewLight,
// KeyboardViewUserLight, KeyboardViewConfig, LanguageSwitch).
//
// Threads: everything runs on the main thread. The device watch runs on a thread of its own;
// its notifications are handed to the main thread whole and in order, so no field is shared
// between threads.
class KeyboardViewController : public QWidget {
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
    static constexpr const char* kDeviceDBFileName = "device_keyboard_81k_v2.sqlite3";

    // `source`: where the device watch learns about HID interfaces (nullptr: the system's).
    // `center`: where notifications are observed (nullptr: the default centre).
    explicit KeyboardViewController(std::unique_ptr<HIDDeviceSource> source = nullptr,
                                    NotificationCenter* center = nullptr,
                                    QWidget* parent = nullptr);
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
    void ConnectDevice();
    void initSQLite();

    // ---- Profiles (KeyboardViewProfile.cpp) ----
    void getAllProfile();
    void selectProfile(std::int64_t profile);
    void selectProfileIndex(int row);
    void loadKeyProfile();
    void setKeyProfileTableSelect(int row);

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

    // ---- Notifications ----
    void registerNotification();
    void tableViewSelectionDidChange(PageListTable* table);
    void customKeywindowCloseDid(const Notification& notification);
    void keyboardKeyAction(const Notification& notification);
    void customKeyFuncAction(const Notification& notification);
    void ShowKeyboardToolTipWnd(const Notification& notification);
    void colorButtonAction(const Notification& notification);
    void selectButtonAction(const Notification& notification);
    void textButtonAction(const Notification& notification);
    void keyTableItemViewEdit(const Notification& notification);
    void MenuItemMouseUpAction(const Notification& notification);
    void windowClose(const Notification& notification);

    // ---- Key page (KeyboardViewKeyFunc.cpp) ----
    // Layers (currentFnLayer, layer button tags) and Fn switch button tags.
    static constexpr int kLayerTop = 0;
    static constexpr int kLayerFn = 1;
    static constexpr int kFnSwitchMomentary = 0;
    static constexpr int kFnSwitchToggle = 1;
    // Tags of the profile list's buttons.
    static constexpr int kProfileTagAdd = 201;
    static constexpr int kProfileTagDelete = 202;
    static constexpr int kProfileTagRename = 203;

    void initCustomKeyKBLayout();
    void initCustomKeyFunc();
    // Builds the profile, layer and Fn switch buttons; labels them and hides those without use.
    void initCustomKeyControls();
    // Puts the current language's texts on the layer and Fn switch buttons.
    void labelCustomKeyControls();
    // Colours of the layer buttons (by currentFnLayer) and Fn switch buttons (fnKeyToggleActive).
    void showLayerButtons();
    void showFnSwitchButtons();
    // Shows the assignments of (currentProfile, currentFnLayer) on the picture; clears the
    // picker's selection.
    void showKeyMacroMarks();
    // Shows the assignments of (currentProfile, currentFnLayer) and downloads that key table.
    void loadKeyMacroData();
    // Stores an assignment (type, values, text) for the selected key of the current profile
    // and layer, shows it, mirrors an Fn-key assignment onto the other layer, downloads.
    void addCustomKey(ProfileKey record);
    // Opens the custom-function window on the selected key (needs a store and a transport).
    void openCustomKeyWindow();
    // A warning alert on the main window with the texts of two text keys; one button closes it.
    void showWarningAlert(int messageKey, int informationKey);
    // Hides the key menu and the tool-tip, which float over the window: they belong to the
    // key page and go when it is left or covered by the home view.
    void hideKeyPageWindows();

    // ---- Profiles of the key page (KeyboardViewProfile.cpp) ----
    // Rows {"profileId", "name"} of every stored profile, names shown in the current language.
    QList<QVariantMap> profileListRows() const;
    // Action of the profile buttons: 201 add, 202 delete, 203 rename; other tags nothing.
    void customkey_button_profile(int tag);
    void addKeyProfile();
    void delKeyProfile();
    void editKeyProfile();

    // ---- Macro page (KeyboardViewMacro.cpp) ----
    void initMacroList();
    void setMacroTableSelect(int row);
    void loadMacroRecordData(int row);
    void startMacroRecordMoniter();
    void stopMacroRecord();
    void fillMacroRecord(QKeyEvent* event);
    void resetInsertEventRadioButtons();

    // ---- Lighting page (KeyboardViewLight.cpp) ----
    void initLightKBLayout();
    void initLightTableData();
    void loadLightModeData();
    void setLightModeTableSelect(int row);
    void setBacklightMode(int row);

    // ---- User lighting page (KeyboardViewUserLight.cpp) ----
    void initUserLightKBLayout();
    void loadUserLightData();
    void setUserLightTableSelect(int row);
    void loadUserLightInfo(int row);

    // ---- Settings page and language (KeyboardViewConfig.cpp, LanguageSwitch.cpp) ----
    void initConfigKBLayout();
    void initLanguageData();
    void loadGameModeData();
    // Reads the stored language into curLanguage (and the language list).
    void restoreLanguage();
    void LanguageSwicth();

    // ---- Downloads (KeyboardViewDownload.cpp) ----
    // Each is skipped without a transport; the transport refuses while the keyboard is absent.
    void downloadKeyTable(std::int64_t profile, std::int64_t layer);
    void downloadMacroTable();
    void downloadLightMode();
    void downloadUserLightMode();
    void downloadUserLightColors(std::int64_t userlightId);
    void downloadSystemSettings();

    // ---- Connection and page state ----
    QString keyboardTitle;
    int viewType = kViewTypeNone;
    std::optional<HIDDevice> kbHIDdevice;
    std::unique_ptr<DeviceSQLite> deviceDB;
    std::unique_ptr<DeviceComm> deviceComm;
    std::string deviceDBfile;
    std::int64_t currentProfile = 1;
    std::int64_t currentKBProfile = 1;
    int currentProfileIndex = 0;
    std::int64_t currentFnLayer = 0;
    std::int64_t currentKeyValue = 0;
    std::int64_t currentLightMode = 0;
    bool initFinish = false;
    // The game-mode check boxes of the settings page as the system settings send them.
    GameModeBoxes gameModeBoxes;
    // Fn-key mode shown by the Fn switch buttons: true "Toggle", false "Momentary".
    bool fnKeyToggleActive = false;

    // Macro editor state used by the connection logic.
    int macroRecordType = 1;  // 1 idle, 2 recording
    std::unique_ptr<LocalKeyMonitor> eventHandler;
    std::int64_t userlight_id = 0;

    // ---- Page lists ----
    QList<QVariantMap> customkey_profilelist_datas;
    QList<QVariantMap> light_mode_datas;
    QList<QVariantMap> userlight_datas;
    QList<QVariantMap> MacroListDatas;
    QList<QVariantMap> RecordListDatas;

    // ---- Views ----
    QPointer<QWidget> nodevice_view;
    QPointer<QPushButton> keyboard_connect;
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
    QPointer<PageListTable> customkey_keyprofile;
    QPointer<PageListTable> light_mode_table;
    QPointer<PageListTable> userlight_table;
    QPointer<PageListTable> macro_table;
    QPointer<PageListTable> record_table;
    // Name of the image the device picture shows.
    QString keyboardConnectImage;

    // ---- Key page views ----
    QPointer<KeyboardView> customkey_keyboardctrl;
    QPointer<CustomKeyFuncView> customkey_funcctrl;
    QPointer<QPushButton> customkey_btn_add;
    QPointer<QPushButton> customkey_btn_del;
    QPointer<QPushButton> customkey_btn_edit;
    QPointer<QPushButton> customkey_btn_import;
    QPointer<QPushButton> customkey_btn_export;
    QPointer<SelectButton> customkey_btn_toplayer;
    QPointer<SelectButton> customkey_btn_fnlayer;
    QPointer<TextButton> customkey_btn_defaultkey;
    QPointer<TextButton> customkey_btn_fnkey;
    // Created on first use and reused.
    QPointer<KeyMenuWindowController> keyboardKeyMenu;
    QPointer<KBToolTipsWindowController> keyboardToolTips;
    // The custom-function window while it is open.
    QPointer<CustomKeyWindowController> customKeyWindow;

signals:
    // The first connection's loading (ConnectDevice) has finished.
    void connectDeviceFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct PageEntry {
        int viewType;
        QPointer<QWidget> view;
        QPointer<QPushButton> button;
        QString image;  // page button image; the highlighted one adds "_check"
    };

    QWidget* buildPage(const QString& name);
    QPushButton* buildPageButton(const QString& name, const QString& image, int y);
    void showPageButton(QPushButton* button, const QString& image, bool highlighted);
    const PageEntry* pageEntry(int type) const;
    void switchToPage(int type);
    void showHomeView();
    void setKeyboardConnectImage(const QString& name);
    void postToMainThread(void (KeyboardViewController::*handler)(const Notification&),
                          const Notification& notification);

    std::unique_ptr<HIDDeviceMonitor> rfDeviceMonitor;
    NotificationCenter* center_;
    std::thread deviceWatchThread_;
    bool deviceWatchStarted_ = false;
    QList<PageEntry> pages_;
    // Profile whose name is being edited in the profile list (0: none).
    std::int64_t editingProfileId_ = 0;
};
