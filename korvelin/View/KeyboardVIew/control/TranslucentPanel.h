#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

// Fills a floating window's area as a rounded, partly transparent grey panel (the key menu and
// the key tool-tip). grey and opacity are 0..1; radius is in pixels.
inline void paintTranslucentPanel(QPainter& painter, const QRectF& area, double grey, double opacity,
                                  qreal radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor background = QColor::fromRgbF(grey, grey, grey);
    background.setAlphaF(opacity);
    painter.setBrush(background);
    painter.drawRoundedRect(area, radius, radius);
}
