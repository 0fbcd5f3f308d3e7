/*
 * Reads and writes the keyboard-wide settings as text values stored under
 * setting::kSettingsProfile. Reads compare the stored text with fixed values, so text they do not
 * recognise reads as the factory value. Every setter except setLanguage runs inside core_.edit. It
 * writes one value and then queues the whole system settings download, so the keyboard gets all
 * the settings together.
 */
#include "Core/SystemSettingsModel.h"

#include <string>

#include "Core/KeyboardCore.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"

namespace korvelin {

namespace {

// Maps a block to its setting key. A value outside the three enumerators falls through to the Win
// key.
const char* blockKey(GameModeBlock block) {
    switch (block) {
    case GameModeBlock::altTab: return setting::kDisableAltTab;
    case GameModeBlock::altF4: return setting::kDisableAltF4;
    case GameModeBlock::win: return setting::kDisableWin;
    }
    return setting::kDisableWin;
}

}  // namespace

GameModeSwitches SystemSettingsModel::gameMode() const {
    DeviceSQLite* store = core_.store();
    // Without an open store every switch reads off.
    if (store == nullptr || !store->isOpen()) {
        return {};
    }
    const auto on = [store](const char* key) {
        return store->getConfigData(setting::kSettingsProfile, key) == setting::kOn;
    };
    return {on(setting::kGameMode), on(setting::kDisableAltTab), on(setting::kDisableAltF4),
            on(setting::kDisableWin)};
}

EditResult SystemSettingsModel::setGameMode(bool on) {
    return core_.edit([&] {
        DeviceSQLite* store = core_.store();
        if (store == nullptr || !store->setConfigData(setting::kSettingsProfile, setting::kGameMode,
                                                      on ? setting::kOn : setting::kOff)) {
            return EditResult::notStored;
        }
        download();
        return EditResult::done;
    });
}

EditResult SystemSettingsModel::setGameModeBlock(GameModeBlock block, bool on) {
    return core_.edit([&] {
        DeviceSQLite* store = core_.store();
        if (store == nullptr) {
            return EditResult::notStored;
        }
        // The write is skipped whenever gameMode() reads off, including when the store is not
        // open. The settings are still queued and the result is done.
        if (gameMode().gameMode && !store->setConfigData(setting::kSettingsProfile, blockKey(block),
                                                         on ? setting::kOn : setting::kOff)) {
            return EditResult::notStored;
        }
        download();
        return EditResult::done;
    });
}

FnMode SystemSettingsModel::fnMode() const {
    DeviceSQLite* store = core_.store();
    // Only the exact toggle value reads as toggle. No store, or any other text, reads as
    // momentary.
    return store != nullptr && store->getConfigData(setting::kSettingsProfile, setting::kFnFunction) ==
                                   setting::kFnToggle
               ? FnMode::toggle
               : FnMode::momentary;
}

EditResult SystemSettingsModel::setFnMode(FnMode mode) {
    return core_.edit([&] {
        DeviceSQLite* store = core_.store();
        if (store == nullptr ||
            !store->setConfigData(setting::kSettingsProfile, setting::kFnFunction,
                                  mode == FnMode::toggle ? setting::kFnToggle : setting::kFnMomentary)) {
            return EditResult::notStored;
        }
        download();
        return EditResult::done;
    });
}

int SystemSettingsModel::lightSleep() const {
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return 0;
    }
    const std::string value = store->getConfigData(setting::kSettingsProfile, setting::kSleepLight);
    // Matches the text exactly against "0" to "3". So "02" or " 2" reads as 0, just as "7" does.
    for (int type = 0; type < kLightSleepTypes; ++type) {
        if (value == std::to_string(type)) {
            return type;
        }
    }
    return 0;
}

EditResult SystemSettingsModel::setLightSleep(int type) {
    return core_.edit([&] {
        // Checked before the store, so an out-of-range type is invalid even without a store.
        if (type < 0 || type >= kLightSleepTypes) {
            return EditResult::invalid;
        }
        DeviceSQLite* store = core_.store();
        if (store == nullptr || !store->setConfigData(setting::kSettingsProfile, setting::kSleepLight,
                                                      std::to_string(type))) {
            return EditResult::notStored;
        }
        download();
        return EditResult::done;
    });
}

std::optional<std::string> SystemSettingsModel::language() const {
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return std::nullopt;
    }
    return store->getConfigData(setting::kSettingsProfile, setting::kLanguage);
}

// Runs outside core_.edit and queues nothing.
EditResult SystemSettingsModel::setLanguage(int code) {
    DeviceSQLite* store = core_.store();
    if (store == nullptr ||
        !store->setConfigData(setting::kSettingsProfile, setting::kLanguage, std::to_string(code))) {
        return EditResult::notStored;
    }
    return EditResult::done;
}

void SystemSettingsModel::download() { core_.downloadSystemSettings(); }

}  // namespace korvelin
