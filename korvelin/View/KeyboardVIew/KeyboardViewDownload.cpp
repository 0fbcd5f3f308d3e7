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
// keyboard connected in this run) nothing is sent. A download cut off by the keyboard going
// away is sent again when it comes back, so that the keyboard never keeps half a change.

KeyboardLink KeyboardViewController::keyboardLink() const {
    return KeyboardLink{deviceDB.get(), deviceComm.get()};
}

void KeyboardViewController::downloadKeyTable(std::int64_t profile, std::int64_t layer) {
    if (deviceComm) {
        trackDownload(DownloadKind::KeyTable, layer,
                      [this, profile, layer] { SendKeyMacroData(keyboardLink(), profile, layer); });
    }
}

void KeyboardViewController::downloadMacroTable() {
    if (deviceComm) {
        trackDownload(DownloadKind::MacroTable, 0, [this] { SaveMacroToKeyboard(keyboardLink()); });
    }
}

void KeyboardViewController::downloadLightMode() {
    lastLighting_ = 0;
    if (deviceComm) {
        trackDownload(DownloadKind::LightMode, 0, [this] {
            SendLightModeData(keyboardLink(), currentProfile, lightPage().currentLightMode);
        });
    }
}

void KeyboardViewController::downloadUserLightMode() {
    lastLighting_.reset();  // shows whichever per-key colours the keyboard holds
    if (deviceComm) {
        trackDownload(DownloadKind::UserLightMode, 0, [this] { SendUserLightModeData(keyboardLink()); });
    }
}

void KeyboardViewController::downloadUserLightColors(std::int64_t userlightId) {
    lastLighting_ = userlightId;
    if (deviceComm) {
        trackDownload(DownloadKind::UserLightColors, 0,
                      [this, userlightId] { SendUserLightLedData(keyboardLink(), userlightId); });
    }
}

void KeyboardViewController::downloadSystemSettings() {
    if (deviceComm) {
        trackDownload(DownloadKind::SystemSettings, 0,
                      [this] { SendSystemFunctionData(keyboardLink(), configPage().gameModeBoxes); });
    }
}

void KeyboardViewController::trackDownload(DownloadKind kind, std::int64_t layer,
                                           std::function<void()> send) {
    const bool present = deviceComm->deviceStatus() != 0;
    const std::uint64_t lostBefore = deviceComm->lostTransfers();
    send();
    if (!present) {
        return;  // nothing was sent; the keyboard was known to be away
    }
    const auto same =
        std::find_if(cutDownloads_.begin(), cutDownloads_.end(),
                     [&](const CutDownload& d) { return d.kind == kind && d.layer == layer; });
    const bool cut = deviceComm->lostTransfers() != lostBefore;
    if (cut && same == cutDownloads_.end()) {
        cutDownloads_.push_back({kind, layer, std::move(send)});
    } else if (cut) {
        same->send = std::move(send);
    } else if (same != cutDownloads_.end()) {
        cutDownloads_.erase(same);
    }
}

void KeyboardViewController::resendCutDownloads() {
    if (!deviceComm) {
        return;
    }
    std::vector<CutDownload> cut;
    cut.swap(cutDownloads_);
    for (CutDownload& download : cut) {
        trackDownload(download.kind, download.layer, std::move(download.send));
    }
}
