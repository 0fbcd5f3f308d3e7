#include <algorithm>

#include "Helper/DeviceComm.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewConfig.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewLight.h"
#include "View/KeyboardVIew/KeyboardViewSendKeyData.h"
#include "View/KeyboardVIew/KeyboardViewSendLightData.h"
#include "View/KeyboardVIew/KeyboardViewSendMacroData.h"

// The controller's downloads: each hands the current store and transport to the download
// sequence, which rebuilds the image from the store and sends it. Without a transport (no
// keyboard connected in this run) nothing is sent. A download the keyboard did not get whole,
// because it went away part-way or was away when the download was due, is sent again when it
// comes back, so that the keyboard never keeps half a change nor misses one. The store records
// each download from its start to its whole end, so that what a run leaves unfinished (it was
// killed, the keyboard was away when it ended) is sent again at the next run's connection.

KeyboardLink KeyboardViewController::keyboardLink() const {
    return KeyboardLink{deviceDB.get(), deviceComm.get()};
}

void KeyboardViewController::downloadKeyTable(std::int64_t profile, std::int64_t layer) {
    if (deviceComm) {
        trackDownload({DownloadKind::KeyTable, layer},
                      [this, profile, layer] { SendKeyMacroData(keyboardLink(), profile, layer); });
    }
}

void KeyboardViewController::downloadMacroTable() {
    if (deviceComm) {
        trackDownload({DownloadKind::MacroTable, 0}, [this] { SaveMacroToKeyboard(keyboardLink()); });
    }
}

void KeyboardViewController::downloadLightMode() {
    lastLighting_ = 0;
    if (deviceComm) {
        trackDownload({DownloadKind::LightMode, 0}, [this] {
            SendLightModeData(keyboardLink(), currentProfile, lightPage().currentLightMode);
        });
    }
}

void KeyboardViewController::downloadUserLightMode() {
    lastLighting_.reset();  // shows whichever per-key colours the keyboard holds
    if (deviceComm) {
        trackDownload({DownloadKind::UserLightMode, 0},
                      [this] { SendUserLightModeData(keyboardLink()); });
    }
}

void KeyboardViewController::downloadUserLightColors(std::int64_t userlightId) {
    lastLighting_ = userlightId;
    if (deviceComm) {
        trackDownload({DownloadKind::UserLightColors, userlightId},
                      [this, userlightId] { SendUserLightLedData(keyboardLink(), userlightId); });
    }
}

void KeyboardViewController::downloadSystemSettings() {
    if (deviceComm) {
        trackDownload({DownloadKind::SystemSettings, 0},
                      [this] { SendSystemFunctionData(keyboardLink(), configPage().gameModeBoxes); });
    }
}

void KeyboardViewController::trackDownload(DownloadRecord record, std::function<void()> send) {
    const bool present = deviceComm->deviceStatus() != 0;
    if (!present && !keepSkippedDownloads_) {
        return;  // it would send nothing, and carries nothing new
    }
    const std::uint64_t lostBefore = deviceComm->lostTransfers();
    if (deviceDB) {
        deviceDB->recordDownloadStarted(record);
    }
    send();
    if (!present || deviceComm->lostTransfers() != lostBefore) {
        keepCutDownload(record, std::move(send));
        return;
    }
    std::erase_if(cutDownloads_,
                  [&](const CutDownload& d) { return sameKeyboardImage(d.record, record); });
    if (deviceDB) {
        deviceDB->recordDownloadFinished(record);
    }
}

void KeyboardViewController::keepCutDownload(DownloadRecord record, std::function<void()> send) {
    std::erase_if(cutDownloads_,
                  [&](const CutDownload& d) { return sameKeyboardImage(d.record, record); });
    cutDownloads_.push_back({record, std::move(send)});
}

void KeyboardViewController::resendCutDownloads() {
    if (!deviceComm) {
        return;
    }
    std::vector<CutDownload> cut;
    cut.swap(cutDownloads_);
    for (CutDownload& download : cut) {
        trackDownload(download.record, std::move(download.send));
    }
}

bool KeyboardViewController::schemeExists(std::int64_t userlightId) const {
    std::vector<UserLightData> schemes;
    deviceDB->getUserLightData(currentProfile, schemes);
    return std::any_of(schemes.begin(), schemes.end(),
                       [&](const UserLightData& scheme) { return scheme.userlight_id == userlightId; });
}

void KeyboardViewController::resendUnfinishedDownloads(const std::vector<DownloadRecord>& records) {
    if (!deviceComm || !deviceDB || records.empty()) {
        return;
    }
    // Each is sent as the current profile and page now have it.
    for (const DownloadRecord& record : records) {
        switch (record.kind) {
        case DownloadKind::KeyTable:
            keepCutDownload(record, [this, layer = record.target] {
                SendKeyMacroData(keyboardLink(), currentProfile, layer);
            });
            break;
        case DownloadKind::MacroTable:
            keepCutDownload(record, [this] { SaveMacroToKeyboard(keyboardLink()); });
            break;
        case DownloadKind::LightMode:
            keepCutDownload(record, [this] {
                SendLightModeData(keyboardLink(), currentProfile, lightPage().currentLightMode);
            });
            break;
        case DownloadKind::UserLightMode:
            keepCutDownload(record, [this] { SendUserLightModeData(keyboardLink()); });
            break;
        case DownloadKind::UserLightColors:
            if (!schemeExists(record.target)) {
                deviceDB->recordDownloadFinished(record);  // nothing left to send
                break;
            }
            keepCutDownload(record, [this, scheme = record.target] {
                SendUserLightLedData(keyboardLink(), scheme);
            });
            break;
        case DownloadKind::SystemSettings:
            keepCutDownload(
                record, [this] { SendSystemFunctionData(keyboardLink(), configPage().gameModeBoxes); });
            break;
        }
    }
    resendCutDownloads();
}
