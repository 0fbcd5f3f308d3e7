/*
 * Builds this keyboard's two static lookup tables from one catalogue and keeps process-wide copies
 * of them as the current keyboard. The name map joins the 81 layout keys with 28 keys the keyboard
 * lacks and is keyed by standard name. The code map holds only the layout keys, is keyed by key
 * code, and records each key's layout position. setCurrentKeyboardMaps copies both maps into the
 * globals. rebuildKeyCodeLists then splits the current name map's codes into modifier and other
 * keys, so it must run after the maps are set or it finds an empty map.
 */
#include "Catalogue/KeyCode.h"

#include <iterator>
#include <limits>

namespace {

struct CatalogueKey {
    const char* name;
    int code;
    // Copied into both key_index and light_index of the code map entry.
    int keyIndex;
    // The name map's text, and also the code map's text whenever codeMapFullName is null.
    const char* nameMapFullName;
    const char* codeMapFullName;  // nullptr: same as the name map's
    // Only true produces a key_type; false leaves key_type empty (see typeOf).
    bool modifier;
    std::uint8_t r, g, b;
};

// The keyboard's 81 keys in layout order (the position is the layout index). Key indices are
// the keyboard's own numbers and follow no rule. The two maps deliberately name the second
// and third bottom-row keys differently: tool-tips show the name map's text, assignment
// texts the code map's.
constexpr CatalogueKey kCatalogue[] = {
    {"escape", 41, 1, "Escape", nullptr, false, 69, 0, 255},
    {"f1", 58, 2, "F1", nullptr, false, 255, 0, 78},
    {"f2", 59, 3, "F2", nullptr, false, 255, 0, 0},
    {"f3", 60, 4, "F3", nullptr, false, 255, 69, 0},
    {"f4", 61, 5, "F4", nullptr, false, 255, 255, 0},
    {"f5", 62, 6, "F5", nullptr, false, 0, 255, 0},
    {"f6", 63, 7, "F6", nullptr, false, 0, 255, 69},
    {"f7", 64, 8, "F7", nullptr, false, 0, 255, 255},
    {"f8", 65, 9, "F8", nullptr, false, 0, 255, 255},
    {"f9", 66, 10, "F9", nullptr, false, 0, 255, 69},
    {"f10", 67, 11, "F10", nullptr, false, 0, 255, 0},
    {"f11", 68, 12, "F11", nullptr, false, 78, 255, 0},
    {"f12", 69, 13, "F12", nullptr, false, 78, 255, 0},
    {"backtick", 53, 19, "backtick", nullptr, false, 255, 0, 255},
    {"i1", 30, 20, "1", nullptr, false, 255, 0, 78},
    {"i2", 31, 21, "2", nullptr, false, 255, 0, 0},
    {"i3", 32, 22, "3", nullptr, false, 255, 69, 0},
    {"i4", 33, 23, "4", nullptr, false, 255, 255, 0},
    {"i5", 34, 24, "5", nullptr, false, 78, 255, 0},
    {"i6", 35, 25, "6", nullptr, false, 0, 255, 0},
    {"i7", 36, 26, "7", nullptr, false, 0, 255, 69},
    {"i8", 37, 27, "8", nullptr, false, 0, 255, 255},
    {"i9", 38, 28, "9", nullptr, false, 0, 78, 255},
    {"i0", 39, 29, "0", nullptr, false, 0, 78, 255},
    {"minus", 45, 30, "-", nullptr, false, 0, 255, 255},
    {"equal", 46, 31, "=", nullptr, false, 0, 255, 69},
    {"backspace", 42, 103, "<-", "Backspace", false, 0, 255, 0},
    {"delete", 76, 119, "Delete", nullptr, false, 78, 255, 0},
    {"tab", 43, 37, "Tab", nullptr, false, 255, 0, 78},
    {"q", 20, 38, "Q", nullptr, false, 255, 0, 0},
    {"w", 26, 39, "W", nullptr, false, 255, 69, 0},
    {"e", 8, 40, "E", nullptr, false, 255, 255, 0},
    {"r", 21, 41, "R", nullptr, false, 78, 255, 0},
    {"t", 23, 42, "T", nullptr, false, 0, 255, 0},
    {"y", 28, 43, "Y", nullptr, false, 0, 255, 69},
    {"u", 24, 44, "U", nullptr, false, 0, 255, 255},
    {"i", 12, 45, "I", nullptr, false, 0, 78, 255},
    {"o", 18, 46, "O", nullptr, false, 0, 0, 255},
    {"p", 19, 47, "P", nullptr, false, 0, 78, 255},
    {"leftBracket", 47, 48, "[", nullptr, false, 0, 255, 255},
    {"rightBracket", 48, 49, "]", nullptr, false, 0, 255, 69},
    {"backslash", 49, 67, "\\", nullptr, false, 0, 255, 0},
    {"home", 74, 117, "Home", nullptr, false, 255, 255, 0},
    {"capsLock", 57, 55, "Caps", "Caps Lock", true, 255, 0, 78},
    {"a", 4, 56, "A", nullptr, false, 255, 0, 0},
    {"s", 22, 57, "S", nullptr, false, 255, 69, 0},
    {"d", 7, 58, "D", nullptr, false, 255, 255, 0},
    {"f", 9, 59, "F", nullptr, false, 78, 255, 0},
    {"g", 10, 60, "G", nullptr, false, 0, 255, 0},
    {"h", 11, 61, "H", nullptr, false, 0, 255, 69},
    {"j", 13, 62, "J", nullptr, false, 0, 255, 255},
    {"k", 14, 63, "K", nullptr, false, 0, 78, 255},
    {"l", 15, 64, "L", nullptr, false, 0, 78, 255},
    {"semicolon", 51, 65, ";", nullptr, false, 0, 255, 255},
    {"quote", 52, 66, "'", nullptr, false, 0, 255, 69},
    {"enter", 40, 85, "Enter", nullptr, false, 0, 255, 0},
    {"pageUp", 75, 118, "Page Up", nullptr, false, 255, 69, 0},
    {"leftShift", 225, 73, "Shift", "Left Shift", true, 255, 0, 255},
    {"z", 29, 74, "Z", nullptr, false, 255, 0, 0},
    {"x", 27, 75, "X", nullptr, false, 255, 69, 0},
    {"c", 6, 76, "C", nullptr, false, 255, 255, 0},
    {"v", 25, 77, "V", nullptr, false, 78, 255, 0},
    {"b", 5, 78, "B", nullptr, false, 0, 255, 0},
    {"n", 17, 79, "N", nullptr, false, 0, 255, 69},
    {"m", 16, 80, "M", nullptr, false, 0, 255, 255},
    {"comma", 54, 81, "<", nullptr, false, 0, 255, 255},
    {"period", 55, 82, ">", nullptr, false, 0, 255, 255},
    {"slash", 56, 83, "?", nullptr, false, 0, 255, 69},
    {"rightShift", 229, 84, "Shift", nullptr, true, 0, 255, 0},
    {"upArrow", 82, 101, "Up", nullptr, false, 255, 255, 0},
    {"pageDown", 78, 121, "Page Down", nullptr, false, 255, 69, 0},
    {"leftControl", 224, 91, "Control", "Left Control", true, 255, 0, 255},
    {"leftWin", 227, 92, "Option", "Left Command", true, 255, 0, 0},
    {"leftAlt", 226, 93, "Command", "Option", true, 255, 0, 255},
    {"space", 44, 94, "Space", nullptr, false, 78, 255, 0},
    {"rightAlt", 230, 95, "Option", nullptr, true, 0, 255, 69},
    {"fn", 175, 96, "Fn", nullptr, false, 0, 255, 0},
    {"rightControl", 228, 98, "Right Control", nullptr, true, 78, 255, 0},
    {"leftArrow", 80, 99, "Left Arrow", nullptr, false, 255, 255, 0},
    {"downArrow", 81, 100, "Down Arrow", nullptr, false, 255, 69, 0},
    {"rightArrow", 79, 102, "Right Arrow", nullptr, false, 255, 0, 0},
};

// The code map's layout indices and the header's 81-key count rely on this size, so adding or
// dropping a row stops the build here.
static_assert(std::size(kCatalogue) == 81);

// Keys this keyboard does not have. They stay in the name map so that the key-code lists
// classify keys pressed on other keyboards; only their codes and modifier marks are used.
struct AbsentKey {
    const char* name;
    int code;
    // Becomes the name map's full name; these keys never enter the code map.
    const char* fullName;
    // rightWin is the only absent key marked as a modifier, which with the 8 catalogue modifiers
    // gives the 9 flag keys.
    bool modifier;
};

constexpr AbsentKey kAbsentKeys[] = {
    {"printScreen", 70, "Print Screen", false},
    {"scrollLock", 71, "Scroll Lock", false},
    {"pause", 72, "Pause", false},
    {"calc", 209, "Calculator", false},
    {"volumeMute", 210, "Volume Mute", false},
    {"volumeDown", 211, "Volume Down", false},
    {"volumeUp", 212, "Volume Up", false},
    {"insert", 73, "Insert", false},
    {"numpadLock", 83, "Num Lock", false},
    {"numpadDivide", 84, "NumPad /", false},
    {"numpadMultiply", 85, "NumPad *", false},
    {"numpadMinus", 86, "NumPad -", false},
    {"end", 77, "End", false},
    {"numpad7", 95, "NumPad 7", false},
    {"numpad8", 96, "NumPad 8", false},
    {"numpad9", 97, "NumPad 9", false},
    {"numpadAdd", 87, "NumPad +", false},
    {"numpad4", 92, "NumPad 4", false},
    {"numpad5", 93, "NumPad 5", false},
    {"numpad6", 94, "NumPad 6", false},
    {"numpad1", 89, "NumPad 1", false},
    {"numpad2", 90, "NumPad 2", false},
    {"numpad3", 91, "NumPad 3", false},
    {"numpadEnter", 88, "NumPad Enter", false},
    {"rightWin", 231, "Right Command", true},
    {"menu", 101, "Menu", false},
    {"numpad0", 98, "NumPad 0", false},
    {"numpadPeriod", 99, "NumPad .", false},
};

// With the 81 catalogue keys this yields the name map's 109 names, as long as no name repeats.
static_assert(std::size(kAbsentKeys) == 28);

// Never yields normalKey: a modifier maps to flag and every other key to an empty optional, so
// callers test key_type for a value. Fn (175) is unmarked, so it counts as a normal key here.
std::optional<Keyboard_EN_Type> typeOf(bool modifier) {
    return modifier ? std::optional(Keyboard_EN_Type::flag) : std::nullopt;
}

}  // namespace

