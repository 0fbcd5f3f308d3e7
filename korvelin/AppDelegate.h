#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class Keylogger;
class QAction;
class QMenu;
class QSystemTrayIcon;

// Process start and end: the input-permission check and its poll, the key input monitor and
// the status-area item with its quit menu. The main window is created by the caller.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Interval of the permission poll.
    static constexpr int kPrivilegePollIntervalMs = 3000;

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The process's key input monitor, created on first use and kept until the process ends.
    // Needs the application object.
    static Keylogger& keylogger();

    // Whether key input can be observed: the platform delivers the keys' native scan codes.
    static bool isProcessTrusted();

    // Start-up, in order: permission check, permission poll, input monitor, status-area item
    // (when the desktop has a status area).
    void applicationDidFinishLaunching();
    // Asks the application to end; nothing else is cleaned up.
    void applicationWillTerminate();
    // The status-area menu's quit action.
    void clickQuit();

    // One tick of the permission poll: prints "ACCESS_ENABLED" with "true" or "false"; once
    // trusted prints the monitoring line and stops the poll.
    void privilegeMonitorTick();
    bool privilegeMonitorRunning() const;

    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    QMenu* quickButton() const { return quickButton_.get(); }

private:
    void startPrivilegeMonitor();
    void createStatusItem();

    QTimer privilegeTimer_;
    std::unique_ptr<QMenu> quickButton_;
    QPointer<QAction> quickQuit_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
};
