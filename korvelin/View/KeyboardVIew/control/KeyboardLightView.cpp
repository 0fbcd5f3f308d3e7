#include "View/KeyboardVIew/control/KeyboardLightView.h"

#include "View/KeyboardVIew/Layout/KeyCode.h"
#include "View/KeyboardVIew/Layout/KeyListBuilder.h"
#include "View/KeyboardVIew/control/ScreenColor.h"

KeyboardLightView::KeyboardLightView(QWidget* parent) : KeyboardPicture(parent) {}

void KeyboardLightView::initKeyboard(int type, const QPixmap& image, const std::vector<KeyData>& keys) {
    // The colour items must exist before the build repaints.
    keyColors_.clear();
    buildPicture(type, image, keys);
    keyColors_.reserve(keys.size());
    for (int i = 0; i < keyCount(); ++i) {
        keyColors_.emplace_back(this, keyGeometry(i));
    }
    update();
}

KeyColorView* KeyboardLightView::keyColorView(int layoutIndex) {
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

QColor KeyboardLightView::keyFillColor(int layoutIndex) const { return keyColor(layoutIndex); }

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
        view->setBackgroundColor(lightcolor::screenColor({entry->rgb_r, entry->rgb_g, entry->rgb_b}));
    }
}
