#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

// Keeps the title of a fixed-width button whole when the desktop's text size makes it wider
// than the button: the title is drawn in the parent's font, or in a smaller size of it (down to
// kSmallestTitleShare of it) that fits. Follows the title, the button's size and the parent's
// font.
inline constexpr double kSmallestTitleShare = 0.7;
void keepTitleInside(QAbstractButton* button);
// The same for a widget that paints `title()` across its whole width in its own font.
void keepTitleInside(QWidget* widget, std::function<QString()> title);
