/*
 * Sets up the window's controller and routes events to its pages. The constructor wires the
 * injected or default notification centre, input monitor, device source and access check, creates
 * the core with this object as its host, then builds the interface and subscribes the widget
 * notifications. The device watch runs on its own thread; its three notifications are queued under
 * postedMutex_ and replayed on the main thread one per queued event, in posting order. Widget
 * notifications, list selections, colour buttons and text fields are dispatched to the pages by
 * list identifier or tag range, and the rest are one-line forwards.
 */
#include "View/KeyboardVIew/KeyboardViewController.h"

#include <QMetaObject>
#include <QShowEvent>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "AppDelegate.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/Keylogger.h"
#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewMacro.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/control/ColorPanel.h"
#include "View/KeyboardVIew/control/NotificationNames.h"

bool g_show_homepage = true;

namespace {

// The device watches running in the process, 0 or 1. initHIDDevice claims it with a
// compare-and-swap, and only the controller that claimed it sets it back to 0 on destruction.
std::atomic<int> gRunningDeviceWatches{0};

}  // namespace

// With an injected device source, access_ stays empty (no probe), so nothing is checked. Otherwise
// the system's access check is used. The monitor gets the raw `center` argument, while center_
// falls back to the default centre when it is null.
KeyboardViewController::KeyboardViewController(std::unique_ptr<HIDDeviceSource> source,
                                               NotificationCenter* center, QWidget* parent,
                                               Keylogger* inputMonitor)
    : QWidget(parent),
      access_(source ? KeyboardAccessSetup{} : systemKeyboardAccessSetup(this)),
      rfDeviceMonitor(std::make_unique<HIDDeviceMonitor>(
          std::vector<HIDMonitorData>{{vendor_id, product_id}}, HIDDeviceMonitor::kInputReportSize,
          std::move(source), center)),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()),
      inputMonitor_(inputMonitor != nullptr ? inputMonitor : &AppDelegate::keylogger()) {
    // Made in the body, after every member initialiser, so that the host it is given is fully set
    // up. The cast reaches the private CoreHost base, which is allowed inside the class.
    core_ = std::make_unique<korvelin::KeyboardCore>(static_cast<korvelin::CoreHost&>(*this),
                                                     kDeviceDBFileName);
    setObjectName(QStringLiteral("KeyboardViewController"));
    g_show_homepage = true;  // the window opens on the home view
    setFixedSize(kContentWidth, kContentHeight);
    // Until the first connection reads the store, the window speaks the language it will have.
    setCurLanguage(languageBeforeConnection());
    // Read only after setCurLanguage, so the title comes out in the language the window will have.
    keyboardTitle = uiText(kTitleTextKey);
    // Runs in the constructor, so the interface and the notification routes exist before the
    // widget is first shown.
    viewDidLoad();
}

KeyboardViewController::~KeyboardViewController() {
    // The sender uses the transport and hands its results to this object: end it first.
    core_.reset();
    // The watch thread posts into this object: end it before the observers go.
    rfDeviceMonitor->stop();
    if (deviceWatchThread_.joinable()) {
        deviceWatchThread_.join();
    }
    // A controller whose claim was refused leaves the counter alone, so the watch that is still
    // running keeps its count of 1.
    if (deviceWatchStarted_) {
        gRunningDeviceWatches = 0;
    }
    center_->removeObservers(this);
}

// Routes are registered last, so no notification reaches a handler before the views it touches
// exist.
void KeyboardViewController::viewDidLoad() {
    window()->setWindowTitle(keyboardTitle);
    initViewUI();
    initEditHistoryUI();
    registerNotification();
}

// Runs on every show. initHIDDevice returns early after the first start, but the access check runs
// again each time.
void KeyboardViewController::viewDidAppear() {
    window()->setWindowTitle(keyboardTitle);
    initHIDDevice();
    checkKeyboardAccess();
}

void KeyboardViewController::viewDidDisappear() { ColorPanel::closeShared(this); }

void KeyboardViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    viewDidAppear();
}

void KeyboardViewController::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The window is on screen with its home view: the pages are built next, one per pass of
    // the event loop. Whatever needs a page before then builds the rest on the spot.
    if (!pagesBuilt() && !pageBuildQueued_) {
        // Set before queuing and never cleared here, so repeated paints queue buildPagesStepwise
        // only once.
        pageBuildQueued_ = true;
        QMetaObject::invokeMethod(this, &KeyboardViewController::buildPagesStepwise, Qt::QueuedConnection);
    }
}

void KeyboardViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    viewDidDisappear();
}

// The call is stored under the lock before the event is queued. The main thread therefore always
// finds at least the call that this event was queued for.
void KeyboardViewController::postToMainThread(
    void (KeyboardViewController::*handler)(const Notification&), const Notification& notification) {
    {
        const std::lock_guard lock(postedMutex_);
        postedCalls_.push_back(PostedCall{handler, notification});
    }
    // By name, so that no code of ours reads what the event queue carries across threads; the
    // queued event is dropped if this object is gone.
    QMetaObject::invokeMethod(this, "runPostedCalls", Qt::QueuedConnection);
}

