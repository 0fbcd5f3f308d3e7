/*
 * Places layout entries as rectangles with a running cursor and builds the keyboard picture's key
 * list from the static layout, size and name tables. Assignment texts are left empty there and
 * filled later by resetKeyMacros.
 */
#include "Catalogue/KeyListBuilder.h"

#include "Catalogue/LayoutKeyMap.h"

namespace {

// A key's area is its slot (running x, row y, entry width and height) inset by 1 point on
// every side, so neighbouring keys never touch.
constexpr double kKeyInset = 1.0;

}  // namespace

// The cursor keeps a reference to rowY, so the map must outlive it. x_ stays 0 until an entry
// marked first_key resets it.
LayoutCursor::LayoutCursor(double startX, double separator, const std::map<int, int>& rowY)
    : startX_(startX), separator_(separator), rowY_(rowY) {}

KeyRect LayoutCursor::place(const LayoutKeyEntry& entry) {
    const auto row = rowY_.find(entry.row_num);
    const double y = (row == rowY_.end() ? 0.0 : row->second) + kKeyInset;
    // The order is reset, then separator, then extra gap, and only then is the rect taken. The
    // rect is inset, but x_ advances by the full width, so the next slot begins where this one
    // ends.
    if (entry.first_key) x_ = startX_;
    if (entry.has_seperator == 1) x_ += separator_;
    x_ += entry.left_extra_width;
    const KeyRect rect{x_ + kKeyInset, y, entry.width - 2 * kKeyInset, entry.height - 2 * kKeyInset};
    x_ += entry.width;
    return rect;
}

std::vector<KeyData> buildKeyboardKeyList() {
    const auto& conf = KB_108K_Size_Conf();
    LayoutCursor cursor(conf.find("container_margin_left")->second + 1,
                        conf.find("key_separator")->second, KB_108K_Y_Pos());
    const KeyNameMap& names = KB_108K_SuperKeyNameMap();
    const auto& layout = KB_108KLayout_Keys();

    std::vector<KeyData> keys;
    keys.reserve(layout.size());
    for (const LayoutKeyEntry& entry : layout) {
        const KeyNameEntry* name = findKeyName(names, entry.key_standard_name);
        // index is read before push_back, so it equals the entry's position. A name missing from
        // the name map gives key code 0.
        keys.push_back(KeyData{
            .index = static_cast<int>(keys.size()),
            .rect = cursor.place(entry),
            .keycode = name ? name->key_code : 0,
            .keyname = entry.key_standard_name,
            .keyMacro = {},
        });
    }
    return keys;
}

void resetKeyMacros(std::vector<KeyData>& keys, const KeyNameMap& nameMap) {
    for (KeyData& key : keys) {
        const KeyNameEntry* name = findKeyName(nameMap, key.keyname);
        // Uses the name map's text, so with this model's map backspace gets "<-" rather than
        // "Backspace".
        key.keyMacro = name ? name->full_name : std::string();
    }
}
