/*
 * Builds the application icon by painting one shape at 16, 32, 48, 64 and 128 pixels and adding
 * each pixmap to one QIcon. Qt can then choose the nearest drawn size instead of scaling a single
 * image. Each size is painted in the same 64-unit grid and scaled to fit.
 */
#include "AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace fimbrel {

namespace {

constexpr int kSizes[] = {16, 32, 48, 64, 128};

QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The coordinates below are in a 64 by 64 grid. At size 16 the scale is 0.25, so the 56-unit
    // rounded square becomes 14 pixels wide.
    p.scale(size / 64.0, size / 64.0);

    QLinearGradient cap(0, 4, 0, 60);
    cap.setColorAt(0.0, QColor(60, 110, 180));
    cap.setColorAt(1.0, QColor(20, 40, 80));
    p.setPen(QPen(QColor(140, 190, 255), 2));
    p.setBrush(cap);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);

    QPainterPath arrow;
    arrow.moveTo(32, 12);
    arrow.lineTo(48, 30);
    arrow.lineTo(38, 30);
    arrow.lineTo(38, 42);
    arrow.lineTo(26, 42);
    arrow.lineTo(26, 30);
    arrow.lineTo(16, 30);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 220, 110));
    p.drawPath(arrow);
    p.setPen(QPen(QColor(90, 220, 110), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 50), QPointF(46, 50));
    return pixmap;
}

}  // namespace

QIcon appIcon() {
    QIcon icon;
    for (int size : kSizes) icon.addPixmap(drawIcon(size));
    return icon;
}

}  // namespace fimbrel
