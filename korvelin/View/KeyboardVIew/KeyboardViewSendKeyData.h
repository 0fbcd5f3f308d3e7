#pragma once

// Key table and system settings downloads.

#include <cstdint>

#include "View/KeyboardVIew/KeyboardViewSendData.h"

// Downloads the key table of one layer (0 top, 1 Fn) of a profile: prepare, key-table command,
// 9 data reports, finish. Skipped entirely when no store is open or the layer's assignments
// cannot be read (an empty table would wipe the keyboard's assignments).
void SendKeyMacroData(const KeyboardLink& link, std::int64_t profile, std::int64_t layer);
// The custom-function window's copy of the same download.
void setKeyMacroData(const KeyboardLink& link, std::int64_t profileId, std::int64_t fnlayerId);

// The game-mode check boxes as they are on screen when the settings are sent.
struct GameModeBoxes {
    bool gameMode = false;  // config_btn_disable_gamemode
    bool altTab = false;    // config_btn_disable_alttab
    bool altF4 = false;     // config_btn_disable_altf4
    bool lockWin = false;   // config_btn_disable_lockwin
};

class DeviceSQLite;

// The boxes as the settings page shows them from the store: game mode and, while it is on, the
// three stored blocks; all clear when game mode is off or the store cannot say.
GameModeBoxes storedGameModeBoxes(DeviceSQLite& db);

// Downloads the system settings: the boxes, and "fnfunction" and "sleeplight" of profile 1.
// Prepare, settings command (byte 2 set, and still set in the finish report), one data report,
// finish. Skipped when no store is open.
void SendSystemFunctionData(const KeyboardLink& link, const GameModeBoxes& boxes);
