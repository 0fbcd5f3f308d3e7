/*
 * Checks the key-function catalogue against fixed expectations: looking up function codes and
 * their consumer usages, the short names in the combined code map, the ordered choice lists with
 * their text ids, and the picker layout that buildCustomKeyFuncList turns into one non-overlapping
 * rectangle per key inside the view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Catalogue/CustomKeyCodeMap.h"
#include "Catalogue/KeyCode.h"
#include "Catalogue/LayoutCustomKeyMap.h"

namespace {

TEST(KeyFunctionCodes, NamesAndConsumerUsagesByCode) {
    struct Case {
        int code;
        std::string name;
        std::uint16_t usage;
    };
    const Case cases[] = {
        {500, "PC", 0x0194},         {504, "Play/Pause", 0x00CD}, {508, "Vol Up", 0x00E9},
        {509, "Vol Down", 0x00EA},   {511, "Web Home", 0x0223},   {515, "Web Foreward", 0x0225},
        {517, "Web Search", 0x0221},
    };
    for (const Case& c : cases) {
        // A function code must be found by both lookups, and the short name in the code map must
        // equal the function's name.
        const KeyFunctionCode* f = findKeyFunctionCode(c.code);
        ASSERT_NE(f, nullptr) << c.code;
        EXPECT_EQ(f->code, c.code);
        EXPECT_EQ(f->name, c.name);
        EXPECT_EQ(f->consumerUsage, c.usage) << c.code;
        EXPECT_EQ(findCustomKeyFuncCode(c.code)->short_name, c.name);
    }
    // 175 is Fn in the code map (see below) but not a function code, so the two lookups hold
    // different sets; 499 and 518 sit just outside the cases above.
    for (int code : {0, 175, 499, 518, 600}) EXPECT_EQ(findKeyFunctionCode(code), nullptr);
    EXPECT_EQ(keyFunctionCodes().size(), 18u);
}

TEST(KeyFunctionCodes, CodeMapHoldsFunctionsAndEveryPickerKey) {
    const auto& map = CustomKeyFuncCodeMap();
    // 111 picker keys with distinct codes plus the 18 function codes make 129, so the map holds
    // exactly those and nothing else.
    EXPECT_EQ(map.size(), 129u);
    for (const auto& key : CustomKeyFuncLayout_Keys()) {
        const CustomKeyFuncCodeEntry* e = findCustomKeyFuncCode(key.key_code);
        ASSERT_NE(e, nullptr) << key.key_standard_name;
        EXPECT_EQ(e->short_name, key.short_name);
        // Picker codes all stay below the first function code, so the two groups never share a
        // code.
        EXPECT_LT(key.key_code, kFirstKeyFunctionCode);
    }
    struct Case {
        int code;
        std::string shortName;
    };
    // Short names need not be unique: 227 and 231 are both "Command", and 40 and 88 are both
    // "Enter".
    const Case cases[] = {
        {227, "Command"},   {231, "Command"},    {226, "Option"}, {230, "Option"},
        {224, "Left Ctrl"}, {228, "Right Ctrl"}, {175, "Fn"},     {53, "`"},
        {49, "\\"},         {92, "NumPad 4"},    {95, "7"},       {70, "PRTSC"},
        {100, "k45"},       {82, "Up"},          {88, "Enter"},   {40, "Enter"},
    };
    for (const Case& c : cases) {
        const CustomKeyFuncCodeEntry* e = findCustomKeyFuncCode(c.code);
        ASSERT_NE(e, nullptr) << c.code;
        EXPECT_EQ(e->short_name, c.shortName) << c.code;
    }
    EXPECT_EQ(findCustomKeyFuncCode(518), nullptr);
    EXPECT_EQ(findCustomKeyFuncCode(209), nullptr);
}

TEST(FunctionChoices, CodesTextIdsAndTexts) {
    struct Case {
        const std::vector<FunctionChoice>* list;
        std::vector<int> codes;
        int firstTextId;
        std::string firstText;
        std::string lastText;
    };
    const Case cases[] = {
        {&customKeyFunctionTypes(), {1, 3, 6, 4, 7, 8}, 120, "Default Function", "Mac Shortcut"},
        {&mouseFunctions(), {1, 2, 3, 4, 5, 6, 7, 8}, 131, "Left Click", "Mouse Button 5"},
        {&multimediaFunctions(), {1, 2, 3, 4, 5, 6, 7}, 145, "Play / Pause", "Mute"},
        {&macShortcuts(), {1, 2, 3, 4, 5, 6}, 156, "Backlight bright", "Cut"},
        {&macroPlayModes(), {0, 1, 2}, 168, "Play once", "Stop when pressed again"},
    };
    for (const Case& c : cases) {
        std::vector<int> codes;
        // Text ids run consecutively from the first, e.g. 120 to 125 for the six function types,
        // while codes keep list order (1, 3, 6, 4, 7, 8), not sorted order.
        for (std::size_t i = 0; i < c.list->size(); ++i) {
            codes.push_back((*c.list)[i].code);
            EXPECT_EQ((*c.list)[i].textId, c.firstTextId + static_cast<int>(i));
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(c.list->front().text, c.firstText);
        EXPECT_EQ(c.list->back().text, c.lastText);
    }
}

TEST(FunctionPicker, ComputedSizesAndRectangles) {
    const auto& layout = CustomKeyFuncLayout_Keys();
    ASSERT_EQ(layout.size(), 111u);
    EXPECT_EQ(layout[108].width, 65);
    EXPECT_EQ(layout[75].height, 66);
    EXPECT_EQ(layout[110].height, 66);
    EXPECT_EQ(layout[72].left_extra_width, 123);
    for (const auto& key : layout) EXPECT_EQ(key.has_seperator, 1);

    struct Case {
        int index;
        std::string label;
        int code;
        KeyRect rect;
    };
    // Rectangles are x, y, width, height: Esc spans x 12 to 42, so F1 at 82 leaves a gap.
    const Case cases[] = {
        {0, "Esc", 41, {12, 176, 30, 30}},    {1, "F1", 58, {82, 176, 30, 30}},
        {30, "Back", 42, {474, 143, 40, 30}}, {75, "+", 87, {739, 77, 30, 64}},
        {108, "0", 98, {640, 11, 63, 30}},
    };
    const auto keys = buildCustomKeyFuncList();
    ASSERT_EQ(keys.size(), 111u);
    for (const Case& c : cases) {
        const keyFunc& k = keys[c.index];
        EXPECT_EQ(k.index, c.index);
        EXPECT_EQ(k.keyname, c.label);
        EXPECT_EQ(k.key_code, c.code);
        EXPECT_EQ(k.rect, c.rect) << c.label;
    }

    std::set<int> codes;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const KeyRect& a = keys[i].rect;
        codes.insert(keys[i].key_code);
        EXPECT_EQ(keys[i].type, 0);
        EXPECT_TRUE(keys[i].standard_name.empty());
        EXPECT_TRUE(keys[i].key_icon.empty());
        // Every key must fit inside the view's width and height.
        EXPECT_LE(a.x + a.width, kCustomKeyFuncViewWidth) << keys[i].keyname;
        EXPECT_LE(a.y + a.height, kCustomKeyFuncViewHeight) << keys[i].keyname;
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            const KeyRect& b = keys[j].rect;
            // Shared edges count as apart, so keys may touch but not overlap.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }
    EXPECT_EQ(codes.size(), 111u);
    // The 1-point margin between Esc and F1's neighbours lies in no key.
    const auto hit = [&](double x, double y) {
        // Counts the keys containing a point; 0 marks a gap and 1 a single key.
        return std::count_if(keys.begin(), keys.end(),
                             [&](const keyFunc& k) { return k.rect.contains(x, y); });
    };
    EXPECT_EQ(hit(42, 190), 0);  // right edge of Esc
    // A point just inside Esc's right edge hits it while 42 does not, so contains excludes the
    // right edge.
    EXPECT_EQ(hit(41.5, 190), 1);
    EXPECT_EQ(hit(514, 150), 0);  // between Back and the margin before Ins
}

}  // namespace
