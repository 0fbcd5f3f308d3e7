#pragma once

#include "View/KeyboardVIew/control/KeyItem.h"

class QPainter;

// The layer of one key over the keyboard image: a thin orange outline while the mouse is over
// the key (keyHover) and a dashed orange rectangle (dash 3, gap 1) while the key is checked
// (keyCheck).
class SelectKeyView : public KeyItem {
public:
    SelectKeyView(QWidget* owner, const QRect& geometry) : KeyItem(owner, geometry) {}

    bool keyCheck() const { return keyCheck_; }
    bool keyHover() const { return keyHover_; }
    void setKeyCheck(bool on) { setFlag(keyCheck_, on); }
    void setKeyHover(bool on) { setFlag(keyHover_, on); }

    // Draws the marks the key has now inside its area; the painter's state is kept.
    void paint(QPainter& painter) const;

private:
    bool keyCheck_ = false;
    bool keyHover_ = false;
};
