#include <string>

#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/Layout/KeyCode.h"
#include "Language/LanguageText.h"

// Settings page: the language restore and the game-mode load of the first connection.


KeyboardViewConfig::KeyboardViewConfig(const PageContext& context, QWidget* view)
    : KeyboardPage(context, view) {}

KeyboardViewConfig::~KeyboardViewConfig() = default;

void KeyboardViewConfig::applyLanguage() {}

void KeyboardViewConfig::initConfigKBLayout() {
    setCurrentKeyboardMaps();
}

void KeyboardViewConfig::initLanguageData() {}

void KeyboardViewConfig::restoreLanguage() {
    if (store() == nullptr) {
        return;
    }
    const std::string stored = store()->getConfigData(setting::kSettingsProfile, setting::kLanguage);
    if (stored.empty()) {
        // An empty value selects English, as the language list shows, and stores it: in the
        // row that is there, or in a new one when there is none.
        const std::string english = std::to_string(kLanguageEnglish);
        setCurLanguage(kLanguageEnglish);
        store()->updateConfigData(setting::kSettingsProfile, setting::kLanguage, english);
        if (store()->getConfigData(setting::kSettingsProfile, setting::kLanguage).empty()) {
            store()->writeConfigData(setting::kSettingsProfile, setting::kLanguage, english);
        }
        return;
    }
    for (const int language :
         {kLanguageEnglish, kLanguageSimplifiedChinese, kLanguageTraditionalChinese}) {
        if (stored == std::to_string(language)) {
            setCurLanguage(language);
            return;
        }
    }
    // Any other value keeps the current language.
}

void KeyboardViewConfig::loadGameModeData() {
    gameModeBoxes = GameModeBoxes{};
    const auto on = [this](const char* key) {
        return store()->getConfigData(setting::kSettingsProfile, key) == setting::kOn;
    };
    if (store() != nullptr && on(setting::kGameMode)) {
        gameModeBoxes.gameMode = true;
        gameModeBoxes.altTab = on(setting::kDisableAltTab);
        gameModeBoxes.altF4 = on(setting::kDisableAltF4);
        gameModeBoxes.lockWin = on(setting::kDisableWin);
    }
    host().downloadSystemSettings();
}
