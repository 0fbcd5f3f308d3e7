#pragma once

#include <map>
#include <string>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Catalogue/KeyRect.h"
#include "Catalogue/LayoutKeyEntry.h"

// Places layout entries left to right by the key-picture rule: each key starts after the
// previous one (plus separator and extra gap), a row's first key restarts at the start x,
// and the key's area is inset by 1 point at the left and 2 points overall.
class LayoutCursor {
public:
    // startX: container margin + 1; separator: width of the standard key separator;
    // rowY: row number -> y of the row in points.
    LayoutCursor(double startX, double separator, const std::map<int, int>& rowY);

    // Rectangle of the next entry; advances the running x by the entry's width.
    // A row number missing from rowY places the key at y 1.
    KeyRect place(const LayoutKeyEntry& entry);

private:
    double startX_;
    double separator_;
    const std::map<int, int>& rowY_;
    double x_ = 0.0;
};

// A key's legend in the keyboard picture: the key's full name (name map), top-left aligned and
// word-wrapped in the key's area inset by these distances, in points, at the largest pixel size
// from kKeyLegendLargestPixelSize down to kKeyLegendSmallestPixelSize at which it fits.
inline constexpr int kKeyLegendLargestPixelSize = 12;
inline constexpr int kKeyLegendSmallestPixelSize = 10;
inline constexpr double kKeyLegendInsetLeft = 3.0;
inline constexpr double kKeyLegendInsetTop = 2.0;
inline constexpr double kKeyLegendInsetRight = 2.0;
inline constexpr double kKeyLegendInsetBottom = 2.0;

// One key of a keyboard picture.
struct KeyData {
    int index = 0;         // layout index
    KeyRect rect;          // area in the picture
    int keycode = 0;       // key code
    std::string keyname;   // standard name
    std::string keyMacro;  // assignment text; empty until the picture assigns texts
};

// The key list of the 81-key picture, one KeyData per layout entry in layout order.
// Key codes come from this model's name map (pure: current-keyboard state is not touched).
std::vector<KeyData> buildKeyboardKeyList();

// Default assignment texts: every key's keyMacro := name map [keyname].full_name
// (empty when the name is not in the map).
void resetKeyMacros(std::vector<KeyData>& keys, const KeyNameMap& nameMap);
