#include <vector>

#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewUserLight.h"
#include "View/KeyboardVIew/Layout/KeyCode.h"

// User lighting page: the scheme list and the entry points the connection logic calls.

namespace {
// Every user lighting scheme belongs to profile 1.
constexpr std::int64_t kUserLightProfile = 1;
}  // namespace

KeyboardViewUserLight::KeyboardViewUserLight(const PageContext& context, QWidget* view)
    : KeyboardPage(context, view) {
    userlight_table = new PageListTable(listid::kUserLightList, QStringLiteral("name"), view);
    userlight_table->setGeometry(10, 10, 190, 240);
}

KeyboardViewUserLight::~KeyboardViewUserLight() = default;

QList<PageListTable*> KeyboardViewUserLight::lists() const { return {userlight_table.data()}; }

void KeyboardViewUserLight::buttonClicked() { host().downloadUserLightMode(); }

void KeyboardViewUserLight::applyLanguage() {}

void KeyboardViewUserLight::colorButtonAction(int) {}

void KeyboardViewUserLight::controlTextDidChange(int, const QString&) {}

void KeyboardViewUserLight::resetKeyColor() {}

void KeyboardViewUserLight::initUserLightKBLayout() {
    setCurrentKeyboardMaps();
}

void KeyboardViewUserLight::loadUserLightData() {
    userlight_datas.clear();
    std::vector<UserLightData> schemes;
    if (store() != nullptr) {
        store()->getUserLightData(kUserLightProfile, schemes);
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

void KeyboardViewUserLight::setUserLightTableSelect(int row) {
    userlight_table->selectRowIndex(row);
}

void KeyboardViewUserLight::loadUserLightInfo(int row) {
    if (row < 0 || row >= userlight_datas.size()) {
        return;
    }
    userlight_id = userlight_datas[row].value(QStringLiteral("light")).toLongLong();
    host().downloadUserLightColors(userlight_id);
}
