#include "View/KeyboardVIew/control/SelectButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/control/ControlAccessible.h"
#include "View/KeyboardVIew/control/NotificationNames.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
constexpr qreal kCornerRadius = 4.0;

bool activatesButton(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
           event->key() == Qt::Key_Space;
}

bool releasedInside(const QWidget& widget, QMouseEvent* event) {
    return event->button() == Qt::LeftButton && widget.rect().contains(event->position().toPoint());
}
}  // namespace

SelectButton::SelectButton(int tag, QWidget* parent, NotificationCenter* center)
    : QWidget(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()),
      tag_(tag),
      backgroundColor_(palette::inactiveButtonGrey()) {
    setFocusPolicy(Qt::StrongFocus);
    installControlAccessible();
}

void SelectButton::setTitle(const QString& title) {
    title_ = title;
    setAccessibleName(title);
    update();
}

void SelectButton::setBackgroundColor(const QColor& colour) {
    backgroundColor_ = colour;
    update();
}

void SelectButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor_);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, title_);
}

void SelectButton::mouseReleaseEvent(QMouseEvent* event) {
    if (releasedInside(*this, event)) {
        center_->post(notify::kSelectButtonAction, tag_);
    }
}

TextButton::TextButton(int tag, QWidget* parent, NotificationCenter* center)
    : QWidget(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()),
      tag_(tag),
      textColor_(Qt::white) {
    setFocusPolicy(Qt::StrongFocus);
    installControlAccessible();
}

void TextButton::setTitle(const QString& title) {
    title_ = title;
    setAccessibleName(title);
    update();
}

void TextButton::setTextColor(const QColor& colour) {
    textColor_ = colour;
    update();
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(textColor_);
    painter.drawText(rect(), Qt::AlignCenter, title_);
}

void TextButton::mouseReleaseEvent(QMouseEvent* event) {
    if (releasedInside(*this, event)) {
        center_->post(notify::kTextButtonAction, tag_);
    }
}

void SelectButton::keyPressEvent(QKeyEvent* event) {
    if (activatesButton(event)) {
        center_->post(notify::kSelectButtonAction, tag_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TextButton::keyPressEvent(QKeyEvent* event) {
    if (activatesButton(event)) {
        center_->post(notify::kTextButtonAction, tag_);
        return;
    }
    QWidget::keyPressEvent(event);
}
