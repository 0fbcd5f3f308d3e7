#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QPushButton>
#include <QRegularExpression>

#include "Helper/NotificationCenter.h"
#include "Language/LanguageText.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "SQLite/StoreRecords.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"

namespace {

// Name under which the program stores a profile it makes: the base and a number, in English
// whatever the interface language; it is shown translated (base "配置文件", no blank) under the
// Chinese languages. Any other name is the user's and is shown as stored.
constexpr const char* kCanonicalProfileBase = "Configuration File";
constexpr const char* kChineseProfileBase = "配置文件";
constexpr int kTextDeleteProfile = 71;
constexpr int kTextLastProfile = 72;

bool chineseInterface() {
    const int language = curLanguage();
    return language == kLanguageSimplifiedChinese || language == kLanguageTraditionalChinese;
}

QString canonicalProfileName(qsizetype number) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(kCanonicalProfileBase)).arg(number);
}

QString shownProfileName(const std::string& stored) {
    const QString name = QString::fromStdString(stored);
    if (chineseInterface()) {
        static const QRegularExpression kCanonical(
            QStringLiteral("^%1 ([1-9][0-9]*)$").arg(QString::fromLatin1(kCanonicalProfileBase)));
        const QRegularExpressionMatch match = kCanonical.match(name);
        if (match.hasMatch()) {
            return QString::fromUtf8(kChineseProfileBase) + match.captured(1);
        }
    }
    return name;
}

// The name of a profile added after `existing`: numbered by the count after the addition, or
// the next number whose name is free.
QString newProfileName(const std::vector<ProfileData>& existing) {
    qsizetype number = static_cast<qsizetype>(existing.size()) + 1;
    const auto taken = [&existing](const QString& name) {
        const std::string wanted = name.toStdString();
        return std::any_of(existing.begin(), existing.end(),
                           [&wanted](const ProfileData& p) { return p.name == wanted; });
    };
    while (taken(canonicalProfileName(number))) {
        ++number;
    }
    return canonicalProfileName(number);
}

}  // namespace

void KeyboardViewKeyFunc::loadKeyProfile() {
    customkey_profilelist_datas = profileListRows();
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    if (customkey_profilelist_datas.isEmpty()) {
        return;
    }
    int row = 0;
    if (store() != nullptr) {
        const std::string stored =
            store()->getConfigData(setting::kSettingsProfile, setting::kCurrentProfile);
        for (int r = 0; r < customkey_profilelist_datas.size(); ++r) {
            if (std::to_string(profileIdAt(r)) == stored) {
                row = r;
                break;
            }
        }
    }
    // Selecting the row makes its profile current through the controller.
    const bool wasLoading = std::exchange(loadingProfileList_, true);
    setKeyProfileTableSelect(row);
    loadingProfileList_ = wasLoading;
}

void KeyboardViewKeyFunc::setKeyProfileTableSelect(int row) {
    customkey_keyprofile->selectRowIndex(row);
}

QList<QVariantMap> KeyboardViewKeyFunc::profileListRows() const {
    QList<QVariantMap> rows;
    std::vector<ProfileData> profiles;
    // A list that cannot be read shows no rows (as without a store).
    if (store() != nullptr && !store()->queryProfileList(profiles)) {
        profiles.clear();
    }
    for (const ProfileData& profile : profiles) {
        rows.append(
            QVariantMap{{QStringLiteral("profileId"), QVariant::fromValue<qlonglong>(profile.profId)},
                        {QStringLiteral("name"), shownProfileName(profile.name)}});
    }
    return rows;
}

void KeyboardViewKeyFunc::customkey_button_profile(int tag) {
    hideKeyMenu();
    switch (tag) {
    case kProfileTagAdd: addKeyProfile(); break;
    case kProfileTagDelete: delKeyProfile(); break;
    case kProfileTagRename: editKeyProfile(); break;
    default: break;
    }
}

