/*
 * Turns a compact placement list into the keyboard picture's key table. Each kLayout row names a
 * key, its row, its width class, whether the separator precedes it, its extra gap and whether it
 * starts a visual row. The size tables are function-local statics. On first call,
 * KB_108KLayout_Keys resolves each width class and height through them into LayoutKeyEntry values
 * in list order, so the vector position is the layout index.
 */
#include "Catalogue/LayoutKeyMap.h"

#include <iterator>
#include <string_view>

namespace {

using SizeTable = std::map<std::string, int, std::less<>>;

// Looks up a width class in the width table; the class must be one of its keys, because the found
// iterator is used without a check. Example: "space" gives 297 points and "normal" gives 43.
int width(std::string_view widthClass) { return KB_108K_Key_Width().find(widthClass)->second; }

// One key of the picture before its sizes are resolved: the width is still a class name, and the
// height is chosen later by KB_108KLayout_Keys.
struct Placement {
    const char* name;
    int row;
    const char* widthClass;
    int separator;
    int extra;
    bool first;
};

// Each row of the picture; the up arrow sits in row 7 between right Shift and Page Down,
// the lower arrows in row 8 after right Control.
constexpr Placement kLayout[] = {
    {"escape", 1, "normal", 0, 0, true},
    {"f1", 1, "normal", 1, 50, false},
    {"f2", 1, "normal", 1, 1, false},
    {"f3", 1, "normal", 1, 1, false},
    {"f4", 1, "normal", 1, 1, false},
    {"f5", 1, "normal", 0, 29, false},
    {"f6", 1, "normal", 1, 1, false},
    {"f7", 1, "normal", 1, 1, false},
    {"f8", 1, "normal", 1, 1, false},
    {"f9", 1, "normal", 0, 30, false},
    {"f10", 1, "normal", 1, 1, false},
    {"f11", 1, "normal", 1, 1, false},
    {"f12", 1, "normal", 1, 1, false},

    {"backtick", 2, "normal", 0, 0, true},
    {"i1", 2, "normal", 1, 1, false},
    {"i2", 2, "normal", 1, 1, false},
    {"i3", 2, "normal", 1, 1, false},
    {"i4", 2, "normal", 1, 2, false},
    {"i5", 2, "normal", 1, 1, false},
    {"i6", 2, "normal", 1, 1, false},
    {"i7", 2, "normal", 1, 1, false},
    {"i8", 2, "normal", 1, 1, false},
    {"i9", 2, "normal", 1, 1, false},
    {"i0", 2, "normal", 1, 1, false},
    {"minus", 2, "normal", 1, 1, false},
    {"equal", 2, "normal", 1, 1, false},
    {"backspace", 2, "backspace", 1, 1, false},
    {"delete", 2, "normal", 0, 29, false},

    {"tab", 3, "tab", 0, 0, true},
    {"q", 3, "normal", 1, 1, false},
    {"w", 3, "normal", 1, 1, false},
    {"e", 3, "normal", 1, 1, false},
    {"r", 3, "normal", 1, 1, false},
    {"t", 3, "normal", 1, 1, false},
    {"y", 3, "normal", 1, 1, false},
    {"u", 3, "normal", 1, 1, false},
    {"i", 3, "normal", 1, 2, false},
    {"o", 3, "normal", 1, 1, false},
    {"p", 3, "normal", 1, 1, false},
    {"leftBracket", 3, "normal", 1, 1, false},
    {"rightBracket", 3, "normal", 1, 1, false},
    {"backslash", 3, "backslash", 1, 1, false},
    {"home", 3, "normal", 1, 25, false},

    {"capsLock", 4, "capsLock", 0, 0, true},
    {"a", 4, "normal", 1, 1, false},
    {"s", 4, "normal", 1, 1, false},
    {"d", 4, "normal", 1, 1, false},
    {"f", 4, "normal", 1, 1, false},
    {"g", 4, "normal", 1, 1, false},
    {"h", 4, "normal", 1, 1, false},
    {"j", 4, "normal", 1, 1, false},
    {"k", 4, "normal", 1, 1, false},
    {"l", 4, "normal", 1, 2, false},
    {"semicolon", 4, "normal", 1, 1, false},
    {"quote", 4, "normal", 1, 1, false},
    {"enter", 4, "enter", 1, 1, false},
    {"pageUp", 4, "normal", 1, 25, false},

    {"leftShift", 5, "leftShift", 0, 0, true},
    {"z", 5, "normal", 1, 1, false},
    {"x", 5, "normal", 1, 1, false},
    {"c", 5, "normal", 1, 1, false},
    {"v", 5, "normal", 1, 1, false},
    {"b", 5, "normal", 1, 1, false},
    {"n", 5, "normal", 1, 2, false},
    {"m", 5, "normal", 1, 1, false},
    {"comma", 5, "normal", 1, 1, false},
    {"period", 5, "normal", 1, 1, false},
    {"slash", 5, "normal", 1, 1, false},
    {"rightShift", 5, "rightShift", 1, 1, false},
    {"upArrow", 7, "normal", 1, 15, false},
    {"pageDown", 5, "normal", 1, 12, false},

    {"leftControl", 6, "bottomNormal", 0, 0, true},
    {"leftWin", 6, "bottomNormal", 1, 1, false},
    {"leftAlt", 6, "bottomNormal", 1, 1, false},
    {"space", 6, "space", 1, 1, false},
    {"rightAlt", 6, "normal", 1, 1, false},
    {"fn", 6, "normal", 1, 1, false},
    {"rightControl", 6, "normal", 1, 1, false},
    {"leftArrow", 8, "normal", 0, 17, false},
    {"downArrow", 8, "normal", 1, 1, false},
    {"rightArrow", 8, "normal", 1, 1, false},
};

// Keeps the list and the declared key count equal, so adding or removing a placement without
// changing kKeyboardKeyCount fails to compile.
static_assert(std::size(kLayout) == kKeyboardKeyCount);

}  // namespace

