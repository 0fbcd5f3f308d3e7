/*
 * Sorts key codes into picking groups. Letters, digits, function keys and navigation keys are
 * recognised by fixed HID usage ranges, and modifiers by the static name map's mark plus Fn.
 * keyGroupCodes applies that test to each code of a given map.
 */
#include "Catalogue/KeyGroups.h"

namespace {

// HID usages of page 7 that bound the groups.
constexpr int kFirstLetter = 0x04;      // A
constexpr int kLastLetter = 0x1D;       // Z
constexpr int kFirstDigit = 0x1E;       // 1
constexpr int kLastDigit = 0x27;        // 0
constexpr int kFirstFunction = 0x3A;    // F1
constexpr int kLastFunction = 0x45;     // F12
constexpr int kFirstNavigation = 0x49;  // Insert
// Insert (73) to Up (82) also takes in End, Delete, Page Down and the other three arrows.
constexpr int kLastNavigation = 0x52;   // Up

// Fn counts even though the name map leaves it unmarked. Any other code is found by a linear scan
// of the static name map, not the current one, and a code that is not there is no modifier.
bool isModifier(int keyCode) {
    if (keyCode == kKeyCodeFn) {
        return true;
    }
    for (const auto& [name, entry] : KB_108K_SuperKeyNameMap()) {
        if (entry.key_code == keyCode) {
            return entry.key_type == Keyboard_EN_Type::flag;
        }
    }
    return false;
}

}  // namespace

bool inKeyGroup(KeyGroup group, int keyCode) {
    switch (group) {
    case KeyGroup::letters: return keyCode >= kFirstLetter && keyCode <= kLastLetter;
    case KeyGroup::digits: return keyCode >= kFirstDigit && keyCode <= kLastDigit;
    case KeyGroup::functionRow: return keyCode >= kFirstFunction && keyCode <= kLastFunction;
    case KeyGroup::modifiers: return isModifier(keyCode);
    case KeyGroup::navigation: return keyCode >= kFirstNavigation && keyCode <= kLastNavigation;
    }
    return false;
}

std::vector<int> keyGroupCodes(KeyGroup group, const KeyCodeMap& codeMap) {
    std::vector<int> codes;
    // A std::map iterates by ascending code, so the result comes out ascending.
    for (const auto& [code, entry] : codeMap) {
        if (inKeyGroup(group, code)) {
            codes.push_back(code);
        }
    }
    return codes;
}
