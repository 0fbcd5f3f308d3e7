#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fimbrel {

class IniFile;

// Name of the settings file inside the working folder.
inline constexpr const char* kSettingsFileName = "config.ini";
// Packet pause used when the settings give 0 or nothing.
constexpr int kDefaultPauseMs = 15;
// Largest packet pause; a larger setting counts as this.
constexpr int kMaxPauseMs = 1000;
// Upper bound of the device table; a larger count is cut to it (stated in the README).
constexpr int kMaxDeviceEntries = 1024;

// One keyboard model the tool may upgrade.
struct DeviceEntry {
    std::uint16_t vid = 0;  // normal mode
    std::uint16_t pid = 0;
    std::uint16_t bootVid = 0;  // boot loader
    std::uint16_t bootPid = 0;
    std::string fwName;     // firmware file, relative to the working folder
    std::string fwVersion;  // release number in lower-case hex, empty: no version check
    std::uint16_t codeSecurity = 0;

    bool operator==(const DeviceEntry&) const = default;
};

struct UpgradeSettings {
    std::string title;       // ISPTitle
    std::string statusText;  // starts as ISPProgramText
    int pauseMs = kDefaultPauseMs;
    bool automatic = false;
    std::vector<DeviceEntry> devices;
    DeviceEntry current;  // the first entry after loading
};

// Base-16 conversion of a settings value: leading blanks, optional sign, optional 0x/0X,
// digits up to the first other character; 0 when there are none.
long ParseHexValue(const std::string& text);

// Replaces the device table from the file and sets the current entry to the first entry.
void LoadDeviceTable(const IniFile& ini, UpgradeSettings& settings);

// Reads everything the window reads at initialisation, in its order: status text, title,
// pause (0 or negative -> 15, above 1000 -> 1000), automatic flag (autoupgrade == 1), device table.
UpgradeSettings LoadUpgradeSettings(const IniFile& ini);

}  // namespace fimbrel