// Empty until setCurrentKeyboardMaps runs; until then currentKeyName and currentKeyCode return
// nullptr for every key.
KeyNameMap G_KB_SuperKeyNameMap;
KeyCodeMap G_KB_SuperKeyCodeMap;
// Filled only by rebuildKeyCodeLists.
std::vector<int> G_KB_FlagKeys;
std::vector<int> G_KB_NormalKeys;

const KeyNameMap& KB_108K_SuperKeyNameMap() {
    // Built once on first call and reused. emplace keeps the first entry for a name, and catalogue
    // keys go in before absent keys, so a catalogue key wins over an absent key with the same
    // name.
    static const KeyNameMap map = [] {
        KeyNameMap m;
        for (const CatalogueKey& k : kCatalogue) {
            m.emplace(k.name, KeyNameEntry{k.code, k.nameMapFullName, typeOf(k.modifier)});
        }
        for (const AbsentKey& k : kAbsentKeys) {
            m.emplace(k.name, KeyNameEntry{k.code, k.fullName, typeOf(k.modifier)});
        }
        return m;
    }();
    return map;
}

const KeyCodeMap& KB_108K_SuperKeyCodeMap() {
    static const KeyCodeMap map = [] {
        KeyCodeMap m;
        // layoutIndex is the row's position in kCatalogue: escape gets 0, f1 gets 1 and rightArrow
        // gets 80.
        int layoutIndex = 0;
        for (const CatalogueKey& k : kCatalogue) {
            // The code map prefers codeMapFullName. For example, backspace is "<-" in the name map
            // but "Backspace" here, and leftWin is "Option" there but "Left Command" here.
            m.emplace(k.code, KeyCodeEntry{
                                  .full_name = k.codeMapFullName ? k.codeMapFullName : k.nameMapFullName,
                                  .layout_index = layoutIndex++,
                                  .key_index = k.keyIndex,
                                  .light_index = k.keyIndex,
                                  .rgb_r = k.r,
                                  .rgb_g = k.g,
                                  .rgb_b = k.b,
                              });
        }
        return m;
    }();
    return map;
}

