#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "View/KeyboardVIew/control/ColorButton.h"

class NotificationCenter;

// The colour swatch and the fourteen preset colour buttons of a lighting page, side by side:
// the swatch (tag `tagBase`, the initial orange) at the left, the presets (tags tagBase + 1 to
// tagBase + 14, preset colours 1-14) in two rows of seven to its right. Every button posts
// "colorButtonAction" with its tag; the page decides what the tags mean.
class ColorPresetBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSwatchSize = 56;
    static constexpr int kPresetSize = 26;
    static constexpr int kPresetGap = 6;
    static constexpr int kPresetsPerRow = 7;
    static constexpr int kSwatchGap = 14;
    static constexpr int kWidth = kSwatchSize + kSwatchGap + kPresetsPerRow * kPresetSize +
                                  (kPresetsPerRow - 1) * kPresetGap;
    static constexpr int kHeight = kSwatchSize;

    ColorPresetBar(int tagBase, QWidget* parent = nullptr, NotificationCenter* center = nullptr);

    int tagBase() const { return tagBase_; }
    ColorButton* swatch() const { return swatch_; }
    // Preset button 1-14; nullptr for another index.
    ColorButton* preset(int index) const;
    // The swatch and the fourteen presets.
    QList<ColorButton*> buttons() const;

    void setSwatchColor(const QColor& colour);
    // Enables or disables the fifteen buttons; a disabled button is greyed and ignores clicks.
    void setColorButtonsEnabled(bool enable);

private:
    int tagBase_;
    QPointer<ColorButton> swatch_;
    QList<QPointer<ColorButton>> presets_;
};
