#pragma once
// Single-line text fitting: a text wider than the room is cut at the last break that still
// fits together with "...". Breaks lie at blanks between words and on either side of every
// CJK character (Chinese, Japanese and Korean text has no blanks between words); a first word
// that alone is too wide is cut inside, at a character boundary.
#include <QFontMetrics>
#include <QString>

namespace fimbrel {

QString elideAtWord(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace fimbrel
