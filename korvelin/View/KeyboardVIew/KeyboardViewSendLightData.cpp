/*
 * Builds the lighting downloads: an effect with its stored parameters, the fixed per-key mode, and
 * a user scheme's key colours. Both mode downloads share sendLightModeReport, which wraps one data
 * report in prepare, lighting command, finish and apply. SendUserLightLedData sends the colour
 * table in the same wrapper, but with a series of reports. It then calls SendUserLightModeData, so
 * the keyboard is switched to per-key lighting after every colour download.
 */
#include "View/KeyboardVIew/KeyboardViewSendLightData.h"

#include <vector>

#include "Catalogue/KeyCode.h"
#include "Protocol/CommandReport.h"
#include "Protocol/Lighting.h"
#include "SQLite/DeviceSQLite.h"

using namespace protocol;

namespace {

const KeyCodeMap& keyCodeMap() {
    return G_KB_SuperKeyCodeMap.empty() ? KB_108K_SuperKeyCodeMap() : G_KB_SuperKeyCodeMap;
}

// The five steps shared by both lighting mode downloads.
void sendLightModeReport(ReportSender& send, const Report& modeReport) {
    send.command(buildCommandReport(kCmdPrepare, 0));
    send.command(buildCommandReport(kCmdLightMode, 1));
    send.data(modeReport);
    send.command(buildCommandReport(kCmdFinish, 0));
    send.command(buildCommandReport(kCmdApplyLighting, 0));
}

}  // namespace

// Unlike the other downloads it does not require an open store: without a store, or when the query
// fails, the report is still sent, only without parameters.
void SendLightModeData(const KeyboardLink& link, std::int64_t currentProfile,
                       std::int64_t currentLightMode) {
    ReportSender send(link);
    lightData record;
    const bool read = link.deviceDB &&
                      link.deviceDB->queryLightInfo(currentProfile, currentLightMode, record);
    LightParameters parameters{};
    // Parameters start zeroed, and the record's bytes are copied over them whether or not the read
    // succeeded.
    std::copy(record.data.begin(), record.data.end(), parameters.begin());
    // Passing nullptr, rather than the copied bytes, is what tells buildLightModeReport that
    // nothing was read.
    sendLightModeReport(send, buildLightModeReport(currentLightMode, read ? &parameters : nullptr));
}

void SendUserLightModeData(const KeyboardLink& link) {
    ReportSender send(link);
    sendLightModeReport(send, buildUserLightModeReport());
}

void SendUserLightLedData(const KeyboardLink& link, std::int64_t light_id) {
    if (!link.storeOpen()) return;
    ReportSender send(link);
    send.command(buildCommandReport(kCmdPrepare, 0));
    // The count byte announces kSlotImageReports data reports, matching the series length sent
    // below.
    send.command(buildCommandReport(kCmdPerKeyColours, static_cast<std::uint8_t>(kSlotImageReports)));

    std::vector<UserLightLEDData> records;
    // The result of the query is not checked; the image is built from whatever records come back.
    link.deviceDB->getUserLightLEDData(light_id, records);
    std::vector<KeyColour> colours;
    colours.reserve(records.size());
    for (const UserLightLEDData& r : records) colours.push_back({r.key_value, r.key_rgbvalue});
    send.series(buildPerKeyColourImage(colours, keyCodeMap()), kSlotImageSeriesLength);

    send.command(buildCommandReport(kCmdFinish, 0));
    send.command(buildCommandReport(kCmdApplyLighting, 0));
    // A second five-step sequence follows, so one call sends the colour download and then the mode
    // switch.
    SendUserLightModeData(link);
}
