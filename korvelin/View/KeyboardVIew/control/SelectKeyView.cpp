/*
 * Paints one key's hover and check marks with a painter that the keyboard view supplies, and draws
 * nothing when neither flag is set. Both marks can appear together, with the hover outline drawn
 * first.
 */
#include "View/KeyboardVIew/control/SelectKeyView.h"

#include <QPainter>
#include <QPen>

#include "View/KeyboardVIew/control/Palette.h"

namespace {
constexpr qreal kDash = 3.0;
constexpr qreal kGap = 1.0;
constexpr qreal kHoverPenWidth = 2.0;
constexpr qreal kHoverCornerRadius = 2.5;
}  // namespace

void SelectKeyView::paint(QPainter& painter) const {
    if (!keyCheck_ && !keyHover_) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Strokes on the half-pixel lines just inside the key's pixels stay sharp and inside it.
    const QRectF area = QRectF(geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (keyHover_) {
        painter.setPen(QPen(palette::highlightOrange(), kHoverPenWidth));
        // The 2 px pen is inset another half pixel so its width stays within the key; e.g. a key
        // at 10,10 sized 40x20 gives a hover rect from 11,11 to 49,29.
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), kHoverCornerRadius,
                                kHoverCornerRadius);
    }
    if (keyCheck_) {
        QPen pen(palette::highlightOrange(), 1.0);
        pen.setDashPattern({kDash, kGap});
        painter.setPen(pen);
        painter.drawRect(area);
    }
    painter.restore();
}