const KeyNameEntry* findKeyName(const KeyNameMap& map, std::string_view standardName) {
    // The map's transparent comparator (std::less<>) lets find take the string_view directly,
    // without building a std::string.
    const auto it = map.find(standardName);
    return it == map.end() ? nullptr : &it->second;
}

const KeyCodeEntry* findKeyCode(const KeyCodeMap& map, std::int64_t keyCode) {
    // Checked before the cast because narrowing wraps: 4294967337 (2^32 + 41) would become 41 and
    // match Escape.
    if (keyCode < std::numeric_limits<int>::min() || keyCode > std::numeric_limits<int>::max()) {
        return nullptr;
    }
    const auto it = map.find(static_cast<int>(keyCode));
    return it == map.end() ? nullptr : &it->second;
}

void setCurrentKeyboardMaps() {
    // These are copies, so changes to the globals leave the static maps untouched, and calling
    // this again restores them.
    G_KB_SuperKeyNameMap = KB_108K_SuperKeyNameMap();
    G_KB_SuperKeyCodeMap = KB_108K_SuperKeyCodeMap();
}

void rebuildKeyCodeLists() {
    // Cleared first so that repeated calls do not duplicate codes.
    G_KB_FlagKeys.clear();
    G_KB_NormalKeys.clear();
    // A key_type holding any value sends the code to the flag list, and an empty one to the normal
    // list. With this model's map that gives 9 and 100 codes, ordered by standard name.
    for (const auto& [name, entry] : G_KB_SuperKeyNameMap) {
        (entry.key_type ? G_KB_FlagKeys : G_KB_NormalKeys).push_back(entry.key_code);
    }
}

// Both read the current maps, so they return nullptr until setCurrentKeyboardMaps has run.
const KeyNameEntry* currentKeyName(std::string_view standardName) {
    return findKeyName(G_KB_SuperKeyNameMap, standardName);
}

const KeyCodeEntry* currentKeyCode(std::int64_t keyCode) {
    return findKeyCode(G_KB_SuperKeyCodeMap, keyCode);
}
