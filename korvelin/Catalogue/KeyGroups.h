#pragma once

#include <vector>

#include "Catalogue/KeyCode.h"

// Groups of keys that are picked together (the user lighting page marks a group at once),
// told by their key codes.
enum class KeyGroup {
    letters,      // A-Z
    digits,       // 1-9 and 0 of the number row
    functionRow,  // F1-F12
    modifiers,    // the name map's modifier and lock keys, and Fn
    navigation,   // the arrows, Insert, Home, Page Up, Delete, End, Page Down
};

// Whether the key with `keyCode` belongs to `group`.
bool inKeyGroup(KeyGroup group, int keyCode);

// Codes of the keys of `codeMap` in `group`, ascending.
std::vector<int> keyGroupCodes(KeyGroup group, const KeyCodeMap& codeMap);
