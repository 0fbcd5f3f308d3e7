#include "View/KeyboardVIew/control/SelectKeyView.h"

#include <QPainter>
#include <QPen>

#include "View/KeyboardVIew/control/KeyPageColors.h"

namespace {
constexpr qreal kDash = 3.0;
constexpr qreal kGap = 1.0;
constexpr qreal kHoverPenWidth = 2.0;
}  // namespace

SelectKeyView::SelectKeyView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SelectKeyView::setKeyCheck(bool on) {
    if (keyCheck_ != on) {
        keyCheck_ = on;
        update();
    }
}

void SelectKeyView::setKeyHover(bool on) {
    if (keyHover_ != on) {
        keyHover_ = on;
        update();
    }
}

void SelectKeyView::paintEvent(QPaintEvent*) {
    if (!keyCheck_ && !keyHover_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (keyHover_) {
        QPen pen(keypage::highlightOrange(), kHoverPenWidth);
        painter.setPen(pen);
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    }
    if (keyCheck_) {
        QPen pen(keypage::highlightOrange(), 1.0);
        pen.setDashPattern({kDash, kGap});
        painter.setPen(pen);
        painter.drawRect(area);
    }
}
