#pragma once

// Lighting downloads.

#include <cstdint>

#include "View/KeyboardVIew/KeyboardViewSendData.h"

// Downloads the lighting effect `currentLightMode` of `currentProfile` with its stored
// parameters (zeros when the record cannot be read): prepare, lighting command, one data
// report, finish, apply.
void SendLightModeData(const KeyboardLink& link, std::int64_t currentProfile,
                       std::int64_t currentLightMode);

// Switches the keyboard to the per-key lighting: the same five steps with the fixed report.
void SendUserLightModeData(const KeyboardLink& link);

// Downloads the key colours of user lighting scheme `light_id` (prepare, colours command, 9 data
// reports, finish, apply), then the user lighting mode. Skipped entirely when no store is open.
void SendUserLightLedData(const KeyboardLink& link, std::int64_t light_id);
