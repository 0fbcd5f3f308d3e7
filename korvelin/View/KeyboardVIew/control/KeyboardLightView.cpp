/*
 * Paints a lighting picture: each key's area is filled with its own colour under the keyboard
 * image, and a key too dark for the image's black legend gets its legend again in light ink.
 * initKeyboard builds the base picture and then one KeyColorView per key. keyFillColor reads those
 * items' colours back during the base class's paint passes. The free functions build the picture
 * from the current keyboard maps and load every key's catalogue colour into the items.
 */
#include "View/KeyboardVIew/control/KeyboardLightView.h"

#include "View/KeyboardVIew/KeyboardViewText.h"

#include "Catalogue/KeyCode.h"
#include "Catalogue/KeyListBuilder.h"
#include "View/KeyboardVIew/control/LabelFit.h"
#include "View/KeyboardVIew/control/Palette.h"
#include "View/KeyboardVIew/control/ScreenColor.h"

#include <QPainter>

#include <cmath>

namespace {
// "red %1 green %2 blue %3".
constexpr int kTextKeyColour = 1010;

// Below this relative luminance a key's colour gives the light legend more contrast than the
// image's black one (the light ink has luminance 0.79; the two contrasts meet at 0.155).
constexpr double kLightLegendBelowLuminance = 0.155;

// Relative luminance (0 black - 1 white) of an sRGB colour.
double relativeLuminance(const QColor& colour) {
    const auto linear = [](double c) {
        // This is the standard sRGB decoding: channel values up to 0.04045 are linear, and above
        // that a 2.4 power curve applies. Pure blue (0, 0, 255) gives 0.0722, below the 0.155
        // threshold, so it gets the light legend; pure red gives 0.2126 and keeps the black one.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

}  // namespace

KeyboardLightView::KeyboardLightView(QWidget* parent) : KeyboardPicture(parent) {}

void KeyboardLightView::initKeyboard(int type, const QPixmap& image, const std::vector<KeyData>& keys) {
    // The colour items must exist before the build repaints.
    keyColors_.clear();
    // Clearing first keeps keyColorView from handing out items sized to the old list, because its
    // bounds check uses keyColors_.size(). The items are made after buildPicture because
    // keyGeometry depends on the new list and on the size the build sets.
    buildPicture(type, image, keys);
    keyColors_.reserve(keys.size());
    for (int i = 0; i < keyCount(); ++i) {
        keyColors_.emplace_back(this, keyGeometry(i));
    }
    update();
}

KeyColorView* KeyboardLightView::keyColorView(int layoutIndex) {
    // Both lists are checked, since keyColors_ can be shorter than the key list while initKeyboard
    // is refilling it.
    return validIndex(layoutIndex) && layoutIndex < static_cast<int>(keyColors_.size())
               ? &keyColors_[static_cast<std::size_t>(layoutIndex)]
               : nullptr;
}

const KeyColorView* KeyboardLightView::keyColorView(int layoutIndex) const {
    return validIndex(layoutIndex) && layoutIndex < static_cast<int>(keyColors_.size())
               ? &keyColors_[static_cast<std::size_t>(layoutIndex)]
               : nullptr;
}

QColor KeyboardLightView::keyColor(int layoutIndex) const {
    const KeyColorView* view = keyColorView(layoutIndex);
    return view != nullptr ? view->backgroundColor() : QColor();
}

void KeyboardLightView::setAllKeyColor(const QColor& colour) {
    for (const KeyData& key : kbKeyArraySelect()) {
        if (KeyColorView* view = keyColorView(key.index)) {
            view->setBackgroundColor(colour);
        }
    }
}

// An invalid colour (no item) leaves the key unpainted in the base class's fill pass.
QColor KeyboardLightView::keyFillColor(int layoutIndex) const { return keyColor(layoutIndex); }

QString KeyboardLightView::keyStateText(int layoutIndex) const {
    const QColor colour = keyColor(layoutIndex);
    // No item means no state text, so the accessible text is the key's name alone.
    if (!colour.isValid()) {
        return {};
    }
    return uiText(kTextKeyColour).arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

void KeyboardLightView::paintKeyOverlay(QPainter& painter, int layoutIndex) const {
    // The base paint loop passes only positions inside the list.
    const KeyData& key = kbKeyArraySelect()[static_cast<std::size_t>(layoutIndex)];
    const KeyNameEntry* name = findKeyName(KB_108K_SuperKeyNameMap(), key.keyname);
    // A key without an entry in this name map gets no light legend.
    if (name != nullptr && relativeLuminance(keyFillColor(layoutIndex)) < kLightLegendBelowLuminance) {
        // Same font, area and alignment as the image's legend, so the light glyphs cover it.
        constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF area = keyRectInView(layoutIndex)
                                .adjusted(kKeyLegendInsetLeft, kKeyLegendInsetTop, -kKeyLegendInsetRight,
                                          -kKeyLegendInsetBottom);
        const QString text = QString::fromStdString(name->full_name);
        painter.save();
        painter.setFont(labelfit::fitted(QFont(), area, kFlags, text, kKeyLegendLargestPixelSize,
                                         kKeyLegendSmallestPixelSize));
        painter.setPen(palette::text());
        painter.drawText(area, kFlags, text);
        painter.restore();
    }
    // The selection marks are drawn after the light legend so they stay on top of it.
    KeyboardPicture::paintKeyOverlay(painter, layoutIndex);
}

void buildLightPicture(KeyboardLightView& picture, const QPixmap& image) {
    setCurrentKeyboardMaps();
    picture.initKeyboard(KeyboardLightView::kPictureType, image, buildKeyboardKeyList());
}

void loadColorfulLight(KeyboardLightView& picture) {
    for (const KeyData& key : picture.kbKeyArrayHover()) {
        const KeyCodeEntry* entry = currentKeyCode(key.keycode);
        KeyColorView* view = picture.keyColorView(key.index);
        if (entry == nullptr || view == nullptr) {
            continue;
        }
        // Keys missing from the current code map, or without a colour item, are skipped. The
        // others get their catalogue colour passed through lightcolor::screenColor.
        view->setBackgroundColor(lightcolor::screenColor({entry->rgb_r, entry->rgb_g, entry->rgb_b}));
    }
}
