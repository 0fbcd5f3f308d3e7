#pragma once
// Single-line text fitting: a text wider than the room is cut after its last whole word that
// still fits together with "..."; a first word that alone is too wide is cut inside.
#include <QFontMetrics>
#include <QString>

namespace fimbrel {

QString elideAtWord(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace fimbrel
