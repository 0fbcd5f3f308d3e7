#pragma once

#include <cstdint>
#include <optional>

#include "Core/ChosenBy.h"
#include "Core/EditResult.h"

namespace korvelin {

class KeyboardCore;

// The parameters of one lighting effect as its record in the store holds them.
struct LightingSettings {
    std::int64_t effect = 0;  // the lighting mode the record belongs to
    int red = 0;              // the single colour, each component 0-255
    int green = 0;
    int blue = 0;
    bool randomColour = false;  // the keyboard picks the colours itself instead
    int brightness = 0;         // 0-LightingModel::kLevelMax
    int speed = 0;              // 0-LightingModel::kLevelMax
    int direction = 0;          // one of LightingModel::kDirection*

    bool operator==(const LightingSettings&) const = default;
};

// The lighting effects of the current profile: which one is selected and the parameters of
// each, stored in the profile's lighting records and sent as the lighting mode download (which
// always carries the selected effect). Same thread as the core.
class LightingModel {
public:
    // The store keeps a record for each effect 0 to kEffectCount-1 (0 turns the backlight off).
    static constexpr std::int64_t kEffectCount = 21;
    static constexpr int kColourMax = 255;
    // Brightness and speed: the keyboard's levels.
    static constexpr int kLevelMax = 15;
    static constexpr int kDirectionLeft = 0;
    static constexpr int kDirectionRight = 1;
    static constexpr int kDirectionUp = 2;
    static constexpr int kDirectionDown = 3;

    explicit LightingModel(KeyboardCore& core) : core_(core) {}

    // The stored parameters of `effect`; none without a store, for an effect outside
    // 0..kEffectCount-1, or when its record cannot be read. Values read as stored: a brightness
    // or speed another program wrote above kLevelMax is not cut down here.
    std::optional<LightingSettings> settings(std::int64_t effect) const;

    // The current profile's selected effect; 0 when none is marked or there is no store.
    std::int64_t selectedEffect() const;
    // Writes the factory lighting records when the current profile has none (all or nothing);
    // a profile with records keeps them as they are. Nothing is sent.
    EditResult restoreMissingRecords();

    // Makes `effect` the current profile's selected effect and sends the lighting mode; when
    // the user chose it, it is recorded as the lighting the keyboard ends on. invalid for an
    // effect outside the range or without a readable record.
    EditResult selectEffect(std::int64_t effect, ChosenBy chosenBy);
    // Sends the selected effect's lighting mode again, as stored; when the user asked for it,
    // it is recorded as the lighting the keyboard ends on.
    void send(ChosenBy chosenBy);

    // Stores `next` as the parameters of `effect` (next.effect must be `effect`) in one write,
    // sends the lighting mode and records the effect as the user's lighting. Every value the
    // change sets must be in its range; one it leaves as read by settings() is kept as stored,
    // so a stray byte written by another program does not block the other parameters.
    // invalid, with nothing stored or sent, for a value out of range or an effect without a
    // readable record.
    EditResult change(std::int64_t effect, const LightingSettings& next);

private:
    KeyboardCore& core_;
};

}  // namespace korvelin
