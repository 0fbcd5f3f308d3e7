#include <QLabel>
#include <QPushButton>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "resources/KorvelinImages.h"

namespace {

constexpr int kPageButtonSize = kPageButtonImageSize;
constexpr int kPageWidth = KeyboardViewController::kContentWidth - KeyboardViewController::kPageOriginX;
constexpr int kPageHeight = KeyboardViewController::kContentHeight;
// Device picture of the home view: size and centre offset in the view.
constexpr int kDevicePictureWidth = 420;
constexpr int kDevicePictureHeight = 190;

const char* const kContentStyle = "QWidget#KeyboardViewController { background: #1c1d21; }";
const char* const kPageStyle =
    "background: #26282d; color: #e6e6e6;"
    "QTableWidget { background: transparent; border: 1px solid #3a3d44; }";

}  // namespace

QPushButton* KeyboardViewController::buildPageButton(const QString& name, const QString& image,
                                                     int y) {
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(0, y, kPageButtonSize, kPageButtonSize);
    button->setIconSize(QSize(kPageButtonSize, kPageButtonSize));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    showPageButton(button, image, false);
    return button;
}

void KeyboardViewController::showPageButton(QPushButton* button, const QString& image,
                                            bool highlighted) {
    if (button == nullptr) {
        return;
    }
    const QString name = highlighted ? image + QStringLiteral("_check") : image;
    button->setIcon(QIcon(korvelinImage(name)));
    button->setProperty("imageName", name);
}

QWidget* KeyboardViewController::buildPage(const QString& name) {
    auto* page = new QWidget(this);
    page->setObjectName(name);
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(QString::fromLatin1(kPageStyle));
    page->setGeometry(kPageOriginX, kPageOriginY, kPageWidth, kPageHeight);
    page->hide();
    return page;
}

void KeyboardViewController::setKeyboardConnectImage(const QString& name) {
    keyboardConnectImage = name;
    if (keyboard_connect != nullptr) {
        keyboard_connect->setIcon(QIcon(korvelinImage(name)));
        keyboard_connect->setProperty("imageName", name);
    }
}

void KeyboardViewController::initViewUI() {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromLatin1(kContentStyle));

    // Page-button column.
    home_btn = buildPageButton(QStringLiteral("home_btn"), QStringLiteral("icon_menu_home"), 0);
    customkey_btn = buildPageButton(QStringLiteral("customkey_btn"),
                                    QStringLiteral("icon_menu_customkey"), kPageButtonSize);
    macro_btn = buildPageButton(QStringLiteral("macro_btn"), QStringLiteral("icon_menu_macro"),
                                2 * kPageButtonSize);
    light_btn = buildPageButton(QStringLiteral("light_btn"), QStringLiteral("icon_menu_light"),
                                3 * kPageButtonSize);
    userlight_btn = buildPageButton(QStringLiteral("userlight_btn"),
                                    QStringLiteral("icon_menu_userlight"), 4 * kPageButtonSize);
    config_btn = buildPageButton(QStringLiteral("config_btn"), QStringLiteral("icon_menu_config"),
                                 5 * kPageButtonSize);
    connect(home_btn, &QPushButton::clicked, this, &KeyboardViewController::button_action_home);
    connect(customkey_btn, &QPushButton::clicked, this,
            &KeyboardViewController::button_action_customkey);
    connect(macro_btn, &QPushButton::clicked, this, &KeyboardViewController::button_action_macro);
    connect(light_btn, &QPushButton::clicked, this, &KeyboardViewController::button_action_light);
    connect(userlight_btn, &QPushButton::clicked, this,
            &KeyboardViewController::button_action_userlight);
    connect(config_btn, &QPushButton::clicked, this, &KeyboardViewController::button_action_config);

    // Pages, all at (60, 0).
    customkey_view = buildPage(QStringLiteral("customkey_view"));
    macro_view = buildPage(QStringLiteral("macro_view"));
    light_view = buildPage(QStringLiteral("light_view"));
    userlight_view = buildPage(QStringLiteral("userlight_view"));
    config_view = buildPage(QStringLiteral("config_view"));
    pages_ = {
        {kViewTypeCustomKey, customkey_view, customkey_btn, QStringLiteral("icon_menu_customkey")},
        {kViewTypeMacro, macro_view, macro_btn, QStringLiteral("icon_menu_macro")},
        {kViewTypeLight, light_view, light_btn, QStringLiteral("icon_menu_light")},
        {kViewTypeUserLight, userlight_view, userlight_btn, QStringLiteral("icon_menu_userlight")},
        {kViewTypeConfig, config_view, config_btn, QStringLiteral("icon_menu_config")},
    };

    // The page lists; the pages place and dress them.
    customkey_keyprofile = new PageListTable(QStringLiteral("keyprofilelist"),
                                             QStringLiteral("name"), customkey_view);
    customkey_keyprofile->setGeometry(10, 10, 190, 240);
    light_mode_table = new PageListTable(QStringLiteral("lightmode"), QStringLiteral("text"),
                                         light_view);
    light_mode_table->setGeometry(10, 10, 190, 540);
    userlight_table = new PageListTable(QStringLiteral("userlightlist"), QStringLiteral("name"),
                                        userlight_view);
    userlight_table->setGeometry(10, 10, 190, 240);
    macro_table = new PageListTable(QStringLiteral("macrolist"), QStringLiteral("name"),
                                    macro_view);
    macro_table->setGeometry(10, 10, 190, 540);
    record_table = new PageListTable(QStringLiteral("recordlist"), QStringLiteral("text"),
                                     macro_view);
    record_table->setGeometry(210, 10, 300, 540);
    for (PageListTable* table :
         {customkey_keyprofile.data(), light_mode_table.data(), userlight_table.data(),
          macro_table.data(), record_table.data()}) {
        connect(table, &PageListTable::selectionDidChange, this,
                &KeyboardViewController::tableViewSelectionDidChange);
    }

    // Home view over everything, with the device picture.
    nodevice_view = new QWidget(this);
    nodevice_view->setObjectName(QStringLiteral("nodevice_view"));
    nodevice_view->setAttribute(Qt::WA_StyledBackground, true);
    nodevice_view->setStyleSheet(QStringLiteral("background: #1c1d21;"));
    nodevice_view->setGeometry(0, 0, kContentWidth, kContentHeight);
    keyboard_connect = new QPushButton(nodevice_view);
    keyboard_connect->setObjectName(QStringLiteral("keyboard_connect"));
    keyboard_connect->setFlat(true);
    keyboard_connect->setFocusPolicy(Qt::NoFocus);
    keyboard_connect->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    keyboard_connect->setIconSize(QSize(kDevicePictureWidth, kDevicePictureHeight));
    keyboard_connect->setGeometry((kContentWidth - kDevicePictureWidth) / 2,
                                  (kContentHeight - kDevicePictureHeight) / 2,
                                  kDevicePictureWidth, kDevicePictureHeight);
    connect(keyboard_connect, &QPushButton::clicked, this,
            &KeyboardViewController::button_keyboard_connect);

    // The page builds.
    initCustomKeyKBLayout();
    initCustomKeyFunc();
    initLightTableData();
    initLightKBLayout();
    initUserLightKBLayout();
    initConfigKBLayout();
    initLanguageData();

    // Open on the key page under the home view, which says no keyboard is connected.
    viewType = kViewTypeCustomKey;
    showPageButton(customkey_btn, QStringLiteral("icon_menu_customkey"), true);
    customkey_view->show();
    customkey_view->raise();
    nodevice_view->show();
    nodevice_view->raise();
    setKeyboardConnectImage(QStringLiteral("singledevice_keyboard_none"));
}

