/*
 * Builds UpgradeSettings from a loaded IniFile. Texts and the pause come from the UI and Config
 * sections, and LoadDeviceTable fills the device list. Numeric identifiers are read through
 * ParseHexValue and keep only their low 16 bits.
 */
#include "UpgradeSettings.h"

#include "IniFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace fimbrel {
namespace {

constexpr const char* kUiSection = "UISettings";
constexpr const char* kConfigSection = "Config";
constexpr const char* kTableSection = "SpecialPID";
constexpr int kAutoUpgradeOn = 1;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint16_t hexSetting(const IniFile& ini, const std::string& section, const char* key) {
    // Only the low 16 bits are kept, so "-1" becomes 0xFFFF and "12345" becomes 0x2345.
    return static_cast<std::uint16_t>(ParseHexValue(ini.readText(section, key)) & 0xFFFF);
}

}  // namespace

long ParseHexValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // The 0x prefix is skipped only when a hex digit follows, so "0x" alone parses the 0 and stops
    // at x, giving 0.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && hexDigit(text[i + 2]) >= 0)
        i += 2;
    unsigned long value = 0;
    // Reads hex digits up to the first character for which hexDigit returns -1. For example, "
    // -ff" gives -255, "12g" gives 0x12, and text with no digits gives 0.
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i)
        value = (value << 4) | static_cast<unsigned long>(hexDigit(text[i]));
    return negative ? -static_cast<long>(value) : static_cast<long>(value);
}

void LoadDeviceTable(const IniFile& ini, UpgradeSettings& settings) {
    settings.devices.clear();
    int n = ini.readInt(kTableSection, "count");
    // A count of 0 still gives one entry, SpecialPID0; a negative count leaves the table empty.
    if (n == 0) n = 1;
    n = std::min(n, kMaxDeviceEntries);
    for (int i = 0; i < n; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "SpecialPID%d", i);
        DeviceEntry entry;
        entry.vid = hexSetting(ini, section, "VID");
        entry.pid = hexSetting(ini, section, "PID");
        entry.bootVid = hexSetting(ini, section, "BootVID");
        entry.bootPid = hexSetting(ini, section, "BootPID");
        // The firmware name, code-security value and version come from the shared SpecialPID
        // section, so every entry gets the same ones; only the identifiers differ per entry.
        entry.fwName = ini.readText(kTableSection, "FWName");
        entry.codeSecurity = hexSetting(ini, kTableSection, "CodeSecurity");
        entry.fwVersion = ini.readText(kTableSection, "FWVersion");
        settings.devices.push_back(std::move(entry));
    }
    // With an empty table, current is left as it was.
    if (n > 0) settings.current = settings.devices.front();
}

UpgradeSettings LoadUpgradeSettings(const IniFile& ini) {
    UpgradeSettings settings;
    settings.statusText = ini.readText(kUiSection, "ISPProgramText");
    settings.title = ini.readText(kUiSection, "ISPTitle");
    settings.pauseMs = ini.readInt(kConfigSection, "sleep");
    // A negative pause would stall the transfer for ever; it is taken as unset.
    if (settings.pauseMs <= 0) settings.pauseMs = kDefaultPauseMs;
    // With some 915 pauses per run, a larger value would keep a silent run waiting for hours.
    settings.pauseMs = std::min(settings.pauseMs, kMaxPauseMs);
    settings.automatic = ini.readInt(kConfigSection, "autoupgrade") == kAutoUpgradeOn;
    LoadDeviceTable(ini, settings);
    return settings;
}

}  // namespace fimbrel
