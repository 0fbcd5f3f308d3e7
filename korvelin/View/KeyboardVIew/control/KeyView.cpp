#include "View/KeyboardVIew/control/KeyView.h"

#include "View/KeyboardVIew/control/KeyPageColors.h"

QColor KeyView::backgroundColor() const {
    return (isHover_ || isSelect_ || isMacro_) ? keypage::highlightOrange() : QColor(Qt::white);
}