void KeyboardViewKeyFunc::addKeyProfile() {
    if (store() == nullptr) {
        return;
    }
    std::vector<ProfileData> profiles;
    // The new name is chosen among the stored ones, so they must be known.
    const bool listed = store()->queryProfileList(profiles);
    const std::string name = newProfileName(profiles).toStdString();
    const std::int64_t id = listed ? store()->addProfile(name) : 0;
    if (id <= 0) {
        host().showNotStored();
        return;
    }
    customkey_profilelist_datas.append(
        QVariantMap{{QStringLiteral("profileId"), QVariant::fromValue<qlonglong>(id)},
                    {QStringLiteral("name"), shownProfileName(name)}});
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    setKeyProfileTableSelect(static_cast<int>(customkey_profilelist_datas.size()) - 1);
}

void KeyboardViewKeyFunc::delKeyProfile() {
    if (customkey_profilelist_datas.size() <= 1) {
        showWarningAlert(kTextDeleteProfile, kTextLastProfile);
        return;
    }
    const int row = customkey_keyprofile->selectedRow();
    if (row < 0 || row >= customkey_profilelist_datas.size() || store() == nullptr) {
        return;
    }
    const std::int64_t id =
        customkey_profilelist_datas[row].value(QStringLiteral("profileId")).toLongLong();
    if (!store()->deleteProfile(id)) {
        host().showNotStored();
        return;
    }
    customkey_profilelist_datas.removeAt(row);
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    // The row that followed the deleted one, or the new last row when the last was deleted.
    const int next = std::min(row, static_cast<int>(customkey_profilelist_datas.size()) - 1);
    setKeyProfileTableSelect(next);
    // The list reports no change when the same row index stays selected: the profile now
    // shown there is made current all the same.
    const std::int64_t shown =
        customkey_profilelist_datas[next].value(QStringLiteral("profileId")).toLongLong();
    if (currentProfile() != shown) {
        host().selectProfileIndex(next);
    }
}

void KeyboardViewKeyFunc::editKeyProfile() {
    const int row = customkey_keyprofile->selectedRow();
    if (row < 0) {
        return;
    }
    editingProfileId_ = customkey_profilelist_datas[row].value(QStringLiteral("profileId")).toLongLong();
    customkey_keyprofile->setFocus();
    customkey_keyprofile->edit(customkey_keyprofile->model()->index(row, 0));
}

void KeyboardViewKeyFunc::keyTableItemViewEdit(const Notification& notification) {
    const QString text = notification.object.toMap().value(QStringLiteral("text")).toString().trimmed();
    // The edit ends after the list's selection has moved when the user clicked another row:
    // the name belongs to the profile whose row was being edited.
    const std::int64_t edited = std::exchange(editingProfileId_, 0);
    const int row = customkey_keyprofile->selectedRow();
    if (text.isEmpty() || row < 0 || row >= customkey_profilelist_datas.size() || store() == nullptr) {
        return;
    }
    const std::int64_t id =
        edited > 0 ? edited
                   : customkey_profilelist_datas[row].value(QStringLiteral("profileId")).toLongLong();
    // An edit that ends on the name as shown changes nothing: a translated name must not be
    // stored over the canonical one.
    for (const QVariantMap& shown : customkey_profilelist_datas) {
        if (shown.value(QStringLiteral("profileId")).toLongLong() == id &&
            shown.value(QStringLiteral("name")).toString() == text) {
            return;
        }
    }
    const bool stored = store()->updateProfileName(id, text.toStdString());
    if (!stored) {
        host().showNotStored();  // the list shows the stored name again
    }
    customkey_profilelist_datas = profileListRows();
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    setKeyProfileTableSelect(row);
}

std::int64_t KeyboardViewKeyFunc::profileIdAt(int row) const {
    if (row < 0 || row >= customkey_profilelist_datas.size()) {
        return 0;
    }
    return customkey_profilelist_datas[row].value(QStringLiteral("profileId")).toLongLong();
}
