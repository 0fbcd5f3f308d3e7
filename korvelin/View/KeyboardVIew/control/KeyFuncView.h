#pragma once

#include <QPixmap>
#include <QString>

#include "View/KeyboardVIew/control/KeyItem.h"

class QPainter;

// One key of the function picker, painted by the picker: its label centred in white in a band
// 16 points high (or its icon, 20 x 20), on an orange background while selected and grey
// otherwise, with a 3-point border that turns orange-brown while the mouse is over it. The
// picker sets hover and selection and posts the cell's key code when it is clicked.
class KeyFuncView : public KeyItem {
public:
    static constexpr int kBorderWidth = 3;
    static constexpr int kTextHeight = 16;
    static constexpr int kIconSize = 20;

    // `icon`: image name, empty for a text cell.
    KeyFuncView(QWidget* owner, const QRect& geometry, const QString& label, const QString& icon,
                int keyCode);

    int key_code() const { return keyCode_; }
    // The label of a text cell; empty for an icon cell.
    QString text() const { return text_; }
    bool isHover() const { return isHover_; }
    bool isSelect() const { return isSelect_; }
    void setHover(bool on) { setFlag(isHover_, on); }
    void setSelect(bool on) { setFlag(isSelect_, on); }

    // Draws the cell inside its area, the label in the painter's font at the label size; the
    // painter's state is kept.
    void paint(QPainter& painter) const;

private:
    QString text_;
    QPixmap icon_;
    int keyCode_;
    bool isHover_ = false;
    bool isSelect_ = false;
};
