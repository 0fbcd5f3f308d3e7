#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/Layout/KeyCode.h"

// Lighting page: the effect list and the entry points the connection logic calls.

namespace {

// The effect list in display order: text key and lighting mode of each row.
struct EffectRow {
    int textKey;
    int mode;
};
constexpr EffectRow kEffectRows[] = {
    {500, 1},  {501, 2},  {502, 3},  {503, 4},  {504, 5},  {505, 6},  {506, 7},
    {507, 8},  {508, 9},  {509, 10}, {510, 11}, {511, 12}, {512, 13}, {513, 14},
    {514, 15}, {515, 16}, {516, 17}, {517, 18}, {518, 19}, {519, 0},
};

}  // namespace

KeyboardViewLight::KeyboardViewLight(const PageContext& context, QWidget* view)
    : KeyboardPage(context, view) {
    light_mode_table = new PageListTable(listid::kLightMode, QStringLiteral("text"), view);
    light_mode_table->setGeometry(10, 10, 190, 540);
}

KeyboardViewLight::~KeyboardViewLight() = default;

QList<PageListTable*> KeyboardViewLight::lists() const { return {light_mode_table.data()}; }

void KeyboardViewLight::buttonClicked() { host().downloadLightMode(); }

void KeyboardViewLight::applyLanguage() {
    initLightTableData();
    loadLightModeData();
}

void KeyboardViewLight::initLightKBLayout() {
    setCurrentKeyboardMaps();
}

void KeyboardViewLight::initLightTableData() {
    light_mode_datas.clear();
    for (const EffectRow& row : kEffectRows) {
        light_mode_datas.append(QVariantMap{{QStringLiteral("icon_n"), QStringLiteral("icon_circle_n")},
                                            {QStringLiteral("icon_h"), QStringLiteral("icon_circle_h")},
                                            {QStringLiteral("text"), uiText(row.textKey)},
                                            {QStringLiteral("mode"), row.mode}});
    }
    light_mode_table->reloadData(light_mode_datas);
}

void KeyboardViewLight::loadLightModeData() {
    if (store() != nullptr) {
        store()->writeLightProfile(host().currentProfileNumber());
        currentLightMode = store()->getLightModeSelectIndex(host().currentProfileNumber());
    } else {
        currentLightMode = 0;
    }
    for (int row = 0; row < light_mode_datas.size(); ++row) {
        if (light_mode_datas[row].value(QStringLiteral("mode")).toLongLong() == currentLightMode) {
            setLightModeTableSelect(row);
            return;
        }
    }
}

void KeyboardViewLight::setLightModeTableSelect(int row) {
    light_mode_table->selectRowIndex(row);
}

void KeyboardViewLight::setBacklightMode(int row) {
    if (row < 0 || row >= light_mode_datas.size()) {
        return;
    }
    const std::int64_t mode = light_mode_datas[row].value(QStringLiteral("mode")).toLongLong();
    if (store() != nullptr) {
        store()->selectLightMode(host().currentProfileNumber(), mode);
    }
    currentLightMode = mode;
    lightData record;
    if (store() == nullptr || !store()->queryLightInfo(host().currentProfileNumber(), mode, record)) {
        return;
    }
    host().downloadLightMode();
}

void KeyboardViewLight::colorButtonAction(int) {}

void KeyboardViewLight::controlTextDidChange(int, const QString&) {}
