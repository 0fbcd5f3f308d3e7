#pragma once

#include <QPoint>
#include <QWidget>

#include <memory>

#include "Helper/HIDDeviceSource.h"

class KeyboardViewController;
class NotificationCenter;

// The main window: fixed size without a zoom button, movable by its background, centred on
// the screen when first shown. Closing it ends the application (after posting
// "windowWillClose" on the notification centre).
class MainWindowController : public QWidget {
    Q_OBJECT

public:
    explicit MainWindowController(std::unique_ptr<HIDDeviceSource> source = nullptr,
                                  NotificationCenter* center = nullptr);
    ~MainWindowController() override;

    KeyboardViewController* keyboardViewController() const { return content_; }

signals:
    // The window has been shown for the first time.
    void windowShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void centreOnScreen();

    KeyboardViewController* content_;
    NotificationCenter* center_;
    bool centred_ = false;
    bool dragging_ = false;
    QPoint dragOffset_;
};
