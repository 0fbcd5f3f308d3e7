#include "WordEllipsis.h"

#include <QTextBoundaryFinder>

namespace fimbrel {

namespace {
const QString kEllipsis = QStringLiteral("...");
}

QString elideAtWord(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width) return text;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    QString best;
    for (qsizetype at = words.toNextBoundary(); at > 0; at = words.toNextBoundary()) {
        if (!(words.boundaryReasons() & QTextBoundaryFinder::EndOfItem)) continue;
        const QString candidate = text.left(at).trimmed() + kEllipsis;
        if (metrics.horizontalAdvance(candidate) > width) break;
        best = candidate;
    }
    if (!best.isEmpty()) return best;
    // No whole word fits: cut inside the first one.
    QString cut = text;
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + kEllipsis) > width) cut.chop(1);
    return cut.isEmpty() ? QString() : cut + kEllipsis;
}

}  // namespace fimbrel
