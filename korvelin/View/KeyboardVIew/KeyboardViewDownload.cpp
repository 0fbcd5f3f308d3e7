#include "Helper/DeviceComm.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewSendKeyData.h"
#include "View/KeyboardVIew/KeyboardViewSendLightData.h"
#include "View/KeyboardVIew/KeyboardViewSendMacroData.h"

// The controller's downloads: each hands the current store and transport to the download
// sequence, which rebuilds the image from the store and sends it. Without a transport (no
// keyboard connected in this run) nothing is sent.

namespace {

KeyboardLink linkOf(const KeyboardViewController& controller) {
    return KeyboardLink{controller.deviceDB.get(), controller.deviceComm.get()};
}

}  // namespace

void KeyboardViewController::downloadKeyTable(std::int64_t profile, std::int64_t layer) {
    if (deviceComm) {
        SendKeyMacroData(linkOf(*this), profile, layer);
    }
}

void KeyboardViewController::downloadMacroTable() {
    if (deviceComm) {
        SaveMacroToKeyboard(linkOf(*this));
    }
}

void KeyboardViewController::downloadLightMode() {
    if (deviceComm) {
        SendLightModeData(linkOf(*this), currentProfile, currentLightMode);
    }
}

void KeyboardViewController::downloadUserLightMode() {
    if (deviceComm) {
        SendUserLightModeData(linkOf(*this));
    }
}

void KeyboardViewController::downloadUserLightColors(std::int64_t userlightId) {
    if (deviceComm) {
        SendUserLightLedData(linkOf(*this), userlightId);
    }
}

void KeyboardViewController::downloadSystemSettings() {
    if (deviceComm) {
        SendSystemFunctionData(linkOf(*this), gameModeBoxes);
    }
}
