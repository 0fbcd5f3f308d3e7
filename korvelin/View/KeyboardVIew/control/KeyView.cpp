#include "View/KeyboardVIew/control/KeyView.h"

#include "View/KeyboardVIew/control/Palette.h"

QColor KeyView::backgroundColor() const {
    return (isHover_ || isSelect_ || isMacro_) ? palette::highlightOrange() : QColor(Qt::white);
}
