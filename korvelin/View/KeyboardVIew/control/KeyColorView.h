#pragma once

#include <QColor>

#include "View/KeyboardVIew/control/KeyItem.h"

// One key's colour in a lighting picture, painted under the keyboard image (whose key areas are
// transparent): the whole key area in backgroundColor, black at first.
class KeyColorView : public KeyItem {
public:
    KeyColorView(QWidget* owner, const QRect& geometry) : KeyItem(owner, geometry) {}

    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& colour) {
        if (backgroundColor_ != colour) {
            backgroundColor_ = colour;
            update();
        }
    }

private:
    QColor backgroundColor_ = Qt::black;
};
