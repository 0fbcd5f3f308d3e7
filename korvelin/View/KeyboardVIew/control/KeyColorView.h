#pragma once

#include <QColor>

#include "View/KeyboardVIew/control/KeyItem.h"

// One key's colour in a lighting picture, painted under the keyboard image (whose key areas are
// transparent): the whole key area in backgroundColor, black at first.
class KeyColorView : public KeyItem {
public:
    KeyColorView(QWidget* owner, const QRect& geometry) : KeyItem(owner, geometry) {}

    QColor backgroundColor() const { return backgroundColor_; }
    // Repaints the key when the colour changes.
    void setBackgroundColor(const QColor& color) {
        if (color != backgroundColor_) {
            backgroundColor_ = color;
            update();
        }
    }

private:
    QColor backgroundColor_{Qt::black};
};
