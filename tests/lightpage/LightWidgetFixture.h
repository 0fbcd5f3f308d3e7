/*
 * Lighting page tests use these helpers to record notifications and to feed synthetic mouse input.
 * The recorder puts one observer per watched name on the center, keyed by its own address, and
 * takes them all off when it is destroyed. Each mouse helper builds a Qt event at a widget-local
 * point, maps that point to global coordinates, and delivers it at once through sendEvent.
 */
#pragma once

// Pieces shared by the lighting page tests: a recorder of notifications and synthetic mouse
// events.

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

#include <vector>

#include "Helper/NotificationCenter.h"

// Every post of the watched names, in order.
class NotificationRecorder {
public:
    NotificationRecorder(NotificationCenter& center, const std::vector<QString>& names)
        : center_(center) {
        for (const QString& name : names) {
            // A name given twice gets two observers, so each of its posts is recorded twice.
            center_.addObserver(
                name, [this](const Notification& n) { posts.push_back(n); }, this);
        }
    }
    // The observers' lambdas capture this, so they must be removed before the recorder's storage
    // goes away.
    ~NotificationRecorder() { center_.removeObservers(this); }

    std::vector<Notification> posts;

private:
    NotificationCenter& center_;
};

inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF local,
                      Qt::MouseButton button = Qt::NoButton) {
    // Only a press reports the button as held. A release or move carries no held buttons, as after
    // the button is let go.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
                                                                   : Qt::MouseButtons();
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
inline void mouseEnter(QWidget* widget, QPointF local) {
    QEnterEvent event(local, local, widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}
inline void mouseLeave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}
inline void mousePress(QWidget* w, QPointF p) {
    sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton);
}
inline void mouseRelease(QWidget* w, QPointF p) {
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton);
}
inline void mouseClick(QWidget* w, QPointF p) {
    mousePress(w, p);
    mouseRelease(w, p);
}
