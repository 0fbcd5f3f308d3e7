#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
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

void KeyboardViewController::initLightKBLayout() {
    setCurrentKeyboardMaps();
}

void KeyboardViewController::initLightTableData() {
    light_mode_datas.clear();
    for (const EffectRow& row : kEffectRows) {
        light_mode_datas.append(QVariantMap{{QStringLiteral("icon_n"), QStringLiteral("icon_circle_n")},
                                            {QStringLiteral("icon_h"), QStringLiteral("icon_circle_h")},
                                            {QStringLiteral("text"), uiText(row.textKey)},
                                            {QStringLiteral("mode"), row.mode}});
    }
    light_mode_table->reloadData(light_mode_datas);
}

void KeyboardViewController::loadLightModeData() {
    if (deviceDB) {
        deviceDB->writeLightProfile(currentProfile);
        currentLightMode = deviceDB->getLightModeSelectIndex(currentProfile);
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

void KeyboardViewController::setLightModeTableSelect(int row) {
    light_mode_table->selectRowIndex(row);
}

void KeyboardViewController::setBacklightMode(int row) {
    if (row < 0 || row >= light_mode_datas.size()) {
        return;
    }
    const std::int64_t mode = light_mode_datas[row].value(QStringLiteral("mode")).toLongLong();
    if (deviceDB) {
        deviceDB->selectLightMode(currentProfile, mode);
    }
    currentLightMode = mode;
    lightData record;
    if (!deviceDB || !deviceDB->queryLightInfo(currentProfile, mode, record)) {
        return;
    }
    downloadLightMode();
}

void KeyboardViewController::colorButtonAction(const Notification&) {}