// The handler runs after the lock is released, so a handler that posts again cannot deadlock on
// postedMutex_. An empty queue returns quietly. For example, two posts queue two events, and each
// event pops one call, oldest first.
void KeyboardViewController::runPostedCalls() {
    // One call per queued event keeps every posted call in its place among other events.
    std::optional<PostedCall> call;
    {
        const std::lock_guard lock(postedMutex_);
        if (postedCalls_.empty()) {
            return;
        }
        call = std::move(postedCalls_.front());
        postedCalls_.pop_front();
    }
    (this->*(call->handler))(call->notification);
}

void KeyboardViewController::initHIDDevice() {
    // One watch per process: one watch thread and one observer per notification. The watch
    // ends with the controller that started it.
    if (deviceWatchStarted_) {
        return;
    }
    // When another controller already holds the count (1), the exchange fails. The method then
    // returns without subscribing, and deviceWatchStarted_ stays false, so a later call can try
    // again once the count is back to 0.
    int expected = 0;
    if (!gRunningDeviceWatches.compare_exchange_strong(expected, 1)) {
        return;
    }
    deviceWatchStarted_ = true;
    // These observers only post, because the watch's notifications arrive on the watch thread and
    // the handlers touch widgets.
    center_->addObserver(
        HIDDeviceConnected,
        [this](const Notification& n) { postToMainThread(&KeyboardViewController::deviceConnected, n); },
        this);
    center_->addObserver(
        HIDDeviceDisconnected,
        [this](const Notification& n) {
            postToMainThread(&KeyboardViewController::deviceDisconnected, n);
        },
        this);
    center_->addObserver(
        HIDDeviceAccessChanged,
        [this](const Notification& n) {
            postToMainThread(&KeyboardViewController::deviceAccessChanged, n);
        },
        this);
    // The raw monitor pointer stays valid for the thread's lifetime because the destructor stops
    // the monitor and joins this thread before the members are destroyed.
    deviceWatchThread_ = std::thread([monitor = rfDeviceMonitor.get()] { monitor->start(); });
}

int KeyboardViewController::runningDeviceWatches() { return gRunningDeviceWatches.load(); }

// Unlike the device notifications, these observers call their handlers directly, with no posting
// to the main thread.
void KeyboardViewController::registerNotification() {
    struct Route {
        const QString& name;
        void (KeyboardViewController::*handler)(const Notification&);
    };
    const Route routes[] = {
        {notify::kCustomKeywindowCloseDid, &KeyboardViewController::customKeywindowCloseDid},
        {notify::kKeyboardKeyAction, &KeyboardViewController::keyboardKeyAction},
        {notify::kCustomKeyFuncAction, &KeyboardViewController::customKeyFuncAction},
        {notify::kShowKeyboardToolTipWnd, &KeyboardViewController::ShowKeyboardToolTipWnd},
        {notify::kColorButtonAction, &KeyboardViewController::colorButtonAction},
        {notify::kControlTextDidChange, &KeyboardViewController::controlTextDidChange},
        {notify::kSelectButtonAction, &KeyboardViewController::selectButtonAction},
        {notify::kTextButtonAction, &KeyboardViewController::textButtonAction},
        {notify::kKeyTableItemViewEdit, &KeyboardViewController::keyTableItemViewEdit},
        {notify::kMenuItemMouseUpAction, &KeyboardViewController::MenuItemMouseUpAction},
        {notify::kWindowWillClose, &KeyboardViewController::windowClose},
    };
    for (const Route& route : routes) {
        const auto handler = route.handler;
        // The handler is copied into the lambda, because `route` belongs to the loop and ends with
        // each pass.
        center_->addObserver(
            route.name, [this, handler](const Notification& n) { (this->*handler)(n); }, this);
    }
}

// The record and macro lists receive the row even when it is -1, so they also see a cleared
// selection. The other lists ignore negative rows. For example, picking row 2 of the profile list
// marks that row and then calls selectProfileIndex(2).
void KeyboardViewController::tableViewSelectionDidChange(PageListTable* table) {
    if (table == nullptr) {
        return;
    }
    const int row = table->selectedRow();
    const QString& id = table->identifier();
    if (id == listid::kRecordList) {
        macroPage().recordSelectionDidChange(row);
        return;
    }
    if (id == listid::kMacroList) {
        macroPage().macroSelectionDidChange(row);
        return;
    }
    if (row < 0) {
        return;
    }
    if (id == listid::kKeyProfileList) {
        setKeyProfileTableSelect(row);
        selectProfileIndex(row);
    } else if (id == listid::kLightMode) {
        lightPage().setLightModeTableSelect(row);
        lightPage().setBacklightMode(row);
    } else if (id == listid::kUserLightList) {
        userLightPage().userLightSelectionDidChange(row);
    }
}

