/*
 * Describes the custom-function window's key picker as a table of 111 keys, each with code, label,
 * short name, row and width class, plus size tables for widths, heights, row positions and
 * margins. CustomKeyFuncLayout_Keys turns the table into layout entries once, resolving width
 * classes and the three computed sizes. buildCustomKeyFuncList then passes those entries through a
 * LayoutCursor to place each key, in table order, as a keyFunc.
 */
#include "Catalogue/LayoutCustomKeyMap.h"

#include <iterator>
#include <string_view>

#include "Catalogue/KeyListBuilder.h"

namespace {

using SizeTable = std::map<std::string, int, std::less<>>;

// Sizes that follow from the tables rather than from a width class.
enum class Computed {
    none,
    doubleWidth,   // two normal widths and the separator between them (keypad 0)
    doubleHeight,  // two normal heights and the 2 points between rows (keypad +, keypad Enter)
    // With the default tables this is 2 * 12 + 3 * 32 + 3 * 1 = 123 points, which spans the
    // Del/End/PgDn columns that row 5 has no keys for.
    keypadGap,     // the gap before keypad 4: past the column of Del/End/PgDn to the keypad
};

struct PickerKey {
    const char* label;
    // Becomes key_code of both the layout entry and the keyFunc.
    int code;
    const char* shortName;  // nullptr: same as the label
    // Looked up in CustomKeyFunc_Y_Pos; only rows 2 to 7 are used.
    int row;
    // Must be a key of CustomKeyFunc_Width, because the lookup result is used unchecked.
    const char* widthClass;
    // Extra gap in points before the key, added after the separator.
    int extra;
    // Set on each row's first key, and restarts the running x at the start x.
    bool first;
    // Overrides the width, the height or the extra gap after the width class has been applied.
    Computed computed = Computed::none;
};

// Rows run from 2 to 7 and keys run left to right, in the order LayoutCursor places them. Keys
// sharing a label, such as Shift, Ctrl, Cmd, Option, Enter and the digits, are told apart by code.
constexpr PickerKey kPicker[] = {
    {"Esc", 41, nullptr, 2, "normal", 0, true},
    {"F1", 58, nullptr, 2, "normal", 37, false},
    {"F2", 59, nullptr, 2, "normal", 0, false},
    {"F3", 60, nullptr, 2, "normal", 0, false},
    {"F4", 61, nullptr, 2, "normal", 0, false},
    {"F5", 62, nullptr, 2, "normal", 20, false},
    {"F6", 63, nullptr, 2, "normal", 0, false},
    {"F7", 64, nullptr, 2, "normal", 0, false},
    {"F8", 65, nullptr, 2, "normal", 0, false},
    {"F9", 66, nullptr, 2, "normal", 19, false},
    {"F10", 67, nullptr, 2, "normal", 0, false},
    {"F11", 68, nullptr, 2, "normal", 0, false},
    {"F12", 69, nullptr, 2, "normal", 0, false},
    {"Print", 70, "PRTSC", 2, "normal", 12, false},
    {"Scroll", 71, "SCRLK", 2, "normal", 0, false},
    {"Pause", 72, nullptr, 2, "normal", 0, false},

    {"\uFF5E", 53, "`", 3, "normal", 0, true},
    {"1", 30, nullptr, 3, "normal", 0, false},
    {"2", 31, nullptr, 3, "normal", 0, false},
    {"3", 32, nullptr, 3, "normal", 0, false},
    {"4", 33, nullptr, 3, "normal", 0, false},
    {"5", 34, nullptr, 3, "normal", 0, false},
    {"6", 35, nullptr, 3, "normal", 0, false},
    {"7", 36, nullptr, 3, "normal", 0, false},
    {"8", 37, nullptr, 3, "normal", 0, false},
    {"9", 38, nullptr, 3, "normal", 0, false},
    {"0", 39, nullptr, 3, "normal", 0, false},
    {"-_", 45, "-", 3, "normal", 0, false},
    {"=+", 46, "=", 3, "normal", 0, false},
    {"K14", 137, nullptr, 3, "normal", 0, false},
    {"Back", 42, nullptr, 3, "backspace", 0, false},
    {"Ins", 73, nullptr, 3, "normal", 12, false},
    {"Home", 74, nullptr, 3, "normal", 0, false},
    {"PgUp", 75, "Page Up", 3, "normal", 0, false},
    {"Num", 83, nullptr, 3, "normal", 12, false},
    {"/", 84, nullptr, 3, "normal", 0, false},
    {"*", 85, nullptr, 3, "normal", 0, false},
    {"-", 86, nullptr, 3, "normal", 0, false},

    {"Tab", 43, nullptr, 4, "tab", 0, true},
    {"Q", 20, nullptr, 4, "normal", 0, false},
    {"W", 26, nullptr, 4, "normal", 0, false},
    {"E", 8, nullptr, 4, "normal", 0, false},
    {"R", 21, nullptr, 4, "normal", 0, false},
    {"T", 23, nullptr, 4, "normal", 0, false},
    {"Y", 28, nullptr, 4, "normal", 0, false},
    {"U", 24, nullptr, 4, "normal", 0, false},
    {"I", 12, nullptr, 4, "normal", 0, false},
    {"O", 18, nullptr, 4, "normal", 0, false},
    {"P", 19, nullptr, 4, "normal", 0, false},
    {"[", 47, nullptr, 4, "normal", 0, false},
    {"]", 48, nullptr, 4, "normal", 0, false},
    {"\\|", 49, "\\", 4, "backslash", 0, false},
    {"Del", 76, nullptr, 4, "normal", 12, false},
    {"End", 77, nullptr, 4, "normal", 0, false},
    {"PgDn", 78, "Page Down", 4, "normal", 0, false},
    {"7", 95, nullptr, 4, "normal", 12, false},
    {"8", 96, nullptr, 4, "normal", 0, false},
    {"9", 97, nullptr, 4, "normal", 0, false},

    {"Caps", 57, "CAPS", 5, "capsLock", 0, true},
    {"A", 4, nullptr, 5, "normal", 0, false},
    {"S", 22, nullptr, 5, "normal", 0, false},
    {"D", 7, nullptr, 5, "normal", 0, false},
    {"F", 9, nullptr, 5, "normal", 0, false},
    {"G", 10, nullptr, 5, "normal", 0, false},
    {"H", 11, nullptr, 5, "normal", 0, false},
    {"J", 13, nullptr, 5, "normal", 0, false},
    {"K", 14, nullptr, 5, "normal", 0, false},
    {"L", 15, nullptr, 5, "normal", 0, false},
    {";:", 51, ";", 5, "normal", 0, false},
    {"'", 52, nullptr, 5, "normal", 0, false},
    {"k42", 50, nullptr, 5, "normal", 0, false},
    {"Enter", 40, nullptr, 5, "enter", 0, false},
    {"4", 92, "NumPad 4", 5, "normal", 0, false, Computed::keypadGap},
    {"5", 93, "NumPad 5", 5, "normal", 0, false},
    {"6", 94, "NumPad 6", 5, "normal", 0, false},
    {"+", 87, nullptr, 5, "normal", 0, false, Computed::doubleHeight},

    {"Shift", 225, nullptr, 6, "leftShift", 0, true},
    {"K45", 100, "k45", 6, "normal", 0, false},
    {"Z", 29, nullptr, 6, "normal", 0, false},
    {"X", 27, nullptr, 6, "normal", 0, false},
    {"C", 6, nullptr, 6, "normal", 0, false},
    {"V", 25, nullptr, 6, "normal", 0, false},
    {"B", 5, nullptr, 6, "normal", 0, false},
    {"N", 17, nullptr, 6, "normal", 0, false},
    {"M", 16, nullptr, 6, "normal", 0, false},
    {",<", 54, "<", 6, "normal", 0, false},
    {".>", 55, ">", 6, "normal", 0, false},
    {"/?", 56, "?", 6, "normal", 0, false},
    {"K56", 135, "k56", 6, "normal", 0, false},
    {"Shift", 229, nullptr, 6, "rightShift", 0, false},
    {"Up", 82, nullptr, 6, "normal", 45, false},
    {"1", 89, nullptr, 6, "normal", 45, false},
    {"2", 90, nullptr, 6, "normal", 0, false},
    {"3", 91, nullptr, 6, "normal", 0, false},

    {"Ctrl", 224, "Left Ctrl", 7, "bottomNormal", 0, true},
    {"Cmd", 227, "Command", 7, "bottomNormal", 0, false},
    {"Option", 226, nullptr, 7, "bottomNormal", 0, false},
    {"K150", 145, "k150", 7, "bottomNormal", 0, false},
    {"Space", 44, nullptr, 7, "space", 0, false},
    {"K151", 144, "k151", 7, "bottomNormal", 0, false},
    {"Option", 230, nullptr, 7, "bottomNormal", 0, false},
    {"Cmd", 231, "Command", 7, "bottomNormal", 0, false},
    {"Fn", 175, nullptr, 7, "bottomNormal", 0, false},
    {"App", 101, "Menu", 7, "bottomNormal", 0, false},
    {"Ctrl", 228, "Right Ctrl", 7, "bottomNormal", 0, false},
    {"Left", 80, "Left Arrow", 7, "normal", 12, false},
    {"Down", 81, "Down Arrow", 7, "normal", 0, false},
    {"Right", 79, "Right Arrow", 7, "normal", 0, false},
    {"0", 98, nullptr, 7, "normal", 12, false, Computed::doubleWidth},
    {".", 99, nullptr, 7, "normal", 0, false},
    {"Enter", 88, nullptr, 7, "normal", 0, false, Computed::doubleHeight},
};

// Ties the table to the header's picker count of 111 entries.
static_assert(std::size(kPicker) == kCustomKeyFuncKeyCount);

}  // namespace