const KeyboardViewController::PageEntry* KeyboardViewController::pageEntry(int type) const {
    for (const PageEntry& entry : pages_) {
        if (entry.viewType == type) {
            return &entry;
        }
    }
    return nullptr;
}

void KeyboardViewController::removePreView() {
    const PageEntry* current = pageEntry(viewType);
    if (current == nullptr) {
        return;
    }
    if (current->view != nullptr) {
        current->view->hide();
    }
    showPageButton(current->button, current->image, false);
    if (viewType == kViewTypeCustomKey) {
        hideKeyPageWindows();
    }
    if (viewType == kViewTypeMacro) {
        resetInsertEventRadioButtons();
        if (macroRecordType == 2) {
            macroRecordType = 1;
            stopMacroRecord();
        }
    }
}

void KeyboardViewController::switchToPage(int type) {
    if (viewType != type) {
        const PageEntry* next = pageEntry(type);
        if (next == nullptr) {
            return;
        }
        removePreView();
        next->view->show();
        next->view->raise();
        if (nodevice_view != nullptr && nodevice_view->isVisible()) {
            nodevice_view->raise();  // the home view stays over the pages while it is shown
        }
        showPageButton(next->button, next->image, true);
        viewType = type;
    }
    // Entering a lighting page sends its mode, also when it is already shown.
    if (type == kViewTypeLight) {
        downloadLightMode();
    } else if (type == kViewTypeUserLight) {
        downloadUserLightMode();
    }
}

void KeyboardViewController::button_action_customkey() { switchToPage(kViewTypeCustomKey); }
void KeyboardViewController::button_action_macro() { switchToPage(kViewTypeMacro); }
void KeyboardViewController::button_action_light() { switchToPage(kViewTypeLight); }
void KeyboardViewController::button_action_userlight() { switchToPage(kViewTypeUserLight); }
void KeyboardViewController::button_action_config() { switchToPage(kViewTypeConfig); }

void KeyboardViewController::showHomeView() {
    hideKeyPageWindows();
    nodevice_view->show();
    nodevice_view->raise();
}

void KeyboardViewController::button_action_home() {
    showHomeView();
    g_show_homepage = true;
}

void KeyboardViewController::button_keyboard_connect() {
    if (!kbHIDdevice) {
        return;
    }
    nodevice_view->hide();
    g_show_homepage = false;
}

void KeyboardViewController::refreshUI() {
    window()->setWindowTitle(keyboardTitle);
    if (kbHIDdevice) {
        setKeyboardConnectImage(QStringLiteral("singledevice_keyboard"));
        ConnectDevice();
        initFinish = true;
        return;
    }
    if (!g_show_homepage) {
        showHomeView();
    }
    setKeyboardConnectImage(QStringLiteral("singledevice_keyboard_none"));
    stopMacroRecord();
}
