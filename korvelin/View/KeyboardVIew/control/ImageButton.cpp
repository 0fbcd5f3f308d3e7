/*
 * A flat, borderless button that shows a pixmap as its icon at the pixmap's own size and carries
 * an integer tag.
 */
#include "View/KeyboardVIew/control/ImageButton.h"

#include <QIcon>

ImageButton::ImageButton(int tag, QWidget* parent) : QPushButton(parent), tag_(tag) {
    setFlat(true);
    setFocusPolicy(Qt::StrongFocus);  // Tab reaches it; Space presses it
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
}

void ImageButton::setImage(const QString& name, const QPixmap& image) {
    imageName_ = name;
    setIcon(QIcon(image));
    // The device-independent size keeps a high-DPI pixmap at its logical size.
    setIconSize(image.deviceIndependentSize().toSize());
}
