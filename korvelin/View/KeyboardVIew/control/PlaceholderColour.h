#pragma once

#include <QColor>

class QLineEdit;

// Gives `field`'s placeholder text `colour` and keeps it: a style sheet that sets the field's
// text colour makes the placeholder a half-transparent copy of it each time it polishes the
// field (too faint to read on a dark field), and has no property of its own for it.
void keepPlaceholderColour(QLineEdit* field, const QColor& colour);
