#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Key identifiers of the 81-key keyboard. A key code is the key's USB HID keyboard usage
// (page 7), or one of the keyboard's own codes (175 Fn; 209-212 calculator and volume keys).

enum class Keyboard_EN_Type { flag, normalKey };

struct KeyNameEntry {
    int key_code = 0;
    std::string full_name;                     // tool-tip text and default assignment text
    std::optional<Keyboard_EN_Type> key_type;  // set (to flag) on modifier and lock keys only
};

struct KeyCodeEntry {
    std::string full_name;   // assignment text, window title, captured combination text
    int layout_index = 0;    // position in KB_108KLayout_Keys and in the key picture
    int key_index = 0;       // slot of the key in the key-table download (1-121)
    int light_index = 0;     // LED number in per-key colour downloads (equals key_index)
    std::uint8_t rgb_r = 0;  // default colour
    std::uint8_t rgb_g = 0;
    std::uint8_t rgb_b = 0;
};

using KeyNameMap = std::map<std::string, KeyNameEntry, std::less<>>;
using KeyCodeMap = std::map<int, KeyCodeEntry>;

// Standard name -> entry: the 81 keys of the layout and 28 keys this keyboard lacks (109).
const KeyNameMap& KB_108K_SuperKeyNameMap();
// Key code -> entry: exactly the 81 keys of the layout.
const KeyCodeMap& KB_108K_SuperKeyCodeMap();

// Lookups that treat "not found" as a normal result.
const KeyNameEntry* findKeyName(const KeyNameMap& map, std::string_view standardName);
// A code beyond int (read from the store, say) is no key.
const KeyCodeEntry* findKeyCode(const KeyCodeMap& map, std::int64_t keyCode);

// Well-known key codes.
inline constexpr int kKeyCodeFn = 175;
inline constexpr int kKeyCodeFirstModifier = 0xE0;  // Left Control
inline constexpr int kKeyCodeLastModifier = 0xE7;   // Right GUI

// Current-keyboard state. Process-wide, used from the main thread only. Both maps start
// empty; every lookup outside this catalogue goes through them.
extern KeyNameMap G_KB_SuperKeyNameMap;
extern KeyCodeMap G_KB_SuperKeyCodeMap;
// Key codes of the current name map: modifiers/locks (9) and all other keys (100).
// Start empty; the order is the name map's iteration order and carries no meaning.
extern std::vector<int> G_KB_FlagKeys;
extern std::vector<int> G_KB_NormalKeys;

// Sets both current maps to this model's maps (done whenever a key picture is built).
void setCurrentKeyboardMaps();
// Empties both key-code lists and refills them from G_KB_SuperKeyNameMap.
void rebuildKeyCodeLists();

// Lookups in the current maps; nullptr when the key is not there.
const KeyNameEntry* currentKeyName(std::string_view standardName);
const KeyCodeEntry* currentKeyCode(std::int64_t keyCode);
