#include "View/KeyboardVIew/KeyboardViewController.h"

#include <QMetaObject>
#include <QShowEvent>

#include <atomic>

#include "Helper/DeviceComm.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/Keylogger.h"
#include "Helper/NotificationCenter.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewText.h"

bool g_show_homepage = true;

namespace {

// Input-report buffer size given to each matched interface.
constexpr int kMonitorInputReportSize = 64;

std::atomic<int> gRunningDeviceWatches{0};

}  // namespace

KeyboardViewController::KeyboardViewController(std::unique_ptr<HIDDeviceSource> source,
                                               NotificationCenter* center, QWidget* parent)
    : QWidget(parent),
      keyboardTitle(uiText(kTitleTextKey)),
      rfDeviceMonitor(std::make_unique<HIDDeviceMonitor>(
          std::vector<HIDMonitorData>{{vendor_id, product_id}}, kMonitorInputReportSize,
          std::move(source), center)),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()) {
    setObjectName(QStringLiteral("KeyboardViewController"));
    setFixedSize(kContentWidth, kContentHeight);
    viewDidLoad();
}

KeyboardViewController::~KeyboardViewController() {
    // The watch thread posts into this object: end it before the observers go.
    rfDeviceMonitor->stop();
    if (deviceWatchThread_.joinable()) {
        deviceWatchThread_.join();
    }
    if (deviceWatchStarted_) {
        gRunningDeviceWatches = 0;
    }
    center_->removeObservers(this);
}

void KeyboardViewController::viewDidLoad() {
    window()->setWindowTitle(keyboardTitle);
    initViewUI();
    registerNotification();
}

void KeyboardViewController::viewDidAppear() {
    window()->setWindowTitle(keyboardTitle);
    initHIDDevice();
}

void KeyboardViewController::viewDidDisappear() {
    // The shared colour panel belongs to the lighting pages; nothing is open without them.
}

void KeyboardViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    viewDidAppear();
}

void KeyboardViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    viewDidDisappear();
}

void KeyboardViewController::postToMainThread(
    void (KeyboardViewController::*handler)(const Notification&), const Notification& notification) {
    // Queued calls run in posting order and are dropped if this object is gone.
    QMetaObject::invokeMethod(
        this, [this, handler, notification] { (this->*handler)(notification); },
        Qt::QueuedConnection);
}

void KeyboardViewController::initHIDDevice() {
    // One watch per process: one watch thread and one observer per notification. The watch
    // ends with the controller that started it.
    if (deviceWatchStarted_) {
        return;
    }
    int expected = 0;
    if (!gRunningDeviceWatches.compare_exchange_strong(expected, 1)) {
        return;
    }
    deviceWatchStarted_ = true;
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
    deviceWatchThread_ = std::thread([monitor = rfDeviceMonitor.get()] { monitor->start(); });
}

int KeyboardViewController::runningDeviceWatches() {
    return gRunningDeviceWatches.load();
}

void KeyboardViewController::registerNotification() {
    struct Route {
        const char* name;
        void (KeyboardViewController::*handler)(const Notification&);
    };
    static constexpr Route kRoutes[] = {
        {"customKeywindowCloseDid", &KeyboardViewController::customKeywindowCloseDid},
        {"keyboardKeyAction", &KeyboardViewController::keyboardKeyAction},
        {"customKeyFuncAction", &KeyboardViewController::customKeyFuncAction},
        {"ShowKeyboardToolTipWnd", &KeyboardViewController::ShowKeyboardToolTipWnd},
        {"colorButtonAction", &KeyboardViewController::colorButtonAction},
        {"selectButtonAction", &KeyboardViewController::selectButtonAction},
        {"textButtonAction", &KeyboardViewController::textButtonAction},
        {"keyTableItemViewEdit", &KeyboardViewController::keyTableItemViewEdit},
        {"MenuItemMouseUpAction", &KeyboardViewController::MenuItemMouseUpAction},
        {"windowWillClose", &KeyboardViewController::windowClose},
    };
    for (const Route& route : kRoutes) {
        const auto handler = route.handler;
        center_->addObserver(
            QString::fromLatin1(route.name),
            [this, handler](const Notification& n) { (this->*handler)(n); }, this);
    }
}

void KeyboardViewController::tableViewSelectionDidChange(PageListTable* table) {
    if (table == nullptr) {
        return;
    }
    const int row = table->selectedRow();
    const QString& id = table->identifier();
    if (id == QLatin1String("keyprofilelist")) {
        if (row >= 0) {
            setKeyProfileTableSelect(row);
            selectProfileIndex(row);
        }
    } else if (id == QLatin1String("lightmode")) {
        if (row >= 0) {
            setLightModeTableSelect(row);
            setBacklightMode(row);
        }
    } else if (id == QLatin1String("userlightlist")) {
        if (row >= 0) {
            loadUserLightInfo(row);
        }
    } else if (id == QLatin1String("macrolist")) {
        if (row >= 0) {
            loadMacroRecordData(row);
        }
    }
}

void KeyboardViewController::customKeywindowCloseDid(const Notification&) {
    loadKeyMacroData();
}

void KeyboardViewController::windowClose(const Notification&) {}
