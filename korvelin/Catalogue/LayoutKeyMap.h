#pragma once

#include <map>
#include <string>
#include <vector>

#include "Catalogue/LayoutKeyEntry.h"

// Geometry of the 81-key keyboard picture (800 x 250 points, origin bottom-left).

// Key width in points by width class: "normal", "backspace", "tab", "backslash", "capsLock",
// "enter", "leftShift", "rightShift", "bottomNormal", "space".
const std::map<std::string, int, std::less<>>& KB_108K_Key_Width();
// Key height in points by class: "normal".
const std::map<std::string, int, std::less<>>& KB_108K_Key_Height();
// Row number (1-8) -> y of the row's bottom edge in points.
const std::map<int, int>& KB_108K_Y_Pos();
// "container_margin_left", "key_separator", "key_height", in points.
const std::map<std::string, int, std::less<>>& KB_108K_Size_Conf();

// The 81 keys in layout order; the position is the key's layout index.
const std::vector<LayoutKeyEntry>& KB_108KLayout_Keys();

inline constexpr int kKeyboardKeyCount = 81;
