/*
 * Builds the key table and system settings downloads. Each one reads what it needs from the store
 * named in KeyboardLink and turns the records into protocol structures. It hands the reports to
 * one ReportSender in a fixed order: prepare, a command naming the table, the data, then finish.
 * The sender either sends each report at once or records it into the link's plan.
 * storedGameModeBoxes gives the game-mode boxes as the store holds them, for use as the boxes
 * argument of SendSystemFunctionData.
 */
#include "View/KeyboardVIew/KeyboardViewSendKeyData.h"

#include <vector>

#include "Catalogue/KeyCode.h"
#include "Protocol/CommandReport.h"
#include "Protocol/KeyTable.h"
#include "Protocol/SystemSettings.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"

using namespace protocol;

namespace {

// The current keyboard's code map; the model's map until a key picture has set it.
const KeyCodeMap& keyCodeMap() {
    return G_KB_SuperKeyCodeMap.empty() ? KB_108K_SuperKeyCodeMap() : G_KB_SuperKeyCodeMap;
}

// Macro ids in the order queryAllMacroData lists them, handed to buildKeyTable together with the
// assignments; the query's result is not checked, so the list is whatever the call leaves in the
// vector.
std::vector<std::int64_t> macroIds(DeviceSQLite& db) {
    std::vector<MacroInfo> macros;
    db.queryAllMacroData(macros);
    std::vector<std::int64_t> ids;
    ids.reserve(macros.size());
    for (const MacroInfo& m : macros) ids.push_back(m.macroId);
    return ids;
}

}  // namespace

// Needs an open store and a successful read of the layer; only then is a ReportSender made, so a
// failed read sends no report at all, not even prepare.
void SendKeyMacroData(const KeyboardLink& link, std::int64_t profile, std::int64_t layer) {
    if (!link.storeOpen()) return;
    std::vector<ProfileKey> records;
    if (!link.deviceDB->queryKeysProfile(profile, layer, records)) {
        return;  // the keyboard keeps its table rather than getting an empty one
    }
    ReportSender send(link);
    send.command(buildCommandReport(kCmdPrepare, 0));
    // Layer 0 picks the top-layer command and any other value picks the Fn one; the command's
    // count byte is kSlotImageReports, the number of data reports that follow.
    send.command(buildCommandReport(layer == 0 ? kCmdKeyTableTop : kCmdKeyTableFn,
                                    static_cast<std::uint8_t>(kSlotImageReports)));

    std::vector<KeyAssignment> assignments;
    assignments.reserve(records.size());
    // Each record keeps its key and its three macro values; the field order must match
    // KeyAssignment's member order.
    for (const ProfileKey& r : records)
        assignments.push_back({r.keyValue, r.macroType, r.macroValue, r.macro2Value, r.macro3Value});
    const SlotImage image = buildKeyTable(assignments, macroIds(*link.deviceDB), keyCodeMap());
    // series sends the first length/64 - 1 slices of the image, so kSlotImageSeriesLength fixes
    // how many data reports leave.
    send.series(image, kSlotImageSeriesLength);

    send.command(buildCommandReport(kCmdFinish, 0));
}

// Forwards unchanged, so both names send the same sequence.
void setKeyMacroData(const KeyboardLink& link, std::int64_t profileId, std::int64_t fnlayerId) {
    SendKeyMacroData(link, profileId, fnlayerId);
}

// A box counts as on only when its stored text equals setting::kOn exactly. The three blocks are
// read only while game mode is on. So a stored Alt+Tab block with game mode off still comes back
// clear, and a closed store gives all four clear.
GameModeBoxes storedGameModeBoxes(DeviceSQLite& db) {
    const auto on = [&db](const char* key) {
        return db.getConfigData(setting::kSettingsProfile, key) == setting::kOn;
    };
    GameModeBoxes boxes;
    if (db.isOpen() && on(setting::kGameMode)) {
        boxes.gameMode = true;
        boxes.altTab = on(setting::kDisableAltTab);
        boxes.altF4 = on(setting::kDisableAltF4);
        boxes.lockWin = on(setting::kDisableWin);
    }
    return boxes;
}

void SendSystemFunctionData(const KeyboardLink& link, const GameModeBoxes& boxes) {
    if (!link.storeOpen()) return;
    ReportSender send(link);
    // One command buffer serves the download: the flag set for the settings command stays set.
    send.command(buildCommandReport(kCmdPrepare, 0));
    // The flag passed here is passed again to the finish command below; the two must stay paired.
    send.command(buildCommandReport(kCmdSystemSettings, 1, kSystemSettingsFlag));

    SystemSettings settings;
    settings.gameMode = boxes.gameMode;
    settings.blockAltTab = boxes.altTab;
    settings.blockAltF4 = boxes.altF4;
    settings.lockWinKey = boxes.lockWin;
    // Both values are read from the settings profile as text and converted by settingByte.
    settings.fnMode =
        settingByte(link.deviceDB->getConfigData(setting::kSettingsProfile, setting::kFnFunction));
    settings.sleepTime =
        settingByte(link.deviceDB->getConfigData(setting::kSettingsProfile, setting::kSleepLight));
    send.data(buildSystemSettingsReport(settings));

    send.command(buildCommandReport(kCmdFinish, 0, kSystemSettingsFlag));
}
