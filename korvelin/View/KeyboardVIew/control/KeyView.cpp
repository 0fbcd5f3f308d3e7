#include "View/KeyboardVIew/control/KeyView.h"

#include "View/KeyboardVIew/control/Palette.h"

QColor KeyView::backgroundColor() const {
    // Orange means "assigned" only; the selection is the picture's ring over the key.
    if (isMacro_) {
        return isHover_ ? palette::highlightOrangeHover() : palette::highlightOrange();
    }
    return isHover_ ? palette::hoverTint() : QColor(Qt::white);
}
