/*
 * Turns the key events this application receives into HID keyboard values for CallBackFunctions.
 * scheduleWithRunLoop installs a single application-wide filter. observe drops repeated deliveries
 * of one keystroke, maps its native scan code to a usage, calls Handle_IOHIDInputValueCallback and
 * tracks the usages still held. releaseHeldKeys uses that list when the application stops being
 * active. Each counted keystroke gets a serial number. LocalKeyMonitor filters call observe
 * themselves and run their handler once per new serial, so the shared state is current whichever
 * filter sees the event first.
 */
#include "Helper/Keylogger.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "Helper/CallBackFunctions.h"
#include "Helper/KeyloggerScanCodeMap.h"

namespace {

// These pairs are only stored in deviceList_ and printed by the constructor; observe never reads
// them.
constexpr std::uint32_t kUsagePageGenericDesktop = 0x01;
constexpr std::uint32_t kUsageKeyboard = 0x06;
constexpr std::uint32_t kUsageKeypad = 0x07;
constexpr std::uint32_t kUsagePageVendorKeyboard = 0xFF0A;
constexpr std::uint32_t kUsageVendorCollection = 0x01;

}  // namespace

Keylogger::Keylogger() {
    // Without an application object no event filter can be installed, so the process ends here
    // with status 1.
    if (QCoreApplication::instance() == nullptr) {
        std::cout << "Can't create manager" << std::endl;
        std::exit(1);
    }
    deviceList_ = {
        {kUsagePageGenericDesktop, kUsageKeyboard},
        {kUsagePageVendorKeyboard, kUsageVendorCollection},
        {kUsagePageGenericDesktop, kUsageKeypad},
    };
    std::cout << "dll (";
    for (std::size_t i = 0; i < deviceList_.size(); ++i) {
        std::cout << (i == 0 ? "" : ", ") << "{DeviceUsagePage = " << deviceList_[i].deviceUsagePage
                  << "; DeviceUsage = " << deviceList_[i].deviceUsage << ";}";
    }
    std::cout << ")" << std::endl;
    // This only prints a message; construction goes on.
    if (!platformDeliversScanCodes()) {
        std::cout << "Can't open HID!" << std::endl;
    }
}

Keylogger::~Keylogger() {
    // Only a scheduled instance installed the filter, and the application object may already be
    // gone at destruction.
    if (scheduled_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void Keylogger::scheduleWithRunLoop() {
    // Repeated calls do nothing, so the filter and the state connection are each installed once.
    if (scheduled_) {
        return;
    }
    QCoreApplication::instance()->installEventFilter(this);
    // A plain QCoreApplication has no application state, so there only the filter is installed.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive) {
                        releaseHeldKeys();
                    }
                });
    }
    scheduled_ = true;
}

void Keylogger::releaseHeldKeys() {
    // held_ is emptied before any callback runs, so a callback that reaches this method again
    // finds nothing to release. Serial numbers are not touched, so local monitors see nothing.
    const std::vector<std::uint16_t> held = std::exchange(held_, {});
    for (const std::uint16_t usage : held) {
        HIDInputValue value;
        value.usagePage = kUsagePageKeyboard;
        value.usage = usage;
        value.integerValue = kKeyReleased;
        CallBackFunctions::Handle_IOHIDInputValueCallback(this, 0, nullptr, value);
    }
}

bool Keylogger::platformDeliversScanCodes() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

std::uint64_t Keylogger::observe(QEvent* event) {
    if (!scheduled_ || event == nullptr ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
        return 0;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // A second delivery of the same QKeyEvent matches on all four fields.
    const KeystrokeId id{static_cast<int>(key->type()), key->nativeScanCode(), key->timestamp(),
                         key->isAutoRepeat()};
    // The stored serial is returned even when it is 0, so an uncounted event stays uncounted on
    // every delivery.
    if (haveLast_ && id == last_) {
        return lastSerial_;
    }
    haveLast_ = true;
    last_ = id;
    // It is reset before the early returns below, so a new but uncounted event never reuses the
    // previous serial.
    lastSerial_ = 0;

    const bool pressed = key->type() == QEvent::KeyPress;
    if (!pressed && key->isAutoRepeat()) {
        return 0;
    }
    const auto usage = hidUsageForNativeScanCode(key->nativeScanCode());
    HIDInputValue value;
    value.usagePage = kUsagePageKeyboard;
    value.usage = usage.value_or(0);  // an unknown key only stamps the time
    value.integerValue = pressed ? kKeyPressed : kKeyReleased;
    CallBackFunctions::Handle_IOHIDInputValueCallback(this, 0, nullptr, value);
    // An unmapped key still reaches the callback with usage 0, but it gets no serial and is not
    // tracked as held.
    if (!usage) {
        return 0;
    }
    if (pressed) {
        // Auto-repeated presses repeat the usage, so it is added once. For example, holding A
        // keeps one 0x04 entry until its release erases it.
        if (std::find(held_.begin(), held_.end(), *usage) == held_.end()) {
            held_.push_back(*usage);
        }
    } else {
        std::erase(held_, *usage);
    }
    // Pre-increment makes the first serial 1, which keeps 0 free to mean "not counted".
    lastSerial_ = ++serialCounter_;
    return lastSerial_;
}

bool Keylogger::eventFilter(QObject*, QEvent* event) {
    observe(event);
    // Returning false passes every event on unchanged.
    return false;
}

std::unique_ptr<LocalKeyMonitor> Keylogger::addLocalMonitorForKeyEvents(
    std::function<void(QKeyEvent*)> handler) {
    return std::make_unique<LocalKeyMonitor>(*this, std::move(handler));
}

// The monitor holds a reference, so the Keylogger must outlive it.
LocalKeyMonitor::LocalKeyMonitor(Keylogger& keylogger, std::function<void(QKeyEvent*)> handler)
    : keylogger_(keylogger), handler_(std::move(handler)), lastHandled_(keylogger.latestSerial()) {
    // A keystroke still being delivered while the monitor is installed is not reported.
    QCoreApplication::instance()->installEventFilter(this);
}

LocalKeyMonitor::~LocalKeyMonitor() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool LocalKeyMonitor::eventFilter(QObject*, QEvent* event) {
    // Filters installed later run first: bring the shared state up to date before the handler.
    const std::uint64_t serial = keylogger_.observe(event);
    // Repeated deliveries return the same serial and are skipped. Zero covers non-key events,
    // ignored auto-repeated releases, unmapped keys and an unscheduled keylogger. A non-zero
    // serial comes only from KeyPress or KeyRelease, so the cast below targets a QKeyEvent.
    if (serial != 0 && serial != lastHandled_) {
        lastHandled_ = serial;
        // An empty handler still advances lastHandled_.
        if (handler_) {
            handler_(static_cast<QKeyEvent*>(event));
        }
    }
    return false;
}
