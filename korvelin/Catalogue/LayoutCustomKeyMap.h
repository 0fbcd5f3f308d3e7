#pragma once

#include <map>
#include <string>
#include <vector>

#include "Catalogue/KeyRect.h"
#include "Catalogue/LayoutKeyEntry.h"

// Geometry of the function picker, a full-size keyboard (770 x 338 points, origin
// bottom-left) from which the key that a keyboard key is to send is picked.

struct CustomKeyFuncLayoutEntry : LayoutKeyEntry {
    int key_code = 0;        // key code the picker key stands for
    std::string key_icon;    // image name; empty for every shipped key
    std::string short_name;  // assignment text when picked (CustomKeyFuncCodeMap)
};

// Width in points by class: "normal", "icon", "backspace", "tab", "backslash", "capsLock",
// "enter", "leftShift", "rightShift", "bottomNormal", "space".
const std::map<std::string, int, std::less<>>& CustomKeyFunc_Width();
// Height in points by class: "normal".
const std::map<std::string, int, std::less<>>& CustomKeyFunc_Height();
// Row number (1-7) -> y in points.
const std::map<int, int>& CustomKeyFunc_Y_Pos();
// "container_margin_left", "key_separator", "keypad_margin_left", in points.
const std::map<std::string, int, std::less<>>& CustomKeyFunc_Size_Conf();

// The picker's 111 keys in list order.
const std::vector<CustomKeyFuncLayoutEntry>& CustomKeyFuncLayout_Keys();

inline constexpr int kCustomKeyFuncKeyCount = 111;
inline constexpr double kCustomKeyFuncViewWidth = 770.0;
inline constexpr double kCustomKeyFuncViewHeight = 338.0;

// One key of the picker.
struct keyFunc {
    int index = 0;  // list position
    int key_code = 0;
    int type = 0;  // always 0
    KeyRect rect;
    std::string keyname;        // the drawn label
    std::string standard_name;  // empty
    std::string key_icon;       // empty for every shipped key
};

// The picker's key list, by the same placement rule as the keyboard picture.
std::vector<keyFunc> buildCustomKeyFuncList();
