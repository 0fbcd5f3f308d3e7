#include "View/KeyboardVIew/control/KeyboardPicture.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

KeyboardPicture::KeyboardPicture(QWidget* parent) : QWidget(parent) {}

void KeyboardPicture::buildPicture(int type, const QPixmap& image, const std::vector<KeyData>& keys) {
    image_ = image;
    keys_ = keys;
    keyboardType_ = type;
    isEvent_ = true;
    bCreateImageView_ = true;
    if (!image.isNull()) {
        setFixedSize(image.deviceIndependentSize().toSize());
    }
    selectViews_.clear();
    selectViews_.reserve(keys_.size());
    for (int i = 0; i < keyCount(); ++i) {
        selectViews_.emplace_back(this, keyGeometry(i));
    }
    update();
}

SelectKeyView* KeyboardPicture::selectKeyView(int layoutIndex) {
    return validIndex(layoutIndex) ? &selectViews_[static_cast<std::size_t>(layoutIndex)] : nullptr;
}

const SelectKeyView* KeyboardPicture::selectKeyView(int layoutIndex) const {
    return validIndex(layoutIndex) ? &selectViews_[static_cast<std::size_t>(layoutIndex)] : nullptr;
}

QRectF KeyboardPicture::keyRectInView(int layoutIndex) const {
    if (!validIndex(layoutIndex)) {
        return {};
    }
    const KeyRect& r = keys_[static_cast<std::size_t>(layoutIndex)].rect;
    return QRectF(r.x, height() - r.y - r.height, r.width, r.height);
}

int KeyboardPicture::keyIndexAt(QPointF point) const {
    const double x = point.x();
    const double y = height() - point.y();  // picture coordinates grow upward
    for (const KeyData& key : keys_) {
        if (key.rect.contains(x, y)) {
            return key.index;
        }
    }
    return -1;
}

void KeyboardPicture::setHoverTracking(bool on) {
    hoverTracking_ = on;
    setMouseTracking(on);
}

void KeyboardPicture::updateKey(int layoutIndex) {
    if (validIndex(layoutIndex)) {
        update(selectViews_[static_cast<std::size_t>(layoutIndex)].geometry());
    }
}

QColor KeyboardPicture::keyFillColor(int) const { return {}; }

void KeyboardPicture::paintKeyOverlay(QPainter& painter, int layoutIndex) const {
    selectViews_[static_cast<std::size_t>(layoutIndex)].paint(painter);
}

void KeyboardPicture::hoverLeftKey(int) {}
void KeyboardPicture::hoverEnteredKey(int) {}

void KeyboardPicture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    const auto meetsDirty = [&](int i) {
        return selectViews_[static_cast<std::size_t>(i)].geometry().intersects(dirty);
    };
    for (int i = 0; i < keyCount(); ++i) {
        if (!meetsDirty(i)) {
            continue;
        }
        const QColor fill = keyFillColor(i);
        if (fill.isValid()) {
            painter.fillRect(selectViews_[static_cast<std::size_t>(i)].geometry(), fill);
        }
    }
    if (!image_.isNull()) {
        painter.drawPixmap(0, 0, image_);
    }
    for (int i = 0; i < keyCount(); ++i) {
        if (meetsDirty(i)) {
            paintKeyOverlay(painter, i);
        }
    }
}

void KeyboardPicture::mouseMoveEvent(QMouseEvent* event) {
    if (!isEvent_ || !hoverTracking_) {
        QWidget::mouseMoveEvent(event);  // not ours: the parent may take it
        return;
    }
    const int index = keyIndexAt(event->position());
    if (index == hoverKeyItem_) {
        return;
    }
    if (validIndex(hoverKeyItem_)) {
        const int left = hoverKeyItem_;
        hoverKeyItem_ = -1;
        hoverLeftKey(left);
    }
    hoverKeyItem_ = index;
    if (validIndex(index)) {
        hoverEnteredKey(index);
    }
}
