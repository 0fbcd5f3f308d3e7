#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Core/ChosenBy.h"
#include "Core/EditResult.h"

struct UserLightLEDData;

namespace korvelin {

class KeyboardCore;

// A colour as stored: each component 0-255.
struct RgbColour {
    int red = 0;
    int green = 0;
    int blue = 0;

    bool operator==(const RgbColour&) const = default;
};

// One user lighting scheme: a named set of per-key colours.
struct Scheme {
    std::int64_t id = 0;
    std::string name;

    bool operator==(const Scheme&) const = default;
};

// The colour of one key of a scheme, by the key's code. Black stands for no colour.
struct KeyColour {
    std::int64_t keyCode = 0;
    RgbColour colour;

    bool operator==(const KeyColour&) const = default;
};

// The user lighting schemes. They form one list shared by every profile (they are stored with
// profile kSchemeProfile). Sending a scheme sends its per-key colours, which end by switching
// the keyboard to the user lighting. Same thread as the core.
class SchemeModel {
public:
    static constexpr std::int64_t kSchemeProfile = 1;
    static constexpr int kColourMax = 255;

    // What add() did: the new scheme's number when done.
    struct Added {
        EditResult result = EditResult::notStored;
        std::int64_t id = 0;
    };

    explicit SchemeModel(KeyboardCore& core) : core_(core) {}

    // In the store's order; empty without a store.
    std::vector<Scheme> list() const;
    bool exists(std::int64_t scheme) const;
    // The scheme's stored key colours in the store's order (keys without a colour have none);
    // empty for a scheme that is not there.
    std::vector<KeyColour> keyColours(std::int64_t scheme) const;
    // The scheme the user chose last with the current profile, or
    // KeyboardCore::kActiveLightEffect when that is the lighting page's effect.
    std::int64_t lastChosen() const;

    // Adds a scheme without colours, last in the list. Nothing is sent. invalid for an empty
    // name.
    Added add(const std::string& name);
    // Deletes the scheme with its colours; a profile whose lighting was the scheme ends on the
    // effect again. Nothing is sent.
    EditResult remove(std::int64_t scheme);

    // Sends the scheme's colours; when the user chose it, it is recorded as the lighting the
    // keyboard ends on. invalid for a scheme that is not there.
    EditResult select(std::int64_t scheme, ChosenBy chosenBy);
    // Stores the colours of the keys in `colours` (black removes a key's colour; keys not
    // named keep theirs) in one write, then sends the scheme as the user's choice. invalid,
    // with nothing stored or sent, for a scheme that is not there, a key code below 1 or a
    // component outside 0..kColourMax.
    EditResult apply(std::int64_t scheme, std::span<const KeyColour> colours);
    // Removes every key colour of the scheme in one write, then sends it as the user's choice.
    EditResult reset(std::int64_t scheme);

private:
    // Stores the records in one write and sends the scheme as the user's choice.
    EditResult storeAndSend(std::int64_t scheme, std::span<const UserLightLEDData> records);

    KeyboardCore& core_;
};

}  // namespace korvelin
