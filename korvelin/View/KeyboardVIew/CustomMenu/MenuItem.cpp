/*
 * A single menu row. It draws its text centred, highlights while it is hovered or focused, and
 * turns a left click released inside it, or Return, Enter or Space, into one notification carrying
 * its menu id. The notification goes through the center given at construction, or the default
 * center when that is null.
 */
#include "View/KeyboardVIew/CustomMenu/MenuItem.h"

#include <QKeyEvent>

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantMap>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/control/ControlAccessible.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"

MenuItem::MenuItem(int menuId, QWidget* parent, NotificationCenter* center)
    : QWidget(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()),
      menuId_(menuId) {
    // StrongFocus lets the row take the focus by Tab or click. The menu's Up and Down handling and
    // the focus highlight in paintEvent both depend on this.
    setFocusPolicy(Qt::StrongFocus);
    installControlAccessible();
}

void MenuItem::setText(const QString& text) {
    text_ = text;
    // The accessible name follows the visible text, so screen readers announce the same label.
    setAccessibleName(text);
    update();
}

void MenuItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isHover_ || hasFocus()) {
        painter.fillRect(rect(), palette::highlightOrange());
    }
    painter.setPen(QColor::fromRgbF(0.8, 0.8, 0.8));
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

void MenuItem::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    isHover_ = true;
    update();
}

void MenuItem::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    isHover_ = false;
    update();
}

void MenuItem::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row, after the pointer was dragged away, chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        choose();
    }
}

void MenuItem::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: choose(); return;
    default: QWidget::keyPressEvent(event);  // the menu moves between rows and closes
    }
}

void MenuItem::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints so the orange focus fill appears; focusOutEvent repaints to remove it.
    update();
}

void MenuItem::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void MenuItem::choose() {
    center_->post(notify::kMenuItemMouseUpAction, QVariantMap{{QStringLiteral("menuid"), menuId_}});
}
