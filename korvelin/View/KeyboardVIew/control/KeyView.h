#pragma once

#include <QColor>

#include "View/KeyboardVIew/control/KeyItem.h"

// One key of the key picture, painted under the keyboard image (whose key areas are
// transparent): orange while carrying an assignment, white otherwise, each a shade lighter
// while hovered. The selection is no fill: the picture rings the selected key. The picture
// decides hover and selection; the item holds the state and gives the colour.
class KeyView : public KeyItem {
public:
    KeyView(QWidget* owner, const QRect& geometry) : KeyItem(owner, geometry) {}

    bool isHover() const { return isHover_; }
    bool isSelect() const { return isSelect_; }
    bool isMacro() const { return isMacro_; }
    void setHover(bool on) { setFlag(isHover_, on); }
    void setSelect(bool on) { setFlag(isSelect_, on); }
    void setMacro(bool on) { setFlag(isMacro_, on); }

    // The colour the key's area is painted in now.
    QColor backgroundColor() const;

private:
    bool isHover_ = false;
    bool isSelect_ = false;
    bool isMacro_ = false;
};
