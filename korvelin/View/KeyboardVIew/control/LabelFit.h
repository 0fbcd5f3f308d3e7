#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

// Fitting a short label (a key legend, a picker cell's label) into a fixed area.
namespace labelfit {

// Whether `text` drawn in `font` with the alignment and wrap `flags` stays inside `area`.
inline bool fits(const QFont& font, const QRectF& area, int flags, const QString& text) {
    const QRectF needed = QFontMetricsF(font).boundingRect(area, flags, text);
    constexpr qreal kTolerance = 0.01;  // rounding of the metrics, in pixels
    return needed.width() <= area.width() + kTolerance && needed.height() <= area.height() + kTolerance;
}

// Narrowest stretch (percent of the normal width) a label is condensed to, and the step.
inline constexpr int kNarrowestStretch = 70;
inline constexpr int kStretchStep = 5;

// `base` at the largest pixel size from `largest` down to `smallest` at which `text` fits
// `area`; when none does, at `smallest` condensed just enough (down to kNarrowestStretch), so
// a long word keeps a readable height instead of shrinking further.
inline QFont fitted(QFont base, const QRectF& area, int flags, const QString& text, int largest,
                    int smallest) {
    base.setStretch(QFont::Unstretched);
    for (int size = largest; size >= smallest; --size) {
        base.setPixelSize(size);
        if (fits(base, area, flags, text)) {
            return base;
        }
    }
    base.setPixelSize(smallest);
    for (int stretch = QFont::Unstretched - kStretchStep; stretch >= kNarrowestStretch;
         stretch -= kStretchStep) {
        base.setStretch(stretch);
        if (fits(base, area, flags, text)) {
            return base;
        }
    }
    return base;
}

}  // namespace labelfit
