#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What a key can be made to do: assignment types, mouse, multimedia and Mac functions,
// macro play modes and the key-function codes 500-517.

// macroType of a key assignment record.
enum class MacroType : int {
    defaultFunction = 1,   // no record is stored for it
    disabled = 2,          // macroValue 1
    keyboardFunction = 3,  // macroValue key code or 500-517, macro2Value modifier code or 0
    macro = 4,             // macroValue macro id, macro2Value play mode, macro3Value loop count
    mouse = 6,             // macroValue mouse function code 1-8
    multimedia = 7,        // macroValue multimedia code 1-7
    macShortcut = 8,       // macroValue Mac shortcut code 1-6
};

// One entry of a list of choices shown by text id (the English text is the table's own).
struct FunctionChoice {
    int code = 0;      // the stored value (macroType, function code or play mode)
    int textId = 0;    // text key of the UI text tables
    std::string text;  // English text
};

// Function types in the custom-function window's order; code is the macroType.
const std::vector<FunctionChoice>& customKeyFunctionTypes();
// Mouse functions 1-8, multimedia functions 1-7, Mac shortcuts 1-6, in code order.
const std::vector<FunctionChoice>& mouseFunctions();
const std::vector<FunctionChoice>& multimediaFunctions();
const std::vector<FunctionChoice>& macShortcuts();
// Macro play modes 0-2 (macro2Value of a macro assignment).
const std::vector<FunctionChoice>& macroPlayModes();

inline constexpr int kPlayModeOnce = 0;
inline constexpr int kPlayModeRepeat = 1;  // macro3Value holds the loop count
inline constexpr int kPlayModeToggle = 2;
inline constexpr int kMinLoopCount = 1;
inline constexpr int kMaxLoopCount = 255;

// Key-function codes 500-517: HID consumer-page (usage page 12) functions.
struct KeyFunctionCode {
    int code = 0;
    std::string name;
    std::uint16_t consumerUsage = 0;
};

inline constexpr int kFirstKeyFunctionCode = 500;
inline constexpr int kLastKeyFunctionCode = 517;
inline constexpr std::uint16_t kConsumerUsagePage = 0x0C;

// The 18 key-function codes in code order.
const std::vector<KeyFunctionCode>& keyFunctionCodes();
// nullptr when code is not 500-517 (at its full width).
const KeyFunctionCode* findKeyFunctionCode(std::int64_t code);

struct CustomKeyFuncCodeEntry {
    std::string short_name;  // assignment text given when the code is picked
};

// Code -> short name: the 18 key-function codes and the 111 key codes of the picker (129).
const std::map<int, CustomKeyFuncCodeEntry>& CustomKeyFuncCodeMap();
const CustomKeyFuncCodeEntry* findCustomKeyFuncCode(int code);
