#pragma once

#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include "View/KeyboardVIew/control/KeyItem.h"

class QPainter;

// One key of the function picker, painted by the picker: its label centred inside the border
// (white on grey, black on the orange of a selected cell) or its icon, 20 x 20, on an orange
// background while selected and grey otherwise, with a 3-point border that turns orange-brown while the
// mouse is over it. The picker sets hover and selection and posts the cell's key code when it is
// clicked.
class KeyFuncView : public KeyItem {
public:
    static constexpr int kBorderWidth = 3;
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

    // Where the label is drawn: inside the border with a small padding, centred and wrapped
    // at word boundaries (kLabelFlags).
    QRectF labelArea() const;
    // The painter's font at the largest size from kLabelLargestPixelSize down to
    // kLabelSmallestPixelSize at which the label fits labelArea().
    QFont labelFont(const QFont& base) const;
    static constexpr int kLabelFlags = Qt::AlignCenter | Qt::TextWordWrap;
    static constexpr int kLabelLargestPixelSize = 11;
    static constexpr int kLabelSmallestPixelSize = 9;
    static constexpr int kLabelPadding = 1;

private:
    QString text_;
    QPixmap icon_;
    int keyCode_;
    bool isHover_ = false;
    bool isSelect_ = false;
};
