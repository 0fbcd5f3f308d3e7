#include "View/KeyboardVIew/control/FrameSelectView.h"

#include <QPainter>
#include <QPen>

namespace {
// Band colour and dash pattern (in multiples of the pen width).
const QColor kBandGreen(0, 200, 60);
constexpr qreal kDash = 2.0;
constexpr qreal kGap = 1.0;
}  // namespace

FrameSelectView::FrameSelectView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frameSelectView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

bool FrameSelectView::showsBorder() const {
    return width() > kMinimumSide && height() > kMinimumSide;
}

void FrameSelectView::paintEvent(QPaintEvent*) {
    if (!showsBorder()) {
        return;
    }
    QPainter painter(this);
    QPen pen(kBandGreen, kBorderWidth);
    pen.setDashPattern({kDash, kGap});
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path: half its width inside each edge keeps it in the bounds.
    constexpr qreal half = kBorderWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}
