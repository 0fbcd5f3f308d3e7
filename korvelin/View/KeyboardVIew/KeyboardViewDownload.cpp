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
// keyboard connected in this run) nothing is sent.

KeyboardLink KeyboardViewController::keyboardLink() const {
    return KeyboardLink{deviceDB.get(), deviceComm.get()};
}

void KeyboardViewController::downloadKeyTable(std::int64_t profile, std::int64_t layer) {
    if (deviceComm) {
        SendKeyMacroData(keyboardLink(), profile, layer);
    }
}

void KeyboardViewController::downloadMacroTable() {
    if (deviceComm) {
        SaveMacroToKeyboard(keyboardLink());
    }
}

void KeyboardViewController::downloadLightMode() {
    if (deviceComm) {
        SendLightModeData(keyboardLink(), currentProfile, lightPage().currentLightMode);
    }
}

void KeyboardViewController::downloadUserLightMode() {
    if (deviceComm) {
        SendUserLightModeData(keyboardLink());
    }
}

void KeyboardViewController::downloadUserLightColors(std::int64_t userlightId) {
    if (deviceComm) {
        SendUserLightLedData(keyboardLink(), userlightId);
    }
}

void KeyboardViewController::downloadSystemSettings() {
    if (deviceComm) {
        SendSystemFunctionData(keyboardLink(), configPage().gameModeBoxes);
    }
}
