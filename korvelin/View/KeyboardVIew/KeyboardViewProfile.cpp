#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"

// Profile selection, the loading of every page from the store, and the lighting a profile
// carries: which lighting the user chose last (its effect or a user lighting scheme) and
// making the keyboard end on it.

void KeyboardViewController::getAllProfile() {
    if (!core_->hasStore()) {
        return;
    }
    for (const std::function<void()>& step : profileLoadSteps()) {
        step();
    }
}

std::vector<std::function<void()>> KeyboardViewController::profileLoadSteps() {
    // Language first: its switch reloads the profile and lighting lists, whose first
    // selections make the stored profile current and send the lighting mode.
    std::vector<std::function<void()>> steps{[this] { restoreLanguage(); }};
    for (std::function<void()>& step : languageSteps()) {
        steps.push_back(std::move(step));
    }
    steps.emplace_back([this] {
        // The Fn switch buttons show the stored Fn-key mode.
        keyPage().loadFnSwitchMode();
        loadKeyProfile();
        loadLightModeData();
        loadUserLightData();
    });
    steps.emplace_back([this] { loadGameModeData(); });
    return steps;
}

void KeyboardViewController::selectProfile(std::int64_t profile) {
    core_->selectProfile(profile);
    loadKeyMacroData();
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

void KeyboardViewController::showStoredState() {
    if (!pagesBuilt() || !core_->storeOpen()) {
        return;
    }
    currentProfileIndex = std::max(keyPage().markCurrentProfile(), 0);
    keyPage().showKeyMacroMarks();
    lightPage().markStoredEffect();
    configPage().showStoredGameMode();
    userLightPage().showStoredSchemes();
}

void KeyboardViewController::showProfileLighting() {
    core_->forgetLastLighting();
    lightPage().showStoredEffect();
    core_->sendActiveLighting();
}
