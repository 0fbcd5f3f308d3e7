#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/KeyboardVIew/control/LabelFit.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "View/KeyboardVIew/Layout/KeyCode.h"
#include "View/KeyboardVIew/control/FrameSelectView.h"
#include "View/KeyboardVIew/control/Palette.h"

namespace {

// Below this relative luminance a key's colour gives the light legend more contrast than the
// image's dark grey one (dark grey has luminance 0.027, the light ink 0.79).
constexpr double kLightLegendBelowLuminance = 0.2;

// Relative luminance (0 black - 1 white) of an sRGB colour.
double relativeLuminance(const QColor& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

}  // namespace

KeyboardUserLightView::KeyboardUserLightView(QWidget* parent) : KeyboardLightView(parent) {
    setObjectName(QStringLiteral("KeyboardUserLightView"));
    setHoverTracking(true);
}

std::vector<int> KeyboardUserLightView::checkedKeys() const {
    std::vector<int> checked;
    for (int i = 0; i < keyCount(); ++i) {
        if (selectKeyView(i)->keyCheck()) {
            checked.push_back(i);
        }
    }
    return checked;
}

void KeyboardUserLightView::resetKeyColor() {
    setAllKeyColor(Qt::black);
    setAllChecks(false);
}

void KeyboardUserLightView::setCheckItemColor(const QColor& color) {
    for (int i = 0; i < keyCount(); ++i) {
        KeyColorView* view = keyColorView(i);
        if (view != nullptr && (i == selectKeyItem() || selectKeyView(i)->keyCheck())) {
            view->setBackgroundColor(color);
        }
    }
}

void KeyboardUserLightView::setAllChecks(bool on) {
    for (int i = 0; i < keyCount(); ++i) {
        selectKeyView(i)->setKeyCheck(on);
    }
}

void KeyboardUserLightView::paintKeyOverlay(QPainter& painter, int layoutIndex) const {
    const KeyData& key = kbKeyArraySelect()[static_cast<std::size_t>(layoutIndex)];
    const KeyNameEntry* name = findKeyName(KB_108K_SuperKeyNameMap(), key.keyname);
    if (name != nullptr && relativeLuminance(keyFillColor(layoutIndex)) < kLightLegendBelowLuminance) {
        // Same font, area and alignment as the image's legend, so the light glyphs cover it.
        constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF area = keyRectInView(layoutIndex).adjusted(
            kKeyLegendInsetLeft, kKeyLegendInsetTop, -kKeyLegendInsetRight, -kKeyLegendInsetBottom);
        const QString text = QString::fromStdString(name->full_name);
        painter.save();
        painter.setFont(labelfit::fitted(QFont(), area, kFlags, text, kKeyLegendLargestPixelSize,
                                         kKeyLegendSmallestPixelSize));
        painter.setPen(palette::text());
        painter.drawText(area, kFlags, text);
        painter.restore();
    }
    if (selectKeyView(layoutIndex)->keyCheck()) {
        // A dark line inside the dashed orange mark keeps it visible on orange and red keys.
        painter.save();
        painter.setPen(QPen(palette::windowBackground(), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(keyGeometry(layoutIndex)).adjusted(1.5, 1.5, -1.5, -1.5));
        painter.restore();
    }
    KeyboardLightView::paintKeyOverlay(painter, layoutIndex);
}

void KeyboardUserLightView::paintEvent(QPaintEvent* event) {
    KeyboardLightView::paintEvent(event);
    QPainter painter(this);
    frameSelectView_.paint(painter);
}

void KeyboardUserLightView::hoverLeftKey(int layoutIndex) {
    selectKeyView(layoutIndex)->setKeyHover(false);
}

void KeyboardUserLightView::hoverEnteredKey(int layoutIndex) {
    selectKeyView(layoutIndex)->setKeyHover(true);
}

void KeyboardUserLightView::leaveEvent(QEvent* event) {
    KeyboardLightView::leaveEvent(event);
    if (validIndex(hoverKeyItem())) {
        selectKeyView(hoverKeyItem())->setKeyHover(false);
    }
    setHoverKeyItem(-1);
}

void KeyboardUserLightView::mousePressEvent(QMouseEvent* event) {
    if (!isEvent() || event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = true;
    ptMouseDown_ = event->position();
    const int pressedKey = keyIndexAt(ptMouseDown_);
    if (pressedKey != -1) {
        setSelectKeyItem(pressedKey);
    }
    if (!validIndex(selectKeyItem())) {
        return;
    }
    const bool shift = shiftHeld_ && shiftHeld_();
    if (!shift) {
        setAllChecks(false);
    }
    selectKeyView(selectKeyItem())->setKeyCheck(true);
}

void KeyboardUserLightView::mouseMoveEvent(QMouseEvent* event) {
    KeyboardLightView::mouseMoveEvent(event);
    if (!isEvent() || !pressed_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPointF point = event->position();
    const auto dx = static_cast<float>(point.x() - ptMouseDown_.x());
    const auto dy = static_cast<float>(point.y() - ptMouseDown_.y());
    if (std::fabs(dx) <= kBandThreshold && std::fabs(dy) <= kBandThreshold) {
        return;
    }
    frameSelect_ = QRectF(std::min(point.x(), ptMouseDown_.x()), std::min(point.y(), ptMouseDown_.y()),
                          std::fabs(dx), std::fabs(dy));
    frameSelectView_.setGeometry(frameSelect_.toRect());
    for (int i = 0; i < keyCount(); ++i) {
        selectKeyView(i)->setKeyCheck(keyRectInView(i).intersects(frameSelect_));
    }
}

void KeyboardUserLightView::mouseReleaseEvent(QMouseEvent* event) {
    if (!isEvent() || event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = false;
    frameSelectView_.setGeometry(QRect());
}
