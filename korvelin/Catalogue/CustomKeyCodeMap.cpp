/*
 * Holds fixed lookup tables for custom key assignment. Each list is built on its first call as a
 * function-local static and returned by reference, so the references stay valid for the whole run.
 * A FunctionChoice holds a value, a second number and an English label. keyFunctionCodes pairs the
 * codes 500 to 517 with a name and a hex value. CustomKeyFuncCodeMap merges those codes with the
 * layout's keys into a single map keyed by code, which findCustomKeyFuncCode searches.
 */
#include "Catalogue/CustomKeyCodeMap.h"

#include "Catalogue/LayoutCustomKeyMap.h"

const std::vector<FunctionChoice>& customKeyFunctionTypes() {
    // The first field is the MacroType enumerator cast to int, so this list follows that enum's
    // values and not its position in the list.
    static const std::vector<FunctionChoice> list{
        {static_cast<int>(MacroType::defaultFunction), 120, "Default Function"},
        {static_cast<int>(MacroType::keyboardFunction), 121, "Keyboard Function"},
        {static_cast<int>(MacroType::mouse), 122, "Mouse"},
        {static_cast<int>(MacroType::macro), 123, "Macro"},
        {static_cast<int>(MacroType::multimedia), 124, "Multimedia"},
        {static_cast<int>(MacroType::macShortcut), 125, "Mac Shortcut"},
    };
    return list;
}

const std::vector<FunctionChoice>& mouseFunctions() {
    static const std::vector<FunctionChoice> list{
        {1, 131, "Left Click"},     {2, 132, "Right Click"},    {3, 133, "Middle Click"},
        {4, 134, "Double Click"},   {5, 135, "Scroll Up"},      {6, 136, "Scroll Down"},
        {7, 137, "Mouse Button 4"}, {8, 138, "Mouse Button 5"},
    };
    return list;
}

const std::vector<FunctionChoice>& multimediaFunctions() {
    static const std::vector<FunctionChoice> list{
        {1, 145, "Play / Pause"}, {2, 146, "Stop"},     {3, 147, "Previous"}, {4, 148, "Next"},
        {5, 149, "Volume +"},     {6, 150, "Volume -"}, {7, 151, "Mute"},
    };
    return list;
}

const std::vector<FunctionChoice>& macShortcuts() {
    static const std::vector<FunctionChoice> list{
        {1, 156, "Backlight bright"},
        {2, 157, "Backlight dim"},
        {3, 158, "Mission control"},
        {4, 159, "Copy"},
        {5, 160, "Paste"},
        {6, 161, "Cut"},
    };
    return list;
}

const std::vector<FunctionChoice>& macroPlayModes() {
    static const std::vector<FunctionChoice> list{
        {kPlayModeOnce, 168, "Play once"},
        {kPlayModeRepeat, 169, "Play multiple times"},
        {kPlayModeToggle, 170, "Stop when pressed again"},
    };
    return list;
}

const std::vector<KeyFunctionCode>& keyFunctionCodes() {
    static const std::vector<KeyFunctionCode> list{
        {500, "PC", 0x0194},           {501, "Cal", 0x0192},        {502, "Email", 0x018A},
        {503, "Multimedia", 0x0183},   {504, "Play/Pause", 0x00CD}, {505, "Stop", 0x00B7},
        {506, "Pre", 0x00B6},          {507, "Next", 0x00B5},       {508, "Vol Up", 0x00E9},
        {509, "Vol Down", 0x00EA},     {510, "Vol Mute", 0x00E2},   {511, "Web Home", 0x0223},
        {512, "Web Refresh", 0x0227},  {513, "Web Stop", 0x0226},   {514, "Web Backward", 0x0224},
        {515, "Web Foreward", 0x0225}, {516, "Favorites", 0x022A},  {517, "Web Search", 0x0221},
    };
    return list;
}

const KeyFunctionCode* findKeyFunctionCode(std::int64_t code) {
    // The lookup is a direct index, which needs the list to hold one entry per code from
    // kFirstKeyFunctionCode upward, in order. When that first code is 500, code 504 reads index 4,
    // "Play/Pause". Codes outside the range give null.
    if (code < kFirstKeyFunctionCode || code > kLastKeyFunctionCode) return nullptr;
    return &keyFunctionCodes()[static_cast<std::size_t>(code - kFirstKeyFunctionCode)];
}

const std::map<int, CustomKeyFuncCodeEntry>& CustomKeyFuncCodeMap() {
    // An immediately invoked lambda, so the merge runs only once, on the first call.
    static const std::map<int, CustomKeyFuncCodeEntry> map = [] {
        std::map<int, CustomKeyFuncCodeEntry> m;
        for (const KeyFunctionCode& f : keyFunctionCodes())
            m.emplace(f.code, CustomKeyFuncCodeEntry{f.name});
        for (const CustomKeyFuncLayoutEntry& k : CustomKeyFuncLayout_Keys()) {
            m.emplace(k.key_code, CustomKeyFuncCodeEntry{k.short_name});
        }
        return m;
    }();
    return map;
}

const CustomKeyFuncCodeEntry* findCustomKeyFuncCode(int code) {
    const auto& map = CustomKeyFuncCodeMap();
    const auto it = map.find(code);
    // Returns a pointer into the static map, valid until the process ends, or null when the code
    // is missing.
    return it == map.end() ? nullptr : &it->second;
}
