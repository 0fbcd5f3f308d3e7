#pragma once

#include <QPixmap>
#include <QString>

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

// Size of the keyboard picture in points.
inline constexpr int kKeyboardPictureWidth = 800;
inline constexpr int kKeyboardPictureHeight = 250;
// Size of a page button image.
inline constexpr int kPageButtonImageSize = 60;
