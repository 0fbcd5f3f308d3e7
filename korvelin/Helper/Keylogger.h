#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QKeyEvent;
class LocalKeyMonitor;

// Process-wide key input observer. It watches every key press and release that reaches the
// application (the window system's key events, whose native scan codes name the physical key)
// and feeds them, as HID keyboard usages, into the shared input state of CallBackFunctions.
// One key event may reach an application filter several times (propagation to parent widgets,
// several filters); each keystroke is counted once. Auto-repeated presses count as presses;
// auto-repeated releases are ignored because the key is still held.
class Keylogger : public QObject {
    Q_OBJECT

public:
    // Usage page / usage pairs of the input sources watched, in order.
    struct MatchingEntry {
        std::uint32_t deviceUsagePage;
        std::uint32_t deviceUsage;
    };

    // Prints "Can't create manager" and ends the process with status 1 when there is no
    // application object to observe; prints the watched sources ("dll ..."), and prints
    // "Can't open HID!" when the platform gives no native scan codes (no value will arrive).
    Keylogger();
    ~Keylogger() override;

    Keylogger(const Keylogger&) = delete;
    Keylogger& operator=(const Keylogger&) = delete;

    // Starts observing: installs the application-wide filter. Nothing is observed before.
    void scheduleWithRunLoop();
    bool isScheduled() const { return scheduled_; }

    const std::vector<MatchingEntry>& deviceList() const { return deviceList_; }

    // Whether the platform delivers native scan codes (xcb and wayland do, offscreen does not).
    static bool platformDeliversScanCodes();

    // Takes one event into the shared state. Returns the serial number (> 0) of the keystroke
    // the event belongs to when it is a counted key press or release, 0 for any other event.
    // A second delivery of the same keystroke returns the same serial and changes nothing.
    std::uint64_t observe(QEvent* event);

    // Installs a local key monitor: the handler runs once for every counted keystroke, after
    // the shared state has been updated from it, while the returned object lives. The event is
    // always passed on unchanged.
    std::unique_ptr<LocalKeyMonitor> addLocalMonitorForKeyEvents(
        std::function<void(QKeyEvent*)> handler);

    // Serial number of the most recent counted keystroke (0 before the first).
    std::uint64_t latestSerial() const { return serialCounter_; }

    // Releases every key still held, as the input source does for keys let go: the window
    // system sends the releases to whichever application is active, so when this application
    // stops being active the keys are taken as released (no local monitor is told).
    void releaseHeldKeys();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct KeystrokeId {
        int type = 0;
        std::uint32_t nativeScanCode = 0;
        std::uint64_t timestamp = 0;
        bool autoRepeat = false;
        bool operator==(const KeystrokeId&) const = default;
    };

    std::vector<MatchingEntry> deviceList_;
    bool scheduled_ = false;
    bool haveLast_ = false;
    KeystrokeId last_;
    std::uint64_t lastSerial_ = 0;  // serial of last_, 0 when it was not counted
    std::uint64_t serialCounter_ = 0;
    std::vector<std::uint16_t> held_;  // usages pressed and not yet released, in press order
};

// A local key-event monitor (see Keylogger::addLocalMonitorForKeyEvents). Removing it is
// destroying it.
class LocalKeyMonitor : public QObject {
    Q_OBJECT

public:
    LocalKeyMonitor(Keylogger& keylogger, std::function<void(QKeyEvent*)> handler);
    ~LocalKeyMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Keylogger& keylogger_;
    std::function<void(QKeyEvent*)> handler_;
    std::uint64_t lastHandled_ = 0;
};
