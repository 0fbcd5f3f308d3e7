/*
 * Builds and runs the keyboard view: a column of six page buttons, five pages stacked at one place
 * beside them, and a home view covering everything with the device picture, a message and an
 * access panel. Pages are made lazily in page-button order: buildNextPage builds one per call,
 * buildPagesStepwise spreads the calls over event-loop passes, and buildPages or any page accessor
 * finishes them at once. switchToPage moves between pages through the pages_ table, asking the
 * current page to confirm leaving and deferring while a connection loads. refreshUI reacts to the
 * keyboard arriving or leaving.
 */
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardAccessPanel.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/AccessibleText.h"
#include "View/KeyboardVIew/control/FeedbackLine.h"
#include "View/KeyboardVIew/control/FocusRing.h"
#include "View/KeyboardVIew/control/Palette.h"
#include "resources/KorvelinImages.h"

namespace {

// Buttons are square and stacked without gaps, so the button at index n sits at y = n *
// kPageButtonSize; the light button, for example, is at 3 * size.
constexpr int kPageButtonSize = kPageButtonImageSize;
constexpr int kPageWidth = KeyboardPage::kPageWidth;
constexpr int kPageHeight = KeyboardPage::kPageHeight;
// Pages fill the content area to the right of the page origin, so a change to either size must
// keep these equalities.
static_assert(kPageWidth ==
              KeyboardViewController::kContentWidth - KeyboardViewController::kPageOriginX);
static_assert(kPageHeight == KeyboardViewController::kContentHeight);
// Device picture of the home view: size and centre offset in the view.
constexpr int kDevicePictureWidth = 420;
constexpr int kDevicePictureHeight = 190;
// Space between the device picture and the message under it.
constexpr int kHomeMessageGap = 12;
// The home view's message: what is connected and what to do; its width in pixels.
constexpr int kHomeMessageWidth = 640;
// Vertical space between the title and the hint in layoutHomeView.
constexpr int kHomeTitleGap = 6;
// Text keys handed to uiText for the home view's title, hint and picture.
constexpr int kTextNoKeyboard = 774;
constexpr int kTextNoKeyboardHint = 775;
constexpr int kTextKeyboardConnected = 776;
constexpr int kTextKeyboardConnectedHint = 777;
// Names of the page buttons, top to bottom; Ctrl+1 ... Ctrl+6 press them in this order.
constexpr int kTextPageHome = 1000;
constexpr int kTextPageKeys = 1001;
constexpr int kTextPageMacros = 1002;
constexpr int kTextPageLighting = 1003;
constexpr int kTextPageUserLighting = 1004;
constexpr int kTextPageSettings = 1005;
constexpr int kTextOpenKeyboardSettings = 1016;
// On the home view's windowBackground: text 13.5:1, secondaryText 10.3:1.
const char* const kHomeTitleStyle =
    "QLabel { color: @text; background: transparent; font-size: 16px; font-weight: bold; }";
const char* const kHomeHintStyle =
    "QLabel { color: @secondaryText; background: transparent; font-size: 13px; }";

const char* const kContentStyle = "QWidget#KeyboardViewController { background: @windowBackground; }";
// Applied to each page widget itself, with a rule for the tables placed on it.
const char* const kPageStyle =
    "background: @pageBackground; color: @text;"
    "QTableWidget { background: transparent; border: 1px solid @frame; }";

}  // namespace

// Makes a flat, focusable square button at (0, y) and gives it its plain image through
// showPageButton.
QPushButton* KeyboardViewController::buildPageButton(const QString& name, const QString& image, int y) {
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setGeometry(0, y, kPageButtonSize, kPageButtonSize);
    button->setIconSize(QSize(kPageButtonSize, kPageButtonSize));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    showPageButton(button, image, false);
    return button;
}

// A highlighted button gets the image name with "_check" added, so "icon_menu_macro" becomes
// "icon_menu_macro_check". The name shown is also stored in the "imageName" property. A null
// button is ignored.
void KeyboardViewController::showPageButton(QPushButton* button, const QString& image,
                                            bool highlighted) {
    if (button == nullptr) {
        return;
    }
    const QString name = highlighted ? image + QStringLiteral("_check") : image;
    button->setIcon(QIcon(korvelinImage(name)));
    button->setProperty("imageName", name);
}

