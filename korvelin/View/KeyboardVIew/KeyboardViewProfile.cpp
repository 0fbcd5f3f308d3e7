#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"

// Profile selection, the loading of every page from the store, and the lighting a profile
// carries: which lighting the user chose last (its effect or a user lighting scheme) and
// making the keyboard end on it.

namespace {

// A whole decimal number and nothing else; none otherwise.
std::optional<std::int64_t> decimalNumber(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || last != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

void KeyboardViewController::getAllProfile() {
    if (!deviceDB) {
        return;
    }
    // Language first: its switch reloads the profile and lighting lists, whose first
    // selections make the stored profile current and send the lighting mode.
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
    if (deviceDB) {
        const std::string number = std::to_string(profile);
        if (deviceDB->getConfigData(setting::kSettingsProfile, setting::kCurrentProfile) != number &&
            !deviceDB->setConfigData(setting::kSettingsProfile, setting::kCurrentProfile, number)) {
            showNotStored();
        }
    }
    loadKeyMacroData();
    if (deviceDB) {
        if (!deviceDB->writeLightProfile(profile)) {
            showNotStored();
        }
    }
}

void KeyboardViewController::selectProfileIndex(int row) {
    const std::int64_t profile = keyPage().profileIdAt(row);
    if (profile == 0) {
        return;
    }
    currentProfileIndex = row;
    selectProfile(profile);
    // While the list loads, the loading itself shows and sends the lighting.
    if (!keyPage().loadingProfileList()) {
        showProfileLighting();
    }
}

// ---- The lighting the keyboard ends on ----

std::int64_t KeyboardViewController::activeLight() {
    if (!deviceDB) {
        return 0;
    }
    const std::optional<std::int64_t> chosen =
        decimalNumber(deviceDB->getConfigData(currentProfile, setting::kActiveLight));
    if (!chosen || *chosen < 1) {
        return 0;
    }
    std::vector<UserLightData> schemes;
    deviceDB->getUserLightData(KeyboardViewUserLight::kSchemeProfile, schemes);
    const bool exists = std::any_of(schemes.begin(), schemes.end(),
                                    [&](const UserLightData& s) { return s.userlight_id == *chosen; });
    return exists ? *chosen : 0;
}

void KeyboardViewController::setActiveLight(std::int64_t userlightId) {
    if (!deviceDB) {
        return;
    }
    const std::string value = std::to_string(std::max<std::int64_t>(userlightId, 0));
    if (deviceDB->getConfigData(currentProfile, setting::kActiveLight) != value &&
        !deviceDB->setConfigData(currentProfile, setting::kActiveLight, value)) {
        showNotStored();
    }
}

void KeyboardViewController::showProfileLighting() {
    lastLighting_.reset();
    lightPage().showStoredEffect();
    sendActiveLighting();
}

void KeyboardViewController::sendActiveLighting() {
    if (!keyboardLink().storeOpen()) {
        return;
    }
    const std::int64_t wanted = activeLight();
    if (lastLighting_ == wanted) {
        return;
    }
    if (wanted == 0) {
        downloadLightMode();
    } else {
        downloadUserLightColors(wanted);
    }
}