const SizeTable& KB_108K_Key_Width() {
    // Built on first call and shared by every caller; the widths include the 1-point margin on
    // each side that LayoutKeyEntry describes.
    static const SizeTable table{
        {"normal", 43}, {"backspace", 91},  {"tab", 67},        {"backslash", 67},    {"capsLock", 79},
        {"enter", 103}, {"leftShift", 103}, {"rightShift", 78}, {"bottomNormal", 55}, {"space", 297},
    };
    return table;
}

const SizeTable& KB_108K_Key_Height() {
    static const SizeTable table{{"normal", 33}};
    return table;
}

const std::map<int, int>& KB_108K_Y_Pos() {
    // Rows 1 to 6 step downwards from the top, and rows 7 and 8 hold the arrow keys. Row 7 at 41
    // lies between row 5 (51) and row 6 (14), and row 8 at 5 lies under row 6.
    static const std::map<int, int> table{
        {1, 211}, {2, 161}, {3, 124}, {4, 87}, {5, 51}, {6, 14}, {7, 41}, {8, 5},
    };
    return table;
}

const SizeTable& KB_108K_Size_Conf() {
    // Only key_height is read from this table, for the left Shift key; it is one point less than
    // the normal height of 33.
    static const SizeTable table{{"container_margin_left", 5}, {"key_separator", 4}, {"key_height", 32}};
    return table;
}

const std::vector<LayoutKeyEntry>& KB_108KLayout_Keys() {
    // The lambda runs once, under the language's rule for static initialisation, so later calls
    // return the same vector without rebuilding it.
    static const std::vector<LayoutKeyEntry> keys = [] {
        const int normalHeight = KB_108K_Key_Height().find("normal")->second;
        // The left Shift key is drawn one point lower than the others.
        const int shiftHeight = KB_108K_Size_Conf().find("key_height")->second;
        std::vector<LayoutKeyEntry> list;
        list.reserve(std::size(kLayout));
        for (const Placement& p : kLayout) {
            const std::string_view name = p.name;
            // Each placement becomes one entry. For example, f1 takes the normal width 43, the
            // normal height 33, row 1, the separator and an extra gap of 50 points after Escape.
            list.push_back(LayoutKeyEntry{
                .width = width(p.widthClass),
                .height = name == "leftShift" ? shiftHeight : normalHeight,
                .key_standard_name = std::string(name),
                .row_num = p.row,
                .left_extra_width = p.extra,
                .has_seperator = p.separator,
                .first_key = p.first,
            });
        }
        return list;
    }();
    return keys;
}