// Every page is made hidden at the page origin; WA_StyledBackground lets the background in the
// style sheet paint on a plain QWidget.
QWidget* KeyboardViewController::buildPage(const QString& name) {
    auto* page = new QWidget(this);
    page->setObjectName(name);
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(palette::styleSheet(kPageStyle));
    page->setGeometry(kPageOriginX, kPageOriginY, kPageWidth, kPageHeight);
    page->hide();
    return page;
}

// The name is kept even while the picture button does not exist yet; the button is updated only
// once it is there.
void KeyboardViewController::setKeyboardConnectImage(const QString& name) {
    keyboardConnectImage = name;
    if (keyboard_connect != nullptr) {
        keyboard_connect->setIcon(QIcon(korvelinImage(name)));
        keyboard_connect->setProperty("imageName", name);
    }
}

// Must run before any other member here: it creates every widget that the later methods use
// without checking for null.
void KeyboardViewController::initViewUI() {
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(palette::styleSheet(kContentStyle));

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

    // Each page's place in the column; the pages themselves come with buildPages().
    pages_ = {
        {kViewTypeCustomKey, nullptr, customkey_btn, QStringLiteral("icon_menu_customkey")},
        {kViewTypeMacro, nullptr, macro_btn, QStringLiteral("icon_menu_macro")},
        {kViewTypeLight, nullptr, light_btn, QStringLiteral("icon_menu_light")},
        {kViewTypeUserLight, nullptr, userlight_btn, QStringLiteral("icon_menu_userlight")},
        {kViewTypeConfig, nullptr, config_btn, QStringLiteral("icon_menu_config")},
    };

    // Home view over everything, with the device picture.
    nodevice_view = new QWidget(this);
    nodevice_view->setObjectName(QStringLiteral("nodevice_view"));
    nodevice_view->setAttribute(Qt::WA_StyledBackground, true);
    nodevice_view->setStyleSheet(palette::styleSheet("background: @windowBackground;"));
    nodevice_view->setGeometry(0, 0, kContentWidth, kContentHeight);
    keyboard_connect = new QPushButton(nodevice_view);
    keyboard_connect->setObjectName(QStringLiteral("keyboard_connect"));
    keyboard_connect->setFlat(true);
    keyboard_connect->setFocusPolicy(Qt::StrongFocus);
    keyboard_connect->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    keyboard_connect->setIconSize(QSize(kDevicePictureWidth, kDevicePictureHeight));
    connect(keyboard_connect, &QPushButton::clicked, this,
            &KeyboardViewController::button_keyboard_connect);
    // The fixed width lets showHomeMessage size each label's height from heightForWidth.
    const auto homeLabel = [this](const char* name, const char* style) {
        auto* label = new QLabel(nodevice_view);
        label->setObjectName(QLatin1String(name));
        label->setStyleSheet(palette::styleSheet(style));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setFixedWidth(kHomeMessageWidth);
        return label;
    };
    home_label_title = homeLabel("home_label_title", kHomeTitleStyle);
    home_label_hint = homeLabel("home_label_hint", kHomeHintStyle);
    access_panel = new KeyboardAccessPanel(nodevice_view);
    connect(access_panel, &KeyboardAccessPanel::allowAccessClicked, this,
            &KeyboardViewController::button_allow_access);

    // Placed from the page origin, so it lies beside the button column.
    feedback_line = new FeedbackLine(this, kPageOriginX);

    // Ctrl+1 ... Ctrl+6 press the page buttons in their order from the top.
    int number = 1;
    // Qt::Key_0 + number gives Key_1 to Key_6, because Qt's digit key codes run in sequence. Focus
    // is set before the click, so keyboard focus follows the page chosen.
    for (QPushButton* button : pageButtons()) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + number++)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, button, [button] {
            button->setFocus(Qt::ShortcutFocusReason);
            button->click();
        });
    }
    // Names and tooltips come after the shortcuts exist, and each tooltip shows the same
    // Ctrl+digit that was bound above.
    showPageButtonTexts();
    focusRing_ = new FocusRing(this);

    // Open on the key page under the home view, which says no keyboard is connected.
    viewType = kViewTypeCustomKey;
    showPageButton(customkey_btn, QStringLiteral("icon_menu_customkey"), true);
    customkey_view->show();
    customkey_view->raise();
    nodevice_view->show();
    nodevice_view->raise();
    setKeyboardConnectImage(QStringLiteral("singledevice_keyboard_none"));
    // Fills the home message and positions the picture and text for the no-keyboard state.
    layoutHomeView();
}