// Reads pages_ directly rather than through the page accessors, so that clearing selections does
// not force unbuilt pages to be built. Row -1 clears each list.
void KeyboardViewController::clearListSelections() {
    for (const PageEntry& entry : pages_) {
        if (entry.page == nullptr) {
            continue;  // not built yet: nothing selected
        }
        for (PageListTable* table : entry.page->lists()) {
            table->selectRowIndex(-1);
        }
    }
}

// The ranges are tested in order, and the first match takes the tag. A tag in neither range is
// ignored.
void KeyboardViewController::colorButtonAction(const Notification& notification) {
    const int tag = notification.object.toInt();
    if (tag >= KeyboardViewLight::kColorButtonTag && tag <= KeyboardViewLight::kColorPresetLastTag) {
        lightPage().colorButtonAction(tag);
    } else if (tag >= KeyboardViewUserLight::kColorSwatchTag &&
               tag <= KeyboardViewUserLight::kColorPresetLastTag) {
        userLightPage().colorButtonAction(tag);
    }
}

void KeyboardViewController::controlTextDidChange(const Notification& notification) {
    // The object is expected to be a map with "tag" and "text". A missing key reads as 0 or as an
    // empty string.
    const QVariantMap field = notification.object.toMap();
    const int tag = field.value(QStringLiteral("tag")).toInt();
    const QString text = field.value(QStringLiteral("text")).toString();
    if (tag >= KeyboardViewLight::kColorFieldTagRed && tag <= KeyboardViewLight::kColorFieldTagBlue) {
        lightPage().controlTextDidChange(tag, text);
    } else if (tag >= KeyboardViewUserLight::kColorFieldFirstTag &&
               tag <= KeyboardViewUserLight::kColorFieldLastTag) {
        userLightPage().controlTextDidChange(tag, text);
    } else if (tag == KeyboardViewMacro::kTagDelayTime || tag == KeyboardViewMacro::kTagInsertEvent) {
        macroPage().controlTextDidChange(tag, text);
    }
}

void KeyboardViewController::customKeywindowCloseDid(const Notification& n) {
    keyPage().customKeywindowCloseDid(n);
}

// Subscribed to kWindowWillClose, but it has no effect.
void KeyboardViewController::windowClose(const Notification&) {}

// ---- Forwards to the pages ----

void KeyboardViewController::keyboardKeyAction(const Notification& n) { keyPage().keyboardKeyAction(n); }
void KeyboardViewController::customKeyFuncAction(const Notification& n) {
    keyPage().customKeyFuncAction(n);
}
void KeyboardViewController::ShowKeyboardToolTipWnd(const Notification& n) {
    keyPage().ShowKeyboardToolTipWnd(n);
}
void KeyboardViewController::selectButtonAction(const Notification& n) {
    keyPage().selectButtonAction(n);
}
void KeyboardViewController::textButtonAction(const Notification& n) { keyPage().textButtonAction(n); }
void KeyboardViewController::keyTableItemViewEdit(const Notification& n) {
    keyPage().keyTableItemViewEdit(n);
}
void KeyboardViewController::MenuItemMouseUpAction(const Notification& n) {
    keyPage().MenuItemMouseUpAction(n);
}
// Each forward goes through a page accessor, which builds every page that is not built yet.
// Calling one before the stepwise build finishes builds the remaining pages on the spot.
void KeyboardViewController::initCustomKeyKBLayout() { keyPage().initCustomKeyKBLayout(); }
void KeyboardViewController::initCustomKeyFunc() { keyPage().initCustomKeyFunc(); }
void KeyboardViewController::loadKeyProfile() { keyPage().loadKeyProfile(); }
void KeyboardViewController::setKeyProfileTableSelect(int row) {
    keyPage().setKeyProfileTableSelect(row);
}
void KeyboardViewController::loadKeyMacroData() { keyPage().loadKeyMacroData(); }
void KeyboardViewController::initMacroList() { macroPage().initMacroList(); }
void KeyboardViewController::stopMacroRecord() { macroPage().stopMacroRecord(); }
void KeyboardViewController::initLightKBLayout() { lightPage().initLightKBLayout(); }
void KeyboardViewController::initLightTableData() { lightPage().initLightTableData(); }
void KeyboardViewController::loadLightModeData() { lightPage().loadLightModeData(); }
void KeyboardViewController::initUserLightKBLayout() { userLightPage().initUserLightKBLayout(); }
void KeyboardViewController::loadUserLightData() { userLightPage().loadUserLightData(); }
void KeyboardViewController::initConfigKBLayout() { configPage().initConfigKBLayout(); }
void KeyboardViewController::initLanguageData() { configPage().initLanguageData(); }
void KeyboardViewController::loadGameModeData() { configPage().loadGameModeData(); }
void KeyboardViewController::restoreLanguage() { configPage().restoreLanguage(); }
void KeyboardViewController::resetUserLightKeyColor() { userLightPage().resetKeyColor(); }

// Forwarded through the PageHost override, so the pages can ask the key page to redraw its macro
// marks.
void KeyboardViewController::showKeyMacroMarks() { keyPage().showKeyMacroMarks(); }
