#include "View/KeyboardVIew/control/FrameSelectView.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

namespace {
// Band colour and dash pattern (in multiples of the pen width).
const QColor kBandGreen(0, 200, 60);
constexpr qreal kDash = 2.0;
constexpr qreal kGap = 1.0;
}  // namespace

void FrameSelectView::setGeometry(const QRect& frame) {
    if (frame == geometry_) {
        return;
    }
    owner_->update(geometry_);
    geometry_ = frame;
    owner_->update(geometry_);
}

bool FrameSelectView::showsBorder() const {
    return geometry_.width() > kMinimumSide && geometry_.height() > kMinimumSide;
}

void FrameSelectView::paint(QPainter& painter) const {
    if (!showsBorder()) {
        return;
    }
    painter.save();
    QPen pen(kBandGreen, kBorderWidth);
    pen.setDashPattern({kDash, kGap});
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path: half its width inside each edge keeps it in the frame.
    constexpr qreal half = kBorderWidth / 2.0;
    painter.drawRect(QRectF(geometry_).adjusted(half, half, -half, -half));
    painter.restore();
}
