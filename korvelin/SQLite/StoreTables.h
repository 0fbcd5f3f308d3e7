#pragma once

// Names of the store's tables and of the columns read outside the store itself (the edit
// history reads the rows an edit wrote).

namespace storetable {

inline constexpr const char* kProfiles = "t_profile";
inline constexpr const char* kProfileId = "profId";
inline constexpr const char* kProfileName = "name";

inline constexpr const char* kKeyAssignments = "t_keyprofile";
inline constexpr const char* kKeyLayer = "fnlayerId";

inline constexpr const char* kLightEffects = "t_lightdata";

inline constexpr const char* kSettings = "t_configdata";
inline constexpr const char* kSettingKey = "key";

inline constexpr const char* kSchemes = "t_userlight_data";
inline constexpr const char* kSchemeColours = "t_userlight_leddata";
inline constexpr const char* kSchemeId = "light_id";
inline constexpr const char* kSchemeName = "name";

inline constexpr const char* kMacros = "t_macro_data";
inline constexpr const char* kMacroEvents = "t_macrorecord";
inline constexpr const char* kMacroId = "macro_id";
inline constexpr const char* kMacroName = "macro_name";

}  // namespace storetable
