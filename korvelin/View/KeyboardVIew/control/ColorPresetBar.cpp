/*
 * Builds a fixed-size bar from one large swatch button and a grid of smaller preset buttons, all
 * tagged upward from tagBase, and hands them out by preset index or as one list. Each preset
 * button shows its preset colour in screen form. The swatch colour is set later from outside, and
 * the enable switch walks the whole list.
 */
#include "View/KeyboardVIew/control/ColorPresetBar.h"

#include "View/KeyboardVIew/control/ScreenColor.h"

ColorPresetBar::ColorPresetBar(int tagBase, QWidget* parent, NotificationCenter* center)
    : QWidget(parent), tagBase_(tagBase) {
    setFixedSize(kWidth, kHeight);
    swatch_ = new ColorButton(tagBase, this, center);
    swatch_->setGeometry(0, 0, kSwatchSize, kSwatchSize);
    const int presetsLeft = kSwatchSize + kSwatchGap;
    // With the sizes in the header this is 56 - 2 x 26 = 4, so the second row starts at y 30 and
    // its bottom meets the swatch bottom at 56.
    const int rowOffset = kHeight - 2 * kPresetSize;  // gap between the two rows
    for (int index = 1; index <= lightcolor::kPresetCount; ++index) {
        auto* button = new ColorButton(tagBase + index, this, center);
        button->setBtnColor(lightcolor::screenColor(lightcolor::presetColor(index)));
        // Worked example: presetsLeft is 56 + 14 = 70, and index 9 gives column 1 and row 1. That
        // places it at x 70 + 32 = 102 and y 30.
        const int column = (index - 1) % kPresetsPerRow;
        const int row = (index - 1) / kPresetsPerRow;
        button->setGeometry(presetsLeft + column * (kPresetSize + kPresetGap),
                            row * (kPresetSize + rowOffset), kPresetSize, kPresetSize);
        presets_.append(button);
    }
}

ColorButton* ColorPresetBar::preset(int index) const {
    // The index is 1-based, like the tag offsets, and it is bounded by the number of buttons
    // actually made.
    if (index < 1 || index > presets_.size()) {
        return nullptr;
    }
    return presets_[index - 1];
}

QList<ColorButton*> ColorPresetBar::buttons() const {
    // The swatch comes first, then the presets in index order.
    QList<ColorButton*> all{swatch_.data()};
    for (const auto& button : presets_) {
        all.append(button.data());
    }
    return all;
}

void ColorPresetBar::setSwatchColor(const QColor& colour) { swatch_->setBtnColor(colour); }

void ColorPresetBar::setColorButtonsEnabled(bool enable) {
    for (ColorButton* button : buttons()) {
        button->setEnabled(enable);
        // Both flags are set, opposite to each other, because the accessible state reads isDiasble
        // as well as the Qt enabled state.
        button->setDiasble(!enable);
    }
}
