#include "View/KeyboardVIew/control/KeyFuncView.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantMap>

#include "Helper/NotificationCenter.h"
#include "View/KeyboardVIew/control/KeyPageColors.h"
#include "View/KeyboardVIew/control/KeyPageNotifications.h"

namespace {
constexpr int kLabelPixelSize = 11;
const QColor kCellGrey = QColor(80, 80, 80);
const QColor kBorderGrey = QColor(180, 180, 180);
}  // namespace

KeyFuncView::KeyFuncView(const QString& label, const QString& icon, int keyCode, QWidget* parent,
                         NotificationCenter* center)
    : QWidget(parent),
      center_(center != nullptr ? center : &NotificationCenter::defaultCenter()),
      keyCode_(keyCode) {
    setObjectName(QStringLiteral("KeyFuncView_%1").arg(keyCode));
    if (icon.isEmpty()) {
        textView_ = new QLabel(label, this);
        textView_->setAlignment(Qt::AlignCenter);
        textView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont font = textView_->font();
        font.setPixelSize(kLabelPixelSize);
        textView_->setFont(font);
        textView_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    } else {
        iconView_ = new QLabel(this);
        iconView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        iconView_->setPixmap(QPixmap(icon).scaled(kIconSize, kIconSize, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation));
        iconView_->setAlignment(Qt::AlignCenter);
    }
}

QString KeyFuncView::text() const {
    return textView_ != nullptr ? textView_->text() : QString();
}

void KeyFuncView::setSelect(bool on) {
    if (isSelect_ != on) {
        isSelect_ = on;
        update();
    }
}

void KeyFuncView::resizeEvent(QResizeEvent*) {
    if (textView_ != nullptr) {
        textView_->setGeometry(0, (height() - kTextHeight) / 2, width(), kTextHeight);
    }
    if (iconView_ != nullptr) {
        iconView_->setGeometry((width() - kIconSize) / 2, (height() - kIconSize) / 2, kIconSize,
                               kIconSize);
    }
}

void KeyFuncView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), isSelect_ ? keypage::highlightOrange() : kCellGrey);
    QPen pen(isHover_ ? keypage::hoverBorderBrown() : kBorderGrey, kBorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = kBorderWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

void KeyFuncView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    isHover_ = true;
    update();
}

void KeyFuncView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    isHover_ = false;
    update();
}

void KeyFuncView::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void KeyFuncView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = false;
    center_->post(keypage::kCustomKeyFuncAction, QVariantMap{{QStringLiteral("key_code"), keyCode_}});
}
