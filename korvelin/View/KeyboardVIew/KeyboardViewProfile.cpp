#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"

// Profile selection and the loading of every page from the store.

void KeyboardViewController::getAllProfile() {
    if (!deviceDB) {
        return;
    }
    // Language first: its switch reloads the profile and lighting lists, whose first
    // selections make profile 1 current and send the lighting mode.
    restoreLanguage();
    LanguageSwicth();

    // The Fn switch buttons are hidden at interface build; the key page draws them.
    keyPage().loadFnSwitchMode();

    loadKeyProfile();
    loadLightModeData();
    loadUserLightData();
    loadGameModeData();
}

void KeyboardViewController::selectProfile(std::int64_t profile) {
    currentKBProfile = profile;
    currentProfile = profile;
    loadKeyMacroData();
    if (deviceDB) {
        deviceDB->writeLightProfile(profile);
        lightPage().currentLightMode = deviceDB->getLightModeSelectIndex(profile);
    }
}

void KeyboardViewController::selectProfileIndex(int row) {
    const std::int64_t profile = keyPage().profileIdAt(row);
    if (profile == 0) {
        return;
    }
    currentProfileIndex = row;
    selectProfile(profile);
}
