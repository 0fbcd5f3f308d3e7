#pragma once

#include <optional>
#include <string>

#include "Core/EditResult.h"

namespace korvelin {

class KeyboardCore;

// The game-mode switches as stored: game mode itself and the three blocks, which keep their
// values while game mode is off (the keyboard is sent them only while it is on).
struct GameModeSwitches {
    bool gameMode = false;
    bool blockAltTab = false;
    bool blockAltF4 = false;
    bool blockWin = false;

    bool operator==(const GameModeSwitches&) const = default;
};

// One of the three blocks of game mode.
enum class GameModeBlock { altTab, altF4, win };

// What the Fn key does: held for the Fn layer, or pressed once to switch it on and off.
enum class FnMode { momentary = 0, toggle = 1 };

// The keyboard-wide settings that are not per profile: game mode and its blocks, the Fn key's
// mode, when the lighting sleeps, and the interface language. Every setter stores the value and
// queues the system settings download (the language excepted, which the keyboard does not hold).
// Reads without a store give the factory values. Same thread as the core.
class SystemSettingsModel {
public:
    // Light sleep types: 0 never, 1..3 the keyboard's three delays.
    static constexpr int kLightSleepTypes = 4;

    explicit SystemSettingsModel(KeyboardCore& core) : core_(core) {}

    GameModeSwitches gameMode() const;
    // Switches game mode; the stored blocks stay as they are.
    EditResult setGameMode(bool on);
    // Stores one block while game mode is on; while it is off the blocks stay as stored and
    // nothing is written. Either way the keyboard is sent the settings again.
    EditResult setGameModeBlock(GameModeBlock block, bool on);

    FnMode fnMode() const;
    EditResult setFnMode(FnMode mode);

    // 0..kLightSleepTypes-1; a stored value outside that reads as 0.
    int lightSleep() const;
    // invalid for a type outside 0..kLightSleepTypes-1 (nothing stored, nothing sent).
    EditResult setLightSleep(int type);

    // The stored language code ("1033", "2052", "1028", or whatever the file holds; "" when
    // there is no value); none without a store.
    std::optional<std::string> language() const;
    // Stores the language code (in the row there is, or a new one). Nothing is sent.
    EditResult setLanguage(int code);

    // Queues the system settings download as stored (the first connection, a restore).
    void download();

private:
    KeyboardCore& core_;
};

}  // namespace korvelin
