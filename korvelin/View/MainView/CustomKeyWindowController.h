#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "View/KeyboardVIew/CustomKeyViewController.h"

class Keylogger;
class NotificationCenter;

// The custom-function window: application-modal (the main window takes no input while it is
// open), without a zoom button, moved by dragging its background, centred when opened, and
// destroyed when closed. Its content works on the key, profile and layer handed over when it
// was created; closing it, by Save or by its close button, posts "customKeywindowCloseDid".
class CustomKeyWindowController : public QWidget {
    Q_OBJECT

public:
    CustomKeyWindowController(CustomKeyTarget target, Keylogger* keylogger, NotificationCenter* center,
                              QWidget* parent = nullptr);

    // Creates the window on `target` over `parent` and shows it modally, centred on the parent
    // (or the screen). Returns the window, which deletes itself when closed.
    static CustomKeyWindowController* open(QWidget* parent, CustomKeyTarget target, Keylogger* keylogger,
                                           NotificationCenter* center = nullptr);

    CustomKeyViewController* contentViewController() const { return content_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void centre();

    QPointer<CustomKeyViewController> content_;
    QPoint dragOffset_;
    bool dragging_ = false;
};
