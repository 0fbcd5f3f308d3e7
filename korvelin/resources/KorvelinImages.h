#pragma once

#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include "Catalogue/KeyListBuilder.h"

#include <vector>

// The application's named images, drawn on first use and kept for the life of the process
// (main thread only). Names:
//   "img_keyboard_layout"          800 x 250 keyboard picture; key areas transparent, in
//                                  register with the key rectangles of the key catalogue
//   "singledevice_keyboard"        device picture, keyboard connected
//   "singledevice_keyboard_none"   device picture, no keyboard
//   "icon_menu_<page>" and "icon_menu_<page>_check" for the pages home, customkey, macro,
//                                  light, userlight, config: page buttons, normal and highlighted
//   "Quorvane Z4-Bar"              status-area icon
//   the lighting pages' images     see LightImages.h
// An unknown name gives a null pixmap.
QPixmap korvelinImage(const QString& name);

// A legend of the keyboard picture: its text, the area it is drawn in (image coordinates,
// origin top-left; left- and top-aligned, wrapped at word boundaries) and its font.
struct KeyLegend {
    QString text;
    QRectF area;
    QFont font;
};
// Legends of every key of the keyboard picture, each at the largest size from 12 down to 10
// pixels at which it fits its key. Drawn in black: at least 4.5:1 on the white, tinted and
// orange key areas beneath.
std::vector<KeyLegend> keyboardLegends();
inline constexpr int kLegendFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
inline constexpr int kLegendLargestPixelSize = kKeyLegendLargestPixelSize;
inline constexpr int kLegendSmallestPixelSize = kKeyLegendSmallestPixelSize;

// Size of the keyboard picture in points.
inline constexpr int kKeyboardPictureWidth = 800;
inline constexpr int kKeyboardPictureHeight = 250;
// Size of a page button image.
inline constexpr int kPageButtonImageSize = 60;
