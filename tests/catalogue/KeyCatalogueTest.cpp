/*
 * Checks the key catalogue of one keyboard model: where buildKeyboardKeyList places its 81 keys,
 * how KeyRect hit-tests points, and that the name map, code map and layout agree with each other.
 * KeyRect is half-open, [x, x+width) by [y, y+height), with y growing upward: escape's rectangle
 * {7,212,41,31} contains (7,212) but not (48,220) or (20,243). Code lookups use the full 64-bit
 * value. The process-wide current-keyboard maps and code lists stay empty until
 * setCurrentKeyboardMaps() is called, then filled by rebuildKeyCodeLists(); the test of them
 * empties them again afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Catalogue/KeyGroups.h"
#include "Catalogue/KeyListBuilder.h"
#include "Catalogue/LayoutKeyMap.h"

namespace {

// A linear search by keyname. A missing name is recorded as a test failure carrying the name.
const KeyData& keyNamed(const std::vector<KeyData>& keys, const std::string& name) {
    const auto it =
        std::find_if(keys.begin(), keys.end(), [&](const KeyData& k) { return k.keyname == name; });
    EXPECT_NE(it, keys.end()) << name;
    return *it;
}

// Returns the index of the first key whose rectangle contains the point, or -1 when the point lies
// in no key.
int keyAt(const std::vector<KeyData>& keys, double x, double y) {
    for (const KeyData& k : keys) {
        if (k.rect.contains(x, y)) return k.index;
    }
    return -1;
}

TEST(KeyboardKeyList, RectanglesOfReferenceKeys) {
    struct Case {
        std::string name;
        KeyRect rect;
    };
    const Case cases[] = {
        {"escape", {7, 212, 41, 31}},      {"f1", {104, 212, 41, 31}},
        {"backspace", {632, 162, 89, 31}}, {"leftShift", {7, 52, 101, 30}},
        {"upArrow", {693, 42, 41, 31}},    {"space", {187, 15, 295, 31}},
        {"leftArrow", {645, 6, 41, 31}},   {"rightArrow", {741, 6, 41, 31}},
        {"delete", {752, 162, 41, 31}},    {"home", {752, 125, 41, 31}},
        {"pageUp", {752, 88, 41, 31}},     {"pageDown", {752, 52, 41, 31}},
    };
    // KeyRect is compared with ==, so each field must match exactly.
    const auto keys = buildKeyboardKeyList();
    for (const Case& c : cases) {
        EXPECT_EQ(keyNamed(keys, c.name).rect, c.rect) << c.name;
    }
}

TEST(KeyboardKeyList, OrderCodesAndNoOverlap) {
    const auto keys = buildKeyboardKeyList();
    // Besides the count, each key's index equals its position in the list, and every key has a
    // nonzero code and no assignment text yet.
    ASSERT_EQ(keys.size(), 81u);
    EXPECT_EQ(keys[68].keyname, "rightShift");
    EXPECT_EQ(keys[69].keyname, "upArrow");
    EXPECT_EQ(keys[70].keyname, "pageDown");
    EXPECT_EQ(keys[76].keycode, kKeyCodeFn);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].index, static_cast<int>(i));
        EXPECT_NE(keys[i].keycode, 0) << keys[i].keyname;
        EXPECT_TRUE(keys[i].keyMacro.empty());
        const KeyRect& a = keys[i].rect;
        EXPECT_GE(a.x, 0);
        // Every key lies inside an area 800 wide and 250 high.
        EXPECT_LE(a.x + a.width, 800);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.y + a.height, 250);
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            const KeyRect& b = keys[j].rect;
            // Two rectangles are apart when one ends at or before the other begins on either axis.
            // Keys that share an edge count as apart: escape ends at 7+41=48, so a key starting at
            // x=48 does not overlap it.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << keys[i].keyname << " overlaps " << keys[j].keyname;
        }
    }
}

TEST(KeyboardKeyList, MarginPointsLieInNoKey) {
    const auto keys = buildKeyboardKeyList();
    struct Case {
        double x, y;
        int index;
    };
    const Case cases[] = {
        {7, 212, 0},       // escape's bottom-left corner
        {47.9, 242.9, 0},  // just inside escape's top-right corner
        {48, 220, -1},     // escape's right margin
        {20, 211.5, -1},   // escape's bottom inset
        {20, 243, -1},     // escape's top edge
        {721, 170, -1},    // backspace's right edge is excluded...
        {720.5, 170, 26},  // ...the point before it is inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyAt(keys, c.x, c.y), c.index) << c.x << "," << c.y;
    }
    // A default rectangle has zero size, so its half-open range holds no point, not even its own
    // origin.
    EXPECT_FALSE(KeyRect{}.contains(0, 0));
}

TEST(KeyboardKeyList, DefaultAssignmentTextsFromNameMap) {
    auto keys = buildKeyboardKeyList();
    // The assignment texts come from the name map's text, not the code map's. Backspace, key 26,
    // gets "<-" rather than "Backspace", and key 72 gets "Option".
    resetKeyMacros(keys, KB_108K_SuperKeyNameMap());
    EXPECT_EQ(keys[26].keyMacro, "<-");
    EXPECT_EQ(keys[72].keyMacro, "Option");
    EXPECT_EQ(keys[41].keyMacro, "\\");
}

TEST(KeyCatalogue, MapsAgreeWithLayout) {
    const auto& layout = KB_108KLayout_Keys();
    const auto& names = KB_108K_SuperKeyNameMap();
    const auto& codes = KB_108K_SuperKeyCodeMap();
    ASSERT_EQ(layout.size(), 81u);
    // The name map has 109 entries against 81 layout slots, because it also names keys this
    // keyboard lacks, such as "insert".
    EXPECT_EQ(names.size(), 109u);
    ASSERT_EQ(codes.size(), 81u);

    std::set<int> layoutIndices;
    std::set<int> keyIndices;
    // Round trip: each code map entry points to a layout slot, and that slot's standard name leads
    // back through the name map to the same code.
    for (const auto& [code, entry] : codes) {
        ASSERT_GE(entry.layout_index, 0);
        ASSERT_LT(entry.layout_index, 81);
        const std::string& name = layout[entry.layout_index].key_standard_name;
        const KeyNameEntry* byName = findKeyName(names, name);
        ASSERT_NE(byName, nullptr) << name;
        EXPECT_EQ(byName->key_code, code) << name;
        // Every entry's light index equals its key index, and key indices lie in 1..121.
        EXPECT_EQ(entry.light_index, entry.key_index) << name;
        EXPECT_GE(entry.key_index, 1);
        EXPECT_LE(entry.key_index, 121);
        layoutIndices.insert(entry.layout_index);
        keyIndices.insert(entry.key_index);
    }
    // 81 distinct values in each set, from 81 entries, show that each layout slot and each key
    // index is used exactly once.
    EXPECT_EQ(layoutIndices.size(), 81u);
    EXPECT_EQ(keyIndices.size(), 81u);
    EXPECT_EQ(layout[57].height, 32);
    EXPECT_EQ(layout[56].height, 33);
}

TEST(KeyCatalogue, EntriesOfNotableKeys) {
    struct Case {
        std::string name;
        int code;
        int keyIndex;
        std::string nameMapText;
        std::string codeMapText;
        bool modifier;
        int r, g, b;
    };
    // The two maps may name a key differently: leftWin is "Option" in the name map but "Left
    // Command" in the code map, and leftAlt is "Command" against "Option". `modifier` is true
    // exactly when the name entry has a key_type.
    const Case cases[] = {
        {"escape", 41, 1, "Escape", "Escape", false, 69, 0, 255},
        {"backspace", 42, 103, "<-", "Backspace", false, 0, 255, 0},
        {"capsLock", 57, 55, "Caps", "Caps Lock", true, 255, 0, 78},
        {"leftWin", 227, 92, "Option", "Left Command", true, 255, 0, 0},
        {"leftAlt", 226, 93, "Command", "Option", true, 255, 0, 255},
        {"fn", 175, 96, "Fn", "Fn", false, 0, 255, 0},
        {"pageDown", 78, 121, "Page Down", "Page Down", false, 255, 69, 0},
        {"rightArrow", 79, 102, "Right Arrow", "Right Arrow", false, 255, 0, 0},
    };
    for (const Case& c : cases) {
        const KeyNameEntry* byName = findKeyName(KB_108K_SuperKeyNameMap(), c.name);
        ASSERT_NE(byName, nullptr) << c.name;
        EXPECT_EQ(byName->key_code, c.code) << c.name;
        EXPECT_EQ(byName->full_name, c.nameMapText) << c.name;
        EXPECT_EQ(byName->key_type.has_value(), c.modifier) << c.name;
        const KeyCodeEntry* byCode = findKeyCode(KB_108K_SuperKeyCodeMap(), c.code);
        ASSERT_NE(byCode, nullptr) << c.name;
        EXPECT_EQ(byCode->key_index, c.keyIndex) << c.name;
        EXPECT_EQ(byCode->full_name, c.codeMapText) << c.name;
        EXPECT_EQ(byCode->rgb_r, c.r) << c.name;
        EXPECT_EQ(byCode->rgb_g, c.g) << c.name;
        EXPECT_EQ(byCode->rgb_b, c.b) << c.name;
    }
}

// A code read from the store is looked up at its full width: one that matches a key only in
// its low 32 bits finds no key.
TEST(KeyCatalogue, CodesBeyondIntFindNoKey) {
    // kHigh is 2^32. 2^32+4 and 4-2^32 both share their low 32 bits with code 4, and the other two
    // values likewise share low bits with codes the map holds.
    constexpr std::int64_t kHigh = std::int64_t{1} << 32;
    for (const std::int64_t code : {kHigh + 4, kHigh + kKeyCodeFn, 4 - kHigh, kHigh * 1000 + 0xE0}) {
        EXPECT_EQ(findKeyCode(KB_108K_SuperKeyCodeMap(), code), nullptr) << code;
    }
    // Plain 4 is found, so the null results above come from the width of the lookup, not from an
    // empty map.
    EXPECT_NE(findKeyCode(KB_108K_SuperKeyCodeMap(), std::int64_t{4}), nullptr);
}

// Gives the process-wide current-keyboard state back empty, as a fresh process has it, so the
// test can run again in the same process (repeats, shuffled orders).
struct EmptyCurrentKeyboardAfterwards {
    // Empties all four process-wide containers, the maps and the two code lists.
    ~EmptyCurrentKeyboardAfterwards() {
        G_KB_SuperKeyNameMap.clear();
        G_KB_SuperKeyCodeMap.clear();
        G_KB_FlagKeys.clear();
        G_KB_NormalKeys.clear();
    }
};

TEST(CurrentKeyboard, StartsEmptyThenFollowsTheModel) {
    // Declared first, so its destructor runs when the test ends even if an ASSERT returns early.
    const EmptyCurrentKeyboardAfterwards restore;
    EXPECT_TRUE(G_KB_SuperKeyNameMap.empty());
    EXPECT_TRUE(G_KB_SuperKeyCodeMap.empty());
    // Before any maps are set, lookups give null and rebuilding gives empty lists.
    EXPECT_EQ(currentKeyCode(41), nullptr);
    rebuildKeyCodeLists();
    EXPECT_TRUE(G_KB_FlagKeys.empty());
    EXPECT_TRUE(G_KB_NormalKeys.empty());

    setCurrentKeyboardMaps();
    rebuildKeyCodeLists();
    std::vector<int> flags = G_KB_FlagKeys;
    std::sort(flags.begin(), flags.end());
    // Nine flag codes, Caps Lock (57) and 224..231. Together with 100 distinct normal codes they
    // make 109, the name map's size, so the lists also hold codes of keys this keyboard lacks,
    // such as 73 and 231.
    EXPECT_EQ(flags, (std::vector<int>{57, 224, 225, 226, 227, 228, 229, 230, 231}));
    EXPECT_EQ(G_KB_NormalKeys.size(), 100u);
    const std::set<int> normal(G_KB_NormalKeys.begin(), G_KB_NormalKeys.end());
    EXPECT_EQ(normal.size(), 100u);
    for (int code : {209, 73, 99, 175, 41}) EXPECT_TRUE(normal.count(code)) << code;

    ASSERT_NE(currentKeyName("fn"), nullptr);
    EXPECT_EQ(currentKeyName("fn")->key_code, kKeyCodeFn);
    // Code 82 maps to layout slot 69, the upArrow slot in the key list test.
    EXPECT_EQ(currentKeyCode(82)->layout_index, 69);
    // Keys this keyboard lacks have a name but no code entry.
    ASSERT_NE(currentKeyName("insert"), nullptr);
    EXPECT_EQ(currentKeyCode(73), nullptr);
    EXPECT_EQ(currentKeyCode(231), nullptr);
    EXPECT_EQ(currentKeyName("nonexistent"), nullptr);

    // Refilling does not accumulate.
    rebuildKeyCodeLists();
    // A second rebuild replaces the lists instead of appending, so the total stays 109.
    EXPECT_EQ(G_KB_FlagKeys.size() + G_KB_NormalKeys.size(), 109u);
}

// The key groups of this keyboard, by standard name: every key of a group and no other.
TEST(KeyGroups, GroupsOfTheKeyboardByName) {
    // Maps each code of a group back to every standard name carrying that code in the name map, so
    // the groups can be compared by name.
    const auto names = [](KeyGroup group) {
        std::set<std::string> out;
        for (int code : keyGroupCodes(group, KB_108K_SuperKeyCodeMap())) {
            for (const auto& [name, entry] : KB_108K_SuperKeyNameMap()) {
                if (entry.key_code == code) {
                    out.insert(name);
                }
            }
        }
        return out;
    };
    std::set<std::string> letters;
    for (char c = 'a'; c <= 'z'; ++c) {
        letters.insert(std::string(1, c));
    }
    EXPECT_EQ(names(KeyGroup::letters), letters);
    EXPECT_EQ(names(KeyGroup::digits),
              (std::set<std::string>{"i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9", "i0"}));
    EXPECT_EQ(names(KeyGroup::functionRow),
              (std::set<std::string>{"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11",
                                     "f12"}));
    EXPECT_EQ(names(KeyGroup::modifiers),
              (std::set<std::string>{"capsLock", "leftShift", "rightShift", "leftControl",
                                     "rightControl", "leftWin", "leftAlt", "rightAlt", "fn"}));
    EXPECT_EQ(names(KeyGroup::navigation),
              (std::set<std::string>{"delete", "home", "pageUp", "pageDown", "upArrow", "leftArrow",
                                     "downArrow", "rightArrow"}));
    // Keys of no group: Escape, the number row's and the letter rows' signs, Tab, Enter, Space,
    // Backspace.
    for (int code : {41, 53, 45, 43, 40, 44, 42, 54}) {
        for (KeyGroup group : {KeyGroup::letters, KeyGroup::digits, KeyGroup::functionRow,
                               KeyGroup::modifiers, KeyGroup::navigation}) {
            // Checked against every group, so a key wrongly placed in any one of them fails.
            EXPECT_FALSE(inKeyGroup(group, code)) << code;
        }
    }
}

}  // namespace
