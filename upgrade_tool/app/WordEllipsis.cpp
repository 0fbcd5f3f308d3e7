#include "WordEllipsis.h"

#include <vector>

namespace fimbrel {

namespace {

const QString kEllipsis = QStringLiteral("...");

// CJK ideographs, kana, Hangul, CJK punctuation and full-width forms: scripts written without
// blanks, where a line may break between any two characters.
bool isCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

struct CodePoint {
    qsizetype at;  // index of its first UTF-16 unit
    char32_t value;
};

std::vector<CodePoint> codePoints(const QString& text) {
    std::vector<CodePoint> out;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.push_back({i, QChar::surrogateToUcs4(c, text.at(i + 1))});
            i += 2;
        } else {
            out.push_back({i, c.unicode()});
            ++i;
        }
    }
    return out;
}

}  // namespace

QString elideAtWord(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const std::vector<CodePoint> points = codePoints(text);
    // Texts kept at each break, shortest first; the cut widens with every break.
    QString best;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const char32_t before = points[i - 1].value;
        const char32_t here = points[i].value;
        const bool blank = QChar::isSpace(here) && !QChar::isSpace(before);
        if (!blank && !isCjk(before) && !isCjk(here)) continue;
        const QString kept = text.left(points[i].at).trimmed();
        if (kept.isEmpty()) continue;
        const QString candidate = kept + kEllipsis;
        if (metrics.horizontalAdvance(candidate) > width) break;
        best = candidate;
    }
    if (!best.isEmpty()) return best;
    // No whole word fits: cut inside the first one, never inside a character.
    for (std::size_t n = points.size(); n > 0; --n) {
        const QString candidate = text.left(points[n - 1].at) + kEllipsis;
        if (points[n - 1].at > 0 && metrics.horizontalAdvance(candidate) <= width) return candidate;
    }
    return QString();
}

}  // namespace fimbrel