// The std::less<> comparator lets find take the const char* width class without building a
// std::string. Built once on first call.
const SizeTable& CustomKeyFunc_Width() {
    static const SizeTable table{
        {"normal", 32},     {"icon", 39},         {"backspace", 42}, {"tab", 56},
        {"backslash", 51},  {"capsLock", 60},     {"enter", 47},     {"leftShift", 37},
        {"rightShift", 70}, {"bottomNormal", 40}, {"space", 94},
    };
    return table;
}

const SizeTable& CustomKeyFunc_Height() {
    static const SizeTable table{{"normal", 32}};
    return table;
}

// y grows upward from the picture's bottom, so row 2 (Esc and the F-keys) sits highest at 175 and
// row 7 lowest at 10, with rows 33 points apart.
const std::map<int, int>& CustomKeyFunc_Y_Pos() {
    static const std::map<int, int> table{
        {1, 208}, {2, 175}, {3, 142}, {4, 109}, {5, 76}, {6, 43}, {7, 10},
    };
    return table;
}

// keypad_margin_left feeds only the keypad gap; container_margin_left + 1 = 10 is the cursor's
// start x.
const SizeTable& CustomKeyFunc_Size_Conf() {
    static const SizeTable table{
        {"container_margin_left", 9}, {"key_separator", 1}, {"keypad_margin_left", 12}};
    return table;
}

