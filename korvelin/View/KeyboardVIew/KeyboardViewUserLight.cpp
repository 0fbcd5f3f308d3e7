#include <vector>

#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/Layout/KeyCode.h"

// User lighting page: the scheme list and the entry points the connection logic calls.

namespace {
// Every user lighting scheme belongs to profile 1.
constexpr std::int64_t kUserLightProfile = 1;
}  // namespace

void KeyboardViewController::initUserLightKBLayout() {
    setCurrentKeyboardMaps();
}

void KeyboardViewController::loadUserLightData() {
    userlight_datas.clear();
    std::vector<UserLightData> schemes;
    if (deviceDB) {
        deviceDB->getUserLightData(kUserLightProfile, schemes);
    }
    for (const UserLightData& scheme : schemes) {
        userlight_datas.append(
            QVariantMap{{QStringLiteral("light"), QVariant::fromValue<qlonglong>(scheme.userlight_id)},
                        {QStringLiteral("name"), QString::fromStdString(scheme.userlight_name)}});
    }
    userlight_table->reloadData(userlight_datas);
    setUserLightTableSelect(0);
    loadUserLightInfo(0);
}

void KeyboardViewController::setUserLightTableSelect(int row) {
    userlight_table->selectRowIndex(row);
}

void KeyboardViewController::loadUserLightInfo(int row) {
    if (row < 0 || row >= userlight_datas.size()) {
        return;
    }
    userlight_id = userlight_datas[row].value(QStringLiteral("light")).toLongLong();
    downloadUserLightColors(userlight_id);
}
