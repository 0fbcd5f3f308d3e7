#pragma once

#include <QColor>
#include <QString>

// Colours of the window, shared by every page and widget.
namespace palette {

// Highlight of hovered, selected and assigned keys, chosen rows and chosen buttons.
inline QColor highlightOrange() { return QColor(202, 81, 0); }
// Orange behind white text (a chosen list row, a hovered button): a shade darker than the
// highlight so that white text keeps a contrast above 4.5:1 (4.6:1).
inline QColor selectionOrange() { return QColor(198, 79, 0); }
// Hovered key without an assignment: a light tint of the highlight.
inline QColor hoverTint() { return QColor(250, 214, 188); }
// Hovered key with an assignment: a lighter highlight.
inline QColor highlightOrangeHover() { return QColor(222, 101, 20); }
// Ring of the selected key: stands out from white and orange keys alike.
inline QColor selectionRing() { return QColor(75, 165, 201); }
inline QColor selectionRingInner() { return QColor(0x1c, 0x1d, 0x21); }
// Border of a hovered picker cell.
inline QColor hoverBorderBrown() { return QColor(180, 81, 0); }
// Unselected layer button.
inline QColor inactiveButtonGrey() { return QColor::fromRgbF(0.2, 0.2, 0.2); }
// Backgrounds: the window's content and a page.
inline QColor windowBackground() { return QColor(0x1c, 0x1d, 0x21); }
inline QColor pageBackground() { return QColor(0x26, 0x28, 0x2d); }
// Text on the backgrounds above (contrast above 4.5:1 on both).
inline QColor text() { return QColor(0xe6, 0xe6, 0xe6); }
// Text of a control that cannot be used (contrast above 4.5:1 on the page background).
inline QColor disabledText() { return QColor(0x9a, 0x9c, 0xa3); }
// Frame of lists and fields.
inline QColor frame() { return QColor(0x3a, 0x3d, 0x44); }
// Surface of buttons and fields.
inline QColor controlSurface() { return QColor(0x33, 0x36, 0x3d); }

// Style sheet of a panel (a QFrame grouping a list or controls of a page): the window's
// background, a frame-coloured border and rounded corners.
inline QString panelStyleSheet() {
    return QStringLiteral("QFrame { background: %1; border: 1px solid %2; border-radius: 6px; }")
        .arg(windowBackground().name(), frame().name());
}

}  // namespace palette
