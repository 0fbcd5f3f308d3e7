/*
 * Implements buttons that post their notification with their tag when clicked or activated from
 * the keyboard. TaggedButton handles input, focus and the accessible name; SelectButton paints a
 * filled rounded background with a white title, and TextButton paints only the title in its
 * colour.
 */
#include "View/KeyboardVIew/control/SelectButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/control/ControlAccessible.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
constexpr qreal kCornerRadius = 4.0;
}  // namespace

// Without a given centre the default one is used, so center_ is never null.
TaggedButton::TaggedButton(int tag, QString notification, QWidget* parent, NotificationCenter* center)
    : QWidget(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()),
      notification_(std::move(notification)),
      tag_(tag) {
    setFocusPolicy(Qt::StrongFocus);
    installControlAccessible();
}

void TaggedButton::setTitle(const QString& title) {
    title_ = title;
    setAccessibleName(title);
    update();
}

void TaggedButton::mouseReleaseEvent(QMouseEvent* event) {
    // Posting only when the release lands inside lets the user cancel a click by dragging off the
    // button before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        center_->post(notification_, tag_);
    }
}

void TaggedButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        center_->post(notification_, tag_);
        // Returning here leaves the event accepted, so the key does not reach a parent; other keys
        // go to QWidget's handler, which ignores them and lets them propagate.
        return;
    }
    QWidget::keyPressEvent(event);
}

SelectButton::SelectButton(int tag, QWidget* parent, NotificationCenter* center)
    : TaggedButton(tag, notify::kSelectButtonAction, parent, center),
      backgroundColor_(palette::inactiveButtonGrey()) {}

void SelectButton::setBackgroundColor(const QColor& colour) {
    backgroundColor_ = colour;
    update();
}

void SelectButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor_);
    // The whole rect is filled with 4 px corners and no border.
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, title());
}

TextButton::TextButton(int tag, QWidget* parent, NotificationCenter* center)
    : TaggedButton(tag, notify::kTextButtonAction, parent, center), textColor_(Qt::white) {}

void TextButton::setTextColor(const QColor& colour) {
    textColor_ = colour;
    update();
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(textColor_);
    painter.drawText(rect(), Qt::AlignCenter, title());
}
