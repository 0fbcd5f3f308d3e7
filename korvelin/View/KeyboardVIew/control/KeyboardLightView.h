#pragma once

#include <QColor>
#include <QPixmap>

#include <vector>

#include "View/KeyboardVIew/control/KeyColorView.h"
#include "View/KeyboardVIew/control/KeyboardPicture.h"

// A lighting picture (the lighting page's, and the settings page's): one KeyColorView per key
// under the keyboard image and the selection layer over it. It has no mouse handling; its
// owner paints the keys.
class KeyboardLightView : public KeyboardPicture {
    Q_OBJECT

public:
    // Type of the lighting pictures' build.
    static constexpr int kPictureType = 1;

    explicit KeyboardLightView(QWidget* parent = nullptr);

    // Builds the picture from the image and the key list: every key black, nothing checked.
    void initKeyboard(int type, const QPixmap& image, const std::vector<KeyData>& keys);

    // The key's colour item; nullptr for a position outside the list.
    KeyColorView* keyColorView(int layoutIndex);
    const KeyColorView* keyColorView(int layoutIndex) const;
    // The colour of a key (invalid outside the list).
    QColor keyColor(int layoutIndex) const;
    // Gives every key (each entry of kbKeyArraySelect) the colour.
    void setAllKeyColor(const QColor& colour);

    // The key's colour as its red, green and blue values, in the current language.
    QString keyStateText(int layoutIndex) const override;

protected:
    QColor keyFillColor(int layoutIndex) const override;
    // Over a key too dark for the image's black legend, the legend again in light ink.
    void paintKeyOverlay(QPainter& painter, int layoutIndex) const override;

private:
    std::vector<KeyColorView> keyColors_;
};

// Builds a lighting picture as every lighting picture is built: makes the current keyboard
// maps this keyboard's, builds the key list from the layout table and initialises the picture
// with type 1, `image` (the keyboard image, "img_keyboard_layout") and that list.
void buildLightPicture(KeyboardLightView& picture, const QPixmap& image);

// Paints every key of the picture in its catalogue colour (the current code map's rgb_r,
// rgb_g, rgb_b), in list order. A key the current code map lacks keeps its colour. Nothing is
// stored or sent.
void loadColorfulLight(KeyboardLightView& picture);
