#include "View/KeyboardVIew/control/KeyView.h"

#include <QPainter>

#include "View/KeyboardVIew/control/KeyPageColors.h"

KeyView::KeyView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KeyView::setFlag(bool& flag, bool on) {
    if (flag != on) {
        flag = on;
        update();
    }
}

void KeyView::setHover(bool on) { setFlag(isHover_, on); }
void KeyView::setSelect(bool on) { setFlag(isSelect_, on); }
void KeyView::setMacro(bool on) { setFlag(isMacro_, on); }

QColor KeyView::backgroundColor() const {
    return (isHover_ || isSelect_ || isMacro_) ? keypage::highlightOrange() : QColor(Qt::white);
}

void KeyView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}
