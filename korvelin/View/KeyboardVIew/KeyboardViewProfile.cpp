#include <string>
#include <vector>

#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "Language/LanguageText.h"

namespace {

// Profile names of the factory store, shown translated under the Chinese languages.
struct TranslatedProfileName {
    const char* stored;
    const char* chinese;
};
constexpr TranslatedProfileName kTranslatedProfileNames[] = {
    {"Configuration File 1", "配置文件1"},
    {"Configuration File 2", "配置文件2"},
    {"Configuration File 3", "配置文件3"},
};

QString shownProfileName(const std::string& stored) {
    const int language = curLanguage();
    if (language == kLanguageSimplifiedChinese || language == kLanguageTraditionalChinese) {
        for (const auto& entry : kTranslatedProfileNames) {
            if (stored == entry.stored) {
                return QString::fromUtf8(entry.chinese);
            }
        }
    }
    return QString::fromStdString(stored);
}

}  // namespace

void KeyboardViewController::getAllProfile() {
    if (!deviceDB) {
        return;
    }
    // Language first: its switch reloads the profile and lighting lists, whose first
    // selections make profile 1 current and send the lighting mode.
    restoreLanguage();
    LanguageSwicth();

    // Fn-key mode: "1" shows Toggle as the active button, anything else Momentary. The
    // buttons are hidden at interface build; the key page draws them.
    fnKeyToggleActive = deviceDB->getConfigData(1, "fnfunction") == "1";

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
        currentLightMode = deviceDB->getLightModeSelectIndex(profile);
    }
}

void KeyboardViewController::selectProfileIndex(int row) {
    if (row < 0 || row >= customkey_profilelist_datas.size()) {
        return;
    }
    currentProfileIndex = row;
    selectProfile(customkey_profilelist_datas[row].value(QStringLiteral("profileId")).toLongLong());
}

void KeyboardViewController::loadKeyProfile() {
    customkey_profilelist_datas.clear();
    std::vector<ProfileData> profiles;
    if (deviceDB) {
        deviceDB->queryProfileList(profiles);
    }
    for (const ProfileData& profile : profiles) {
        customkey_profilelist_datas.append(
            QVariantMap{{QStringLiteral("profileId"), QVariant::fromValue<qlonglong>(profile.profId)},
                        {QStringLiteral("name"), shownProfileName(profile.name)}});
    }
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    if (customkey_profilelist_datas.isEmpty()) {
        return;
    }
    setKeyProfileTableSelect(0);
    currentKBProfile = customkey_profilelist_datas.front().value(QStringLiteral("profileId")).toLongLong();
}

void KeyboardViewController::setKeyProfileTableSelect(int row) {
    customkey_keyprofile->selectRowIndex(row);
}
