#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QPushButton>

#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "Language/LanguageText.h"
#include "Helper/NotificationCenter.h"
#include "SQLite/StoreRecords.h"
#include "View/KeyboardVIew/KeyboardViewText.h"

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

// Base name of a new profile under the Chinese languages; English uses text 70.
constexpr const char* kChineseProfileBaseName = "配置文件";
constexpr int kTextProfileBaseName = 70;
constexpr int kTextDeleteProfile = 71;
constexpr int kTextLastProfile = 72;

bool chineseInterface() {
    const int language = curLanguage();
    return language == kLanguageSimplifiedChinese || language == kLanguageTraditionalChinese;
}

QString shownProfileName(const std::string& stored) {
    if (chineseInterface()) {
        for (const auto& entry : kTranslatedProfileNames) {
            if (stored == entry.stored) {
                return QString::fromUtf8(entry.chinese);
            }
        }
    }
    return QString::fromStdString(stored);
}

}  // namespace

void KeyboardViewKeyFunc::loadKeyProfile() {
    customkey_profilelist_datas = profileListRows();
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    if (customkey_profilelist_datas.isEmpty()) {
        return;
    }
    // Selecting the first row makes its profile current through the controller.
    setKeyProfileTableSelect(0);
}

void KeyboardViewKeyFunc::setKeyProfileTableSelect(int row) {
    customkey_keyprofile->selectRowIndex(row);
}

QList<QVariantMap> KeyboardViewKeyFunc::profileListRows() const {
    QList<QVariantMap> rows;
    std::vector<ProfileData> profiles;
    if (store() != nullptr) {
        store()->queryProfileList(profiles);
    }
    for (const ProfileData& profile : profiles) {
        rows.append(QVariantMap{
            {QStringLiteral("profileId"), QVariant::fromValue<qlonglong>(profile.profId)},
            {QStringLiteral("name"), shownProfileName(profile.name)}});
    }
    return rows;
}

void KeyboardViewKeyFunc::customkey_button_profile(int tag) {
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
    const QString base = chineseInterface() ? QString::fromUtf8(kChineseProfileBaseName)
                                            : uiText(kTextProfileBaseName);
    const QString name =
        QStringLiteral("%1 %2").arg(base).arg(customkey_profilelist_datas.size() + 1);
    const std::int64_t id = store()->addProfile(name.toStdString());
    if (id <= 0) {
        return;
    }
    customkey_profilelist_datas.append(
        QVariantMap{{QStringLiteral("profileId"), QVariant::fromValue<qlonglong>(id)},
                    {QStringLiteral("name"), name}});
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
    editingProfileId_ =
        customkey_profilelist_datas[row].value(QStringLiteral("profileId")).toLongLong();
    customkey_keyprofile->setFocus();
    customkey_keyprofile->edit(customkey_keyprofile->model()->index(row, 0));
}

void KeyboardViewKeyFunc::keyTableItemViewEdit(const Notification& notification) {
    const QString text = notification.object.toMap().value(QStringLiteral("text")).toString();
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
    if (!store()->updateProfileName(id, text.toStdString())) {
        return;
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
