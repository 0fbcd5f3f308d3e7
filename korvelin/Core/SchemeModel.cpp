/*
 * Reads and edits the user lighting schemes in the core's store, and sends them to the keyboard
 * through the core. Schemes are rows stored under kSchemeProfile. Their key colours are per-key
 * rows, each holding one packed integer. Every edit checks for a store and then calls exists(),
 * which queries the whole scheme list again. apply and reset build all their key rows first and
 * pass them to storeAndSend, which writes them in one call and then runs select as the user's
 * choice.
 */
#include "Core/SchemeModel.h"

#include <algorithm>

#include "Core/KeyboardCore.h"
#include "SQLite/DeviceSQLite.h"

namespace korvelin {

namespace {

// A stored key colour is packed as 0xRRGGBB.
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;
constexpr std::int64_t kChannelMask = 0xFF;

// Shifts each channel into its own byte: (255, 128, 0) gives 0xFF8000. apply checks inRange first,
// so no component can reach into the next channel.
std::int64_t packed(const RgbColour& colour) {
    return (std::int64_t{colour.red} << kRedShift) | (std::int64_t{colour.green} << kGreenShift) |
           colour.blue;
}

// Masks each byte back out, so 0xFF8000 gives (255, 128, 0) again. Bits above the low 24 of a
// stored value are dropped.
RgbColour unpacked(std::int64_t value) {
    return {static_cast<int>((value >> kRedShift) & kChannelMask),
            static_cast<int>((value >> kGreenShift) & kChannelMask),
            static_cast<int>(value & kChannelMask)};
}

bool inRange(const RgbColour& colour) {
    const auto component = [](int value) { return value >= 0 && value <= SchemeModel::kColourMax; };
    return component(colour.red) && component(colour.green) && component(colour.blue);
}

}  // namespace

std::vector<Scheme> SchemeModel::list() const {
    std::vector<Scheme> schemes;
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return schemes;
    }
    std::vector<UserLightData> stored;
    // Only the id and name of each stored row are kept.
    store->getUserLightData(kSchemeProfile, stored);
    schemes.reserve(stored.size());
    for (const UserLightData& scheme : stored) {
        schemes.push_back({scheme.userlight_id, scheme.userlight_name});
    }
    return schemes;
}

bool SchemeModel::exists(std::int64_t scheme) const {
    const std::vector<Scheme> schemes = list();
    return std::any_of(schemes.begin(), schemes.end(),
                       [scheme](const Scheme& s) { return s.id == scheme; });
}

std::vector<KeyColour> SchemeModel::keyColours(std::int64_t scheme) const {
    std::vector<KeyColour> colours;
    DeviceSQLite* store = core_.store();
    // An unknown scheme gives an empty list, and no rows are read for it.
    if (store == nullptr || !exists(scheme)) {
        return colours;
    }
    std::vector<UserLightLEDData> stored;
    store->getUserLightLEDData(scheme, stored);
    colours.reserve(stored.size());
    for (const UserLightLEDData& key : stored) {
        colours.push_back({key.key_value, unpacked(key.key_rgbvalue)});
    }
    return colours;
}

std::int64_t SchemeModel::lastChosen() const { return core_.activeLight(); }

SchemeModel::Added SchemeModel::add(const std::string& name) {
    if (name.empty()) {
        return {EditResult::invalid, 0};
    }
    DeviceSQLite* store = core_.store();
    const std::int64_t id = store != nullptr ? store->addUserLight(kSchemeProfile, name) : 0;
    // A missing store leaves id at 0, so it is reported as notStored like a store that returned
    // zero or less.
    if (id <= 0) {
        return {EditResult::notStored, 0};
    }
    return {EditResult::done, id};
}

EditResult SchemeModel::remove(std::int64_t scheme) {
    DeviceSQLite* store = core_.store();
    // The store check comes first because exists() finds no schemes without a store. Checking it
    // second would return invalid instead of notStored.
    if (store == nullptr) {
        return EditResult::notStored;
    }
    if (!exists(scheme)) {
        return EditResult::invalid;
    }
    return store->deleteUserLight(scheme) ? EditResult::done : EditResult::notStored;
}

EditResult SchemeModel::select(std::int64_t scheme, ChosenBy chosenBy) {
    return core_.edit([&] {
        if (core_.store() == nullptr) {
            return EditResult::notStored;
        }
        if (!exists(scheme)) {
            return EditResult::invalid;
        }
        // Colours are queued for every caller. Only a user choice is recorded as the active light,
        // so lastChosen() stays as it was otherwise.
        core_.downloadUserLightColors(scheme);
        if (chosenBy == ChosenBy::user) {
            core_.setActiveLight(scheme);
        }
        return EditResult::done;
    });
}

EditResult SchemeModel::apply(std::int64_t scheme, std::span<const KeyColour> colours) {
    if (core_.store() == nullptr) {
        return EditResult::notStored;
    }
    if (!exists(scheme)) {
        return EditResult::invalid;
    }
    std::vector<UserLightLEDData> records;
    records.reserve(colours.size());
    for (const KeyColour& key : colours) {
        // Every key is checked before anything is written. A key code of 0 or a component of 256
        // returns invalid, and no row is stored.
        if (key.keyCode < 1 || !inRange(key.colour)) {
            return EditResult::invalid;
        }
        records.push_back(UserLightLEDData{0, scheme, key.keyCode, packed(key.colour)});
    }
    return storeAndSend(scheme, records);
}

EditResult SchemeModel::reset(std::int64_t scheme) {
    if (core_.store() == nullptr) {
        return EditResult::notStored;
    }
    if (!exists(scheme)) {
        return EditResult::invalid;
    }
    std::vector<UserLightLEDData> records;
    // Writes a black row for each key that has a colour now. A scheme with no colours gives no
    // rows but is still sent.
    for (const KeyColour& key : keyColours(scheme)) {
        // Black removes the key's colour.
        records.push_back(UserLightLEDData{0, scheme, key.keyCode, packed(RgbColour{})});
    }
    return storeAndSend(scheme, records);
}

EditResult SchemeModel::storeAndSend(std::int64_t scheme, std::span<const UserLightLEDData> records) {
    return core_.edit([&] {
        // The store is used without a null check because both callers return notStored first when
        // it is null.
        if (!core_.store()->saveUserLightLEDData(records)) {
            return EditResult::notStored;
        }
        return select(scheme, ChosenBy::user);
    });
}

}  // namespace korvelin
