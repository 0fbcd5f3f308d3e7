#pragma once

// Names of the settings records and their shared values. Every reader and writer of a setting
// uses these; the store's factory list is built from them.

#include <cstdint>

namespace setting {

// Application-wide settings (language, game mode, Fn mode, light sleep) live under this profile,
// whatever profile is current.
inline constexpr std::int64_t kSettingsProfile = 1;

// ---- Application-wide keys (under kSettingsProfile) ----
inline constexpr const char* kKeyboardLayoutCamel = "keyboardLayout";
inline constexpr const char* kLanguage = "language";  // "1033", "2052" or "1028"
inline constexpr const char* kGameMode = "gamemode";  // "0" / "1"
inline constexpr const char* kDisableAltTab = "disable_alttab";
inline constexpr const char* kDisableAltF4 = "disable_altf4";
inline constexpr const char* kDisableWin = "disable_win";
inline constexpr const char* kKeyboardLayout = "keyboard_layout";
inline constexpr const char* kCustomLightRun = "customlight_run";
inline constexpr const char* kCurCustomLightMode = "cur_customlightmode";
inline constexpr const char* kFnLayer = "fnlayer";
inline constexpr const char* kSleepLight = "sleeplight";  // light sleep type "0".."3"
inline constexpr const char* kFnFunction = "fnfunction";  // "0" momentary, "1" toggle
inline constexpr const char* kTabView = "tab_view";
// Number of the profile the user selected last (decimal). Not part of the factory contents: a
// missing row, or one naming no profile, selects the first profile of the list. A reset of
// profile 1 keeps it.
inline constexpr const char* kCurrentProfile = "currentprofile";

// ---- Per-profile keys ----
inline constexpr const char* kReportRate = "report_rate";
inline constexpr const char* kDpiSwitchConfig = "dpi_switch_config";
inline constexpr const char* kDpiIndex = "dpi_index";
inline constexpr const char* kDpiGroup0Value = "dpi_group0_value";
inline constexpr const char* kDpiGroup1Value = "dpi_group1_value";
inline constexpr const char* kDpiGroup2Value = "dpi_group2_value";
inline constexpr const char* kDpiGroup3Value = "dpi_group3_value";
inline constexpr const char* kDpiGroup4Value = "dpi_group4_value";
inline constexpr const char* kDpiGroup5Value = "dpi_group5_value";
inline constexpr const char* kDpiGroup0Rgb = "dpi_group0_rgb";
inline constexpr const char* kDpiGroup1Rgb = "dpi_group1_rgb";
inline constexpr const char* kDpiGroup2Rgb = "dpi_group2_rgb";
inline constexpr const char* kDpiGroup3Rgb = "dpi_group3_rgb";
inline constexpr const char* kDpiGroup4Rgb = "dpi_group4_rgb";
inline constexpr const char* kDpiGroup5Rgb = "dpi_group5_rgb";
// Which lighting the user last put on the keyboard with this profile: kActiveLightEffect for the
// lighting page's effect, or the "light_id" of a user lighting scheme (decimal). Missing, or
// naming no scheme, reads as kActiveLightEffect.
inline constexpr const char* kActiveLight = "activelight";

// ---- Kept by the store for the downloads (under kSettingsProfile) ----
// Downloads started and not finished, or not sent because the keyboard was away.
inline constexpr const char* kUnfinishedDownloads = "unfinished_downloads";

// ---- Values ----
// Switches (game mode and its blocks) are stored as these texts.
inline constexpr const char* kOff = "0";
inline constexpr const char* kOn = "1";
// "fnfunction".
inline constexpr const char* kFnMomentary = "0";
inline constexpr const char* kFnToggle = "1";
// "activelight": the lighting page's effect.
inline constexpr const char* kActiveLightEffect = "0";

}  // namespace setting