// The order matters: the shortcut digits and showPageButtonTexts' name table are both indexed by
// it.
QList<QPushButton*> KeyboardViewController::pageButtons() const {
    return {home_btn, customkey_btn, macro_btn, light_btn, userlight_btn, config_btn};
}

void KeyboardViewController::showPageButtonTexts() {
    // Six names for six buttons; the entry at number - 1 names the button with shortcut
    // Ctrl+number.
    static constexpr int kNames[] = {kTextPageHome,     kTextPageKeys,         kTextPageMacros,
                                     kTextPageLighting, kTextPageUserLighting, kTextPageSettings};
    int number = 1;
    for (QPushButton* button : pageButtons()) {
        const QString name = uiText(kNames[number - 1]);
        const QString keys =
            QKeySequence(Qt::CTRL | (Qt::Key_0 + number)).toString(QKeySequence::NativeText);
        button->setAccessibleName(name);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(name, keys));
        ++number;
    }
}

void KeyboardViewController::showFeedback(int textKey) { feedback_line->showMessage(uiText(textKey)); }

void KeyboardViewController::showFailure(int textKey) { feedback_line->showFailure(uiText(textKey)); }

// Sets the texts for the connection state and hides the title and hint while the access panel is
// shown.
void KeyboardViewController::showHomeMessage() {
    // A keyboard that may not be opened is explained by the access message instead.
    const bool accessMessage = access_panel != nullptr && !access_panel->isHidden();
    const bool connected = kbHIDdevice.has_value();
    home_label_title->setText(uiText(connected ? kTextKeyboardConnected : kTextNoKeyboard));
    home_label_hint->setText(uiText(connected ? kTextKeyboardConnectedHint : kTextNoKeyboardHint));
    home_label_title->setVisible(!accessMessage);
    home_label_hint->setVisible(!accessMessage);
    // The picture opens the settings only with a keyboard.
    keyboard_connect->setCursor(connected ? Qt::PointingHandCursor : Qt::ArrowCursor);
    keyboard_connect->setToolTip(connected ? uiText(kTextKeyboardConnectedHint) : QString());
    keyboard_connect->setAccessibleName(uiText(connected ? kTextOpenKeyboardSettings : kTextNoKeyboard));
    // Fixing each height from the wrapped text lets layoutHomeView read the labels' heights
    // directly.
    for (QLabel* label : {home_label_title.data(), home_label_hint.data()}) {
        label->setFixedHeight(label->heightForWidth(kHomeMessageWidth));
    }
}

// Centres the picture and message as one block. With a content height of 600 and a message of 12 +
// 40 + 6 + 30 = 88, top = (600 - 190 - 88) / 2 = 161, and the message starts at 161 + 190 + 12 =
// 363.
void KeyboardViewController::layoutHomeView() {
    showHomeMessage();
    const bool accessMessage = access_panel != nullptr && !access_panel->isHidden();
    const int messageHeight =
        kHomeMessageGap + (accessMessage
                               ? access_panel->height()
                               : home_label_title->height() + kHomeTitleGap + home_label_hint->height());
    const int top = (kContentHeight - kDevicePictureHeight - messageHeight) / 2;
    keyboard_connect->setGeometry((kContentWidth - kDevicePictureWidth) / 2, top, kDevicePictureWidth,
                                  kDevicePictureHeight);
    const int messageTop = top + kDevicePictureHeight + kHomeMessageGap;
    // The access panel takes the message's place, centred on its own width.
    if (accessMessage) {
        access_panel->move((kContentWidth - access_panel->width()) / 2, messageTop);
        return;
    }
    const int x = (kContentWidth - kHomeMessageWidth) / 2;
    home_label_title->move(x, messageTop);
    home_label_hint->move(x, messageTop + home_label_title->height() + kHomeTitleGap);
}

// Builds every page that is still missing, right away; each pass advances pageBuildStep_ by one.
void KeyboardViewController::buildPages() {
    while (!pagesBuilt()) {
        buildNextPage();
    }
}

void KeyboardViewController::buildPagesStepwise() {
    if (pagesBuilt()) {
        return;
    }
    buildNextPage();
    if (!pagesBuilt()) {
        // One page per pass of the event loop, so the window answers between them.
        QMetaObject::invokeMethod(this, &KeyboardViewController::buildPagesStepwise,
                                  Qt::QueuedConnection);
    }
}

