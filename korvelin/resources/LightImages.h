#pragma once

#include <QPixmap>
#include <QString>

// The lighting pages' named images (part of korvelinImage's set):
//   "icon_circle_n", "icon_circle_h"   14 x 14 list-row icons, normal and hovered/selected
//   "img_switch_on", "img_switch_off"  52 x 26 on/off switch
//   "image_up", "image_bottom", "image_left", "image_right" and each with "_check"
//                                      36 x 36 direction buttons, plain and chosen
// An unknown name gives a null pixmap.
QPixmap lightingImage(const QString& name);

inline constexpr int kListIconSize = 14;
inline constexpr int kSwitchImageWidth = 52;
inline constexpr int kSwitchImageHeight = 26;
inline constexpr int kDirectionImageSize = 36;
