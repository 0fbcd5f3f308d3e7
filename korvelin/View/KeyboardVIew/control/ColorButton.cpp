/*
 * A painted colour button whose hover, pressed and isDiasble flags are turned into paint colours
 * by fillColor and borderColor. A left press marks it down; a release inside it, or Return, Enter
 * or Space, posts kColorButtonAction with its tag to its notification center. acceptsClicks
 * combines the isDiasble flag with the widget's enabled state, and changeEvent clears hover and
 * press when the widget is disabled.
 */
#include "View/KeyboardVIew/control/ColorButton.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/control/ControlAccessible.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
constexpr qreal kDisabledAlpha = 0.5;
constexpr qreal kPressedAlpha = 0.9;
constexpr qreal kCornerRadius = 3.0;
const QColor kDisabledBorder(128, 128, 128);
const QColor kNormalBorder(180, 180, 180);
}  // namespace

QColor ColorButton::initialColor() { return palette::highlightOrange(); }

ColorButton::ColorButton(int tag, QWidget* parent, NotificationCenter* center)
    : QWidget(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()),
      tag_(tag),
      btnColor_(initialColor()) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    installControlAccessible();
}

void ColorButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) {
        // The base handler ignores the event, so other keys propagate to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    if (acceptsClicks()) {
        center_->post(notify::kColorButtonAction, tag_);
    }
}

void ColorButton::setBtnColor(const QColor& colour) {
    btnColor_ = colour;
    update();
}

void ColorButton::setDiasble(bool on) {
    if (isDiasble_ != on) {
        isDiasble_ = on;
        if (on) {
            // Dropping a press in progress means the following release posts nothing, because
            // mouseReleaseEvent requires isDown_.
            isDown_ = false;
        }
        update();
    }
}

QColor ColorButton::fillColor() const {
    QColor fill = btnColor_;
    if (isDiasble_) {
        fill.setAlphaF(kDisabledAlpha);
    } else if (isDown_) {
        fill.setAlphaF(kPressedAlpha);
    }
    return fill;
}

QColor ColorButton::borderColor() const {
    if (isDiasble_) {
        return kDisabledBorder;
    }
    return isHover_ ? palette::hoverBorderBrown() : kNormalBorder;
}

bool ColorButton::acceptsClicks() const { return !isDiasble_ && isEnabled(); }

void ColorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on the path, so insetting by half the 3 px width keeps it inside the
    // widget: a 40×20 widget draws the rectangle from (1.5, 1.5), 37×17.
    const qreal inset = kBorderWidth / 2.0;
    const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(borderColor(), kBorderWidth));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(area, kCornerRadius, kCornerRadius);
}

void ColorButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    isHover_ = true;
    update();
}

void ColorButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    isHover_ = false;
    update();
}

void ColorButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !acceptsClicks()) {
        return;
    }
    isDown_ = true;
    update();
}

void ColorButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isDown_) {
        return;
    }
    isDown_ = false;
    update();
    // A release outside the button cancels the click; acceptsClicks is checked again because the
    // button may have been disabled during the press.
    if (acceptsClicks() && rect().contains(event->position().toPoint())) {
        center_->post(notify::kColorButtonAction, tag_);
    }
}

void ColorButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A disabled widget gets no mouse events, so hover and press would stay set without this; they
    // are cleared here instead of waiting for leave or release.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        isDown_ = false;
        isHover_ = false;
        update();
    }
}