// Builds the page at pageBuildStep_, records it in pages_, and connects its lists. It must not be
// called once all kPageBuildSteps steps are done, which is why both callers check pagesBuilt
// first.
void KeyboardViewController::buildNextPage() {
    // Every page gets the same context of controller, core, centre and input monitor.
    const PageContext context{*this, *core_, *center_, *inputMonitor_, this};
    struct Step {
        QWidget* view;
        int viewType;
        std::function<void()> build;
    };
    // In page-button order; each page is made and loaded with what it shows without a keyboard.
    const Step steps[kPageBuildSteps] = {
        {customkey_view, kViewTypeCustomKey,
         [&] {
             keyPage_ = std::make_unique<KeyboardViewKeyFunc>(context, customkey_view);
             initCustomKeyKBLayout();
             initCustomKeyFunc();
         }},
        {macro_view, kViewTypeMacro,
         [&] { macroPage_ = std::make_unique<KeyboardViewMacro>(context, macro_view); }},
        {light_view, kViewTypeLight,
         [&] {
             lightPage_ = std::make_unique<KeyboardViewLight>(context, light_view);
             initLightTableData();
             initLightKBLayout();
         }},
        {userlight_view, kViewTypeUserLight,
         [&] {
             userLightPage_ = std::make_unique<KeyboardViewUserLight>(context, userlight_view);
             initUserLightKBLayout();
         }},
        {config_view, kViewTypeConfig,
         [&] {
             configPage_ = std::make_unique<KeyboardViewConfig>(context, config_view);
             initConfigKBLayout();
             initLanguageData();
         }},
    };
    // Counted first: a page that needs a later one while it is built builds the rest itself.
    const Step& step = steps[pageBuildStep_++];
    // Widgets added to a shown parent stay hidden: the view is hidden while its page is built
    // and shown again after.
    const bool shown = !step.view->isHidden();
    // Hidden here even when it is already hidden; the recorded state decides whether it is shown
    // again.
    step.view->hide();
    step.build();
    // Matched by view type, so the entry gets the page just built and its list selections reach
    // tableViewSelectionDidChange.
    for (PageEntry& entry : pages_) {
        if (entry.viewType == step.viewType) {
            entry.page = builtPage(entry.viewType);
            // The page's lists report selection changes here.
            for (PageListTable* table : entry.page->lists()) {
                connect(table, &PageListTable::selectionDidChange, this,
                        &KeyboardViewController::tableViewSelectionDidChange);
            }
        }
    }
    if (shown) {
        step.view->show();
    }
}

// Maps a view type to its page object, or null for a type without a page or a page not yet built.
KeyboardPage* KeyboardViewController::builtPage(int type) const {
    switch (type) {
    case kViewTypeCustomKey: return keyPage_.get();
    case kViewTypeMacro: return macroPage_.get();
    case kViewTypeLight: return lightPage_.get();
    case kViewTypeUserLight: return userLightPage_.get();
    case kViewTypeConfig: return configPage_.get();
    default: return nullptr;
    }
}

// A missing page makes this build every remaining page, not only this one.
KeyboardViewKeyFunc& KeyboardViewController::keyPage() {
    if (!keyPage_) {
        buildPages();
    }
    return *keyPage_;
}

KeyboardViewMacro& KeyboardViewController::macroPage() {
    if (!macroPage_) {
        buildPages();
    }
    return *macroPage_;
}

KeyboardViewLight& KeyboardViewController::lightPage() {
    if (!lightPage_) {
        buildPages();
    }
    return *lightPage_;
}

KeyboardViewUserLight& KeyboardViewController::userLightPage() {
    if (!userLightPage_) {
        buildPages();
    }
    return *userLightPage_;
}

KeyboardViewConfig& KeyboardViewController::configPage() {
    if (!configPage_) {
        buildPages();
    }
    return *configPage_;
}

// Linear lookup in pages_; null for any type without an entry.
const KeyboardViewController::PageEntry* KeyboardViewController::pageEntry(int type) const {
    for (const PageEntry& entry : pages_) {
        if (entry.viewType == type) {
            return &entry;
        }
    }
    return nullptr;
}

