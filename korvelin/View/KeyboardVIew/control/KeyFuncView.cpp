/*
 * Paints one picker cell. It fills the rectangle, orange when selected and grey otherwise, and
 * draws a border inset by half its width, brown when hovered. Inside that it draws either the
 * label, in a font fitted to the area within the border and padding, or a pre-scaled icon centred
 * in the cell. The constructor keeps the label only when no icon path is given, so a cell shows
 * one or the other.
 */
#include "View/KeyboardVIew/control/KeyFuncView.h"

#include <QPainter>

#include "View/KeyboardVIew/control/LabelFit.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {
const QColor kCellGrey = QColor(80, 80, 80);
const QColor kBorderGrey = QColor(180, 180, 180);
}  // namespace

KeyFuncView::KeyFuncView(QWidget* owner, const QRect& geometry, const QString& label,
                         const QString& icon, int keyCode)
    : KeyItem(owner, geometry), keyCode_(keyCode) {
    if (icon.isEmpty()) {
        text_ = label;
    } else {
        // The icon is scaled once here to fit a kIconSize square, keeping its aspect ratio, so
        // paint only has to centre it.
        icon_ =
            QPixmap(icon).scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
}

void KeyFuncView::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect area = geometry();
    painter.fillRect(area, isSelect_ ? palette::highlightOrange() : kCellGrey);
    QPen border(isHover_ ? palette::hoverBorderBrown() : kBorderGrey, kBorderWidth);
    border.setJoinStyle(Qt::MiterJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    const qreal half = kBorderWidth / 2.0;
    painter.drawRect(QRectF(area).adjusted(half, half, -half, -half));
    if (!text_.isEmpty()) {
        painter.setFont(labelFont(painter.font()));
        // White on the grey (8:1); on the orange of a selection only black reaches 4.5:1.
        painter.setPen(isSelect_ ? QColor(Qt::black) : QColor(Qt::white));
        painter.drawText(labelArea(), kLabelFlags, text_);
    }
    if (!icon_.isNull()) {
        // Centred in a centred 20 x 20 box.
        const QRect box(area.x() + (area.width() - kIconSize) / 2,
                        area.y() + (area.height() - kIconSize) / 2, kIconSize, kIconSize);
        const QSize size = icon_.deviceIndependentSize().toSize();
        // An icon 12 high in the 20-high box is drawn (20 - 12) / 2 = 4 pixels below the box's
        // top; a full-size icon gets no offset.
        painter.drawPixmap(box.x() + (kIconSize - size.width()) / 2,
                           box.y() + (kIconSize - size.height()) / 2, icon_);
    }
    painter.restore();
}

QRectF KeyFuncView::labelArea() const {
    // The label stays clear of the border and the padding on every side.
    const qreal inset = kBorderWidth + kLabelPadding;
    return QRectF(geometry()).adjusted(inset, inset, -inset, -inset);
}

QFont KeyFuncView::labelFont(const QFont& base) const {
    // labelfit picks a font between the largest and smallest pixel sizes for this text in
    // labelArea, starting from the painter's current font.
    return labelfit::fitted(base, labelArea(), kLabelFlags, text_, kLabelLargestPixelSize,
                            kLabelSmallestPixelSize);
}
