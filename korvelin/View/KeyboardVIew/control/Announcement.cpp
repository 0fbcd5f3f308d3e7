/*
 * Sends an accessibility Alert event for a widget, then passes the widget to an optional
 * process-wide observer. setAnnouncementObserver swaps that observer and returns the previous one.
 */
#include "View/KeyboardVIew/control/Announcement.h"

#include <QAccessible>
#include <QWidget>

namespace {

AnnouncementObserver g_observer = nullptr;

}  // namespace

void announce(QWidget* source) {
    QAccessibleEvent alert(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    if (g_observer != nullptr) {
        g_observer(source);
    }
}

AnnouncementObserver setAnnouncementObserver(AnnouncementObserver observer) {
    const AnnouncementObserver previous = g_observer;
    g_observer = observer;
    return previous;
}
