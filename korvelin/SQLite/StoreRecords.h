#pragma once

// Plain value records that carry rows between the configuration store and its callers.
// Every integer field is a signed 64-bit value; texts are UTF-8.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One profile ("t_profile").
struct ProfileData {
    int64_t profId = 0;  // "profId"
    std::string name;    // "name"; an absent name reads as empty
};

// One key assignment of one profile and layer ("t_keyprofile").
struct ProfileKey {
    int64_t keyId = 0;        // "keyId"; given by the store, callers pass 0
    int64_t fnlayerId = 0;    // "fnlayerId": 0 top layer, 1 Fn layer
    int64_t profId = 0;       // "profId"
    int64_t keyValue = 0;     // "keyvalue": key code of the reassigned key, never 0 when stored
    int64_t macroType = 0;    // "macroType": kind of assignment
    int64_t macroValue = 0;   // "macroValue": never 0 when stored; 0 removes the assignment
    int64_t macro2Value = 0;  // "macro2Value"
    int64_t macro3Value = 0;  // "macro3Value"
    std::string macroDesc;    // "macroDesc": text shown on the key
};

// Size of a lighting effect's parameter block: element 0 is the effect number ("mode"),
// elements 1 to 11 are "byte1" to "byte11".
inline constexpr std::size_t kLightDataSize = 12;

// One lighting effect of one profile ("t_lightdata").
struct lightData {
    int64_t lightId = 0;                         // "lightId"
    int64_t profId = 0;                          // "profId"
    std::string name;                            // "name"
    int64_t status = 0;                          // "status": 1 on the profile's selected effect
    std::array<uint8_t, kLightDataSize> data{};  // "mode", "byte1".."byte11"
};

// One user lighting scheme ("t_userlight_data").
struct UserLightData {
    int64_t userlight_id = 0;    // "light_id"
    int64_t profile_id = 0;      // "profile"
    std::string userlight_name;  // "name"; an absent name reads as empty
    int64_t speed = 0;           // "speed"
    int64_t brightness = 0;      // "brightness"
};

// One coloured key of a user lighting scheme ("t_userlight_leddata").
struct UserLightLEDData {
    int64_t led_id = 0;        // "ledId"
    int64_t userlight_id = 0;  // "light_id": the owning scheme
    int64_t key_value = 0;     // "keyvalue": key code
    int64_t key_rgbvalue = 0;  // "rgbvalue": colour packed as 0xRRGGBB
};

// One macro ("t_macro_data").
struct MacroInfo {
    int64_t macroId = 0;    // "macro_id"
    int64_t playTimes = 0;  // "play_times"
    int64_t delayType = 0;  // "delay_type": 0 recorded delays, 1 none, 2 fixed default delay
    int64_t delayTime = 0;  // "delay_time": the fixed delay in milliseconds
    std::string macroName;  // "macro_name"
};

// One event of a macro ("t_macrorecord").
struct RecordInfo {
    int64_t recordId = 0;     // "record_id"
    int64_t macroId = 0;      // "macro_id"
    int64_t recordType = 0;   // "record_type": 1 delay, 2 key press, 3 key release,
                              // 4 mouse button press, 5 mouse button release
    int64_t recordIndex = 0;  // "record_index": position in the macro's event list, from 0
    int64_t recordValue = 0;  // "record_value": key code, mouse button or delay in milliseconds
    std::string recordDesc;   // "record_desc": text shown in the event list
};

// One macro's events as they are played: type and value of each (see RecordInfo).
struct MacroEventList {
    struct Event {
        int64_t recordType = 0;
        int64_t recordValue = 0;
    };
    int64_t macroId = 0;
    std::vector<Event> events;
};