// Leaves and hides the current page and clears its button's highlight; nothing happens while its
// page is not built.
void KeyboardViewController::removePreView() {
    const PageEntry* current = pageEntry(viewType);
    if (current == nullptr || current->page == nullptr) {
        return;
    }
    current->page->leave();
    current->page->view()->hide();
    showPageButton(current->button, current->image, false);
}

// The pages are built first, so next->page is never null past the lookup.
void KeyboardViewController::switchToPage(int type) {
    if (connecting_) {
        // The pages are half loaded: the page chosen is shown once they are loaded.
        pendingPage_ = type;
        return;
    }
    buildPages();
    const PageEntry* next = pageEntry(type);
    if (next == nullptr) {
        return;
    }
    if (viewType != type) {
        const PageEntry* current = pageEntry(viewType);
        if (current != nullptr && current->page != nullptr &&
            !current->page->confirmLeave([this, type] { switchToPage(type); })) {
            return;
        }
        removePreView();
        next->page->view()->show();
        next->page->view()->raise();
        // Pages raised while the home view shows would otherwise cover it.
        if (nodevice_view != nullptr && nodevice_view->isVisible()) {
            nodevice_view->raise();  // the home view stays over the pages while it is shown
        }
        showPageButton(next->button, next->image, true);
        viewType = type;
        next->page->enter();
    }
    // Runs on every click, including a click on the page already shown.
    next->page->buttonClicked();
}

void KeyboardViewController::button_action_customkey() { switchToPage(kViewTypeCustomKey); }
void KeyboardViewController::button_action_macro() { switchToPage(kViewTypeMacro); }
void KeyboardViewController::button_action_light() { switchToPage(kViewTypeLight); }
void KeyboardViewController::button_action_userlight() { switchToPage(kViewTypeUserLight); }
void KeyboardViewController::button_action_config() { switchToPage(kViewTypeConfig); }

// Each built page is told it is covered before the home view goes over it.
void KeyboardViewController::showHomeView() {
    for (const PageEntry& entry : pages_) {
        if (entry.page != nullptr) {
            entry.page->covered();
        }
    }
    nodevice_view->show();
    nodevice_view->raise();
}

void KeyboardViewController::button_action_home() {
    // Cancels an open deferred by button_keyboard_connect, so the end of loading does not hide the
    // home view again.
    pendingOpen_ = false;
    showHomeView();
    g_show_homepage = true;
}

void KeyboardViewController::button_keyboard_connect() {
    // Without a keyboard the picture does nothing.
    if (!kbHIDdevice) {
        return;
    }
    if (connecting_) {
        // The pages stay covered until they are loaded; then they are shown.
        pendingOpen_ = true;
        return;
    }
    nodevice_view->hide();
    g_show_homepage = false;
}

// Runs whenever the connection changes: with a keyboard it starts or resumes loading, and without
// one it covers the pages.
void KeyboardViewController::refreshUI() {
    window()->setWindowTitle(keyboardTitle);
    checkKeyboardAccess();
    if (kbHIDdevice) {
        setKeyboardConnectImage(QStringLiteral("singledevice_keyboard"));
        if (connecting_) {
            // Back while the first connection loads, which then ends as a reconnection would.
            replugDuringConnection_ = core_->hasTransport();
            return;
        }
        // A transport already present means this keyboard has been connected before in this run.
        const bool reconnection = core_->hasTransport();
        // The first connection loads over the next passes and sets initFinish when done.
        ConnectDevice();
        if (reconnection) {
            initFinish = true;
            // Once what was under way when it went away has its result, so that every download
            // cut goes out again in the order attempted.
            afterDownloads([this] { core_->resendCutDownloads(); });
        }
        return;
    }
    // The pages were in use, so the home view is put back over them.
    if (!g_show_homepage) {
        showHomeView();
    }
    setKeyboardConnectImage(QStringLiteral("singledevice_keyboard_none"));
    {
        // Ending the capture stores the events shown and sends the macro table; only events
        // just recorded are new, so only then is that download kept for the keyboard's return.
        const bool keep = core_->keepSkippedDownloads();
        // The keep flag holds the recording state only while stopMacroRecord runs, then the
        // earlier value is restored.
        core_->setKeepSkippedDownloads(macroPage().recording());
        stopMacroRecord();
        core_->setKeepSkippedDownloads(keep);
    }
    // Closes the open questions about the keyboard once the home view is back.
    closeKeyboardQuestions();
}
