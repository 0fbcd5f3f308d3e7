#include <string>

#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/Layout/KeyCode.h"
#include "Language/LanguageText.h"

// Settings page: the language restore and the game-mode load of the first connection.

namespace {
// Settings that apply to the whole application live under profile 1.
constexpr std::int64_t kGlobalSettingsProfile = 1;
}  // namespace

void KeyboardViewController::initConfigKBLayout() {
    setCurrentKeyboardMaps();
}

void KeyboardViewController::initLanguageData() {}

void KeyboardViewController::restoreLanguage() {
    if (!deviceDB) {
        return;
    }
    const std::string stored = deviceDB->getConfigData(kGlobalSettingsProfile, "language");
    if (stored == "2052") {
        setCurLanguage(kLanguageSimplifiedChinese);
    } else if (stored == "1033") {
        setCurLanguage(kLanguageEnglish);
    } else if (stored == "1028") {
        setCurLanguage(kLanguageTraditionalChinese);
    } else if (stored.empty()) {
        // An empty value selects English, as the language list shows, and stores it: in the
        // row that is there, or in a new one when there is none.
        setCurLanguage(kLanguageEnglish);
        deviceDB->updateConfigData(kGlobalSettingsProfile, "language", "1033");
        if (deviceDB->getConfigData(kGlobalSettingsProfile, "language").empty()) {
            deviceDB->writeConfigData(kGlobalSettingsProfile, "language", "1033");
        }
    }
    // Any other value keeps the current language.
}

void KeyboardViewController::loadGameModeData() {
    gameModeBoxes = GameModeBoxes{};
    if (deviceDB && deviceDB->getConfigData(kGlobalSettingsProfile, "gamemode") == "1") {
        gameModeBoxes.gameMode = true;
        gameModeBoxes.altTab = deviceDB->getConfigData(kGlobalSettingsProfile, "disable_alttab") == "1";
        gameModeBoxes.altF4 = deviceDB->getConfigData(kGlobalSettingsProfile, "disable_altf4") == "1";
        gameModeBoxes.lockWin = deviceDB->getConfigData(kGlobalSettingsProfile, "disable_win") == "1";
    }
    downloadSystemSettings();
}
