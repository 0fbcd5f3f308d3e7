#pragma once

class QWidget;

// Accessible names and descriptions from the text tables. A widget named this way keeps its
// text keys, so that refreshAccessibleTexts() puts them in a new language; a control that shows
// a label names itself from the label's text key in the same call that sets the label.

// Sets the widget's accessible name to text `nameKey` in the current language and, when
// `descriptionKey` is given (> 0), its accessible description to that text.
void setAccessibleText(QWidget* widget, int nameKey, int descriptionKey = 0);
// Sets the widget's tool-tip and accessible name to text `textKey` (for controls that show
// only a picture).
void setToolTipText(QWidget* widget, int textKey);
// Puts every text set by the two calls above, on `root` and the widgets under it, in the
// current language.
void refreshAccessibleTexts(QWidget* root);
