#pragma once

#include <QColor>

// Colours shared by the key page's widgets.
namespace keypage {

// Highlight of hovered, selected and assigned keys and of chosen buttons.
inline QColor highlightOrange() { return QColor(202, 81, 0); }
// Border of a hovered picker cell.
inline QColor hoverBorderBrown() { return QColor(180, 81, 0); }
// Unselected layer button.
inline QColor inactiveButtonGrey() { return QColor::fromRgbF(0.2, 0.2, 0.2); }

}  // namespace keypage
