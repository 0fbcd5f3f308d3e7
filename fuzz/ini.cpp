// The settings file: encoding detection, INI parsing and the values the upgrade tool reads.

#include "FuzzSupport.h"
#include "IniFile.h"
#include "TextEncoding.h"
#include "UpgradeSettings.h"

#include <array>

namespace {

// A value fits when it is valid UTF-8 and already within kMaxIniTextChars, so truncating it to
// that limit leaves it unchanged.
bool fitsTextValue(const std::string& text) {
    return fimbrel::IsValidUtf8(text) && fimbrel::TruncateUtf8(text, fimbrel::kMaxIniTextChars) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Both decoders must produce valid UTF-8 whatever bytes they are given.
    FUZZ_CHECK(fimbrel::IsValidUtf8(fimbrel::DecodeTextFile(bytes)));
    FUZZ_CHECK(fimbrel::IsValidUtf8(fimbrel::ToUtf8FromAnsi(bytes)));

    const fimbrel::IniFile ini = fimbrel::IniFile::Parse(bytes);
    const fimbrel::UpgradeSettings settings = fimbrel::LoadUpgradeSettings(ini);
    // Whatever the file says, the loaded settings must stay in range: the pause in (0,
    // kMaxPauseMs] and at most kMaxDeviceEntries devices.
    FUZZ_CHECK(settings.pauseMs > 0 && settings.pauseMs <= fimbrel::kMaxPauseMs);
    FUZZ_CHECK(settings.devices.size() <= static_cast<std::size_t>(fimbrel::kMaxDeviceEntries));
    FUZZ_CHECK(fitsTextValue(settings.title) && fitsTextValue(settings.statusText));
    for (const auto& device : settings.devices) FUZZ_CHECK(fitsTextValue(device.fwName));

    // Names a mutated file is likely to hold besides the tool's own.
    static constexpr std::array<const char*, 3> kNames{"", "a", "count"};
    // Tries every pair of the three names, nine lookups in all, including an empty section and an
    // empty key. readInt is only run, not checked.
    for (const char* section : kNames)
        for (const char* key : kNames) {
            FUZZ_CHECK(fitsTextValue(ini.readText(section, key)));
            (void)ini.readInt(section, key);
        }
    return 0;
}