const std::vector<CustomKeyFuncLayoutEntry>& CustomKeyFuncLayout_Keys() {
    // Built once. The lambda requires the tables to hold "normal", "key_separator" and
    // "keypad_margin_left".
    static const std::vector<CustomKeyFuncLayoutEntry> keys = [] {
        const auto& widths = CustomKeyFunc_Width();
        const int normalWidth = widths.find("normal")->second;
        const int normalHeight = CustomKeyFunc_Height().find("normal")->second;
        const auto& conf = CustomKeyFunc_Size_Conf();
        const int separator = conf.find("key_separator")->second;
        const int keypadMargin = conf.find("keypad_margin_left")->second;
        // Used only for double-height keys: 2 * 32 + 2 = 66 points.
        constexpr int kRowGap = 2;

        std::vector<CustomKeyFuncLayoutEntry> list;
        list.reserve(std::size(kPicker));
        for (const PickerKey& p : kPicker) {
            CustomKeyFuncLayoutEntry e;
            e.width = widths.find(p.widthClass)->second;
            e.height = normalHeight;
            e.key_standard_name = p.label;
            e.row_num = p.row;
            e.left_extra_width = p.extra;
            // Every picker key gets the 1-point separator before it, including the first key of a
            // row.
            e.has_seperator = 1;
            e.first_key = p.first;
            switch (p.computed) {
            case Computed::none: break;
            // 2 * 32 + 1 = 65 points, used for keypad 0.
            case Computed::doubleWidth: e.width = 2 * normalWidth + separator; break;
            // Because y grows upward, keypad + on row 5 (y 76) reaches 142, covering row 4's band
            // from 109 beside keypad 9. Keypad Enter reaches from row 7 into row 6 the same way.
            case Computed::doubleHeight: e.height = 2 * normalHeight + kRowGap; break;
            case Computed::keypadGap:
                // Replaces the table's extra, which is 0 for keypad 4, rather than adding to it.
                e.left_extra_width = 2 * keypadMargin + 3 * normalWidth + 3 * separator;
                break;
            }
            e.key_code = p.code;
            // The short name falls back to the label: "Print" gives "PRTSC", while "Esc" stays
            // "Esc".
            e.short_name = p.shortName ? p.shortName : p.label;
            list.push_back(std::move(e));
        }
        return list;
    }();
    return keys;
}

std::vector<keyFunc> buildCustomKeyFuncList() {
    const auto& conf = CustomKeyFunc_Size_Conf();
    // The start x is 9 + 1 = 10. Esc (first key, separator 1) gets a rect at x 12 with width 30
    // and y 176, and x_ moves to 43. F1 adds 1 and its extra 37 to reach 81, so its rect starts at
    // 82.
    LayoutCursor cursor(conf.find("container_margin_left")->second + 1,
                        conf.find("key_separator")->second, CustomKeyFunc_Y_Pos());
    const auto& layout = CustomKeyFuncLayout_Keys();
    std::vector<keyFunc> keys;
    keys.reserve(layout.size());
    for (const CustomKeyFuncLayoutEntry& entry : layout) {
        // index is read before push_back, so it equals the table position. type starts at 0 and
        // standard_name starts empty.
        keys.push_back(keyFunc{
            .index = static_cast<int>(keys.size()),
            .key_code = entry.key_code,
            .type = 0,
            .rect = cursor.place(entry),
            .keyname = entry.key_standard_name,
            .standard_name = {},
            .key_icon = entry.key_icon,
        });
    }
    return keys;
}
