/*
 * Reads and edits the current profile's lighting records in the core's store and sends the
 * lighting mode download after each stored change. An effect's parameters are bytes of one record,
 * read through the positions in LightRecord.h and checked against the model's limits. The record
 * is written back in one call. Selection and parameter edits run inside core_.edit. The store is
 * written before send(), so the download that follows carries the new values.
 */
#include "Core/LightingModel.h"
#include "Core/LightRecord.h"

#include <cstddef>

#include "Core/KeyboardCore.h"
#include "Protocol/ReportFormat.h"
#include "SQLite/DeviceSQLite.h"

namespace korvelin {

namespace {

// Valid effects are 0 to kEffectCount-1, so with kEffectCount 21 both -1 and 21 are rejected.
bool inEffectRange(std::int64_t effect) { return effect >= 0 && effect < LightingModel::kEffectCount; }

// Random colour reads true only when its byte equals kRandomColourOn, so a stored byte of 2 reads
// as false.
LightingSettings settingsOf(std::int64_t effect, const lightData& record) {
    const auto& b = record.data;
    return {effect,
            b[lightrecord::kRed],
            b[lightrecord::kGreen],
            b[lightrecord::kBlue],
            b[lightrecord::kRandomColour] == lightrecord::kRandomColourOn,
            b[lightrecord::kBrightness],
            b[lightrecord::kSpeed],
            b[lightrecord::kDirection]};
}

// Puts `value` at `position` when it differs from `asRead`; false when it does and is outside
// 0..max.
bool setChanged(lightData& record, std::size_t position, int value, int asRead, int max) {
    // An unchanged value passes even when it is out of range: a stored brightness of 20 with
    // next.brightness 20 is kept as it is.
    if (value == asRead) {
        return true;
    }
    // A changed value must be 0..max, so 256 for a colour (max 255) fails.
    if (value < 0 || value > max) {
        return false;
    }
    record.data[position] = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

std::optional<LightingSettings> LightingModel::settings(std::int64_t effect) const {
    DeviceSQLite* store = core_.store();
    lightData record;
    // The store and the range are checked before the record query, so an out-of-range effect never
    // reaches the store.
    if (store == nullptr || !inEffectRange(effect) ||
        !store->queryLightInfo(core_.currentProfile(), effect, record)) {
        return std::nullopt;
    }
    return settingsOf(effect, record);
}

std::int64_t LightingModel::selectedEffect() const {
    DeviceSQLite* store = core_.store();
    // Whatever getLightModeSelectIndex returns is passed on unchanged.
    return store != nullptr ? store->getLightModeSelectIndex(core_.currentProfile()) : 0;
}

EditResult LightingModel::restoreMissingRecords() {
    DeviceSQLite* store = core_.store();
    // This runs outside core_.edit and sends nothing; a write failure is reported as notStored.
    return store != nullptr && store->writeLightProfile(core_.currentProfile()) ? EditResult::done
                                                                                : EditResult::notStored;
}

EditResult LightingModel::selectEffect(std::int64_t effect, ChosenBy chosenBy) {
    return core_.edit([&] {
        DeviceSQLite* store = core_.store();
        if (store == nullptr) {
            return EditResult::notStored;
        }
        // settings() checks both the range and that a readable record exists, so an effect without
        // a record is invalid before anything is written.
        if (!settings(effect)) {
            return EditResult::invalid;
        }
        // The selection is stored before send(), because the lighting mode download carries the
        // selected effect.
        if (!store->selectLightMode(core_.currentProfile(), effect)) {
            return EditResult::notStored;
        }
        send(chosenBy);
        return EditResult::done;
    });
}

void LightingModel::send(ChosenBy chosenBy) {
    core_.downloadLightMode();
    if (chosenBy == ChosenBy::user) {
        // Only a user's choice is recorded as the active lighting; other callers only resend.
        core_.setActiveLight(KeyboardCore::kActiveLightEffect);
    }
}

EditResult LightingModel::change(std::int64_t effect, const LightingSettings& next) {
    return core_.edit([&] {
        DeviceSQLite* store = core_.store();
        if (store == nullptr) {
            return EditResult::notStored;
        }
        const std::int64_t profile = core_.currentProfile();
        lightData record;
        // next.effect must match `effect`, so settings read for one effect cannot be written to
        // another.
        if (next.effect != effect || !inEffectRange(effect) ||
            !store->queryLightInfo(profile, effect, record)) {
            return EditResult::invalid;
        }
        const LightingSettings read = settingsOf(effect, record);
        // The && chain stops at the first out-of-range value. Earlier bytes may already be changed
        // in the local record, but the function returns before writing it, so nothing is stored.
        // Direction may be 0..kDirectionDown (3).
        const bool valid =
            setChanged(record, lightrecord::kRed, next.red, read.red, kColourMax) &&
            setChanged(record, lightrecord::kGreen, next.green, read.green, kColourMax) &&
            setChanged(record, lightrecord::kBlue, next.blue, read.blue, kColourMax) &&
            setChanged(record, lightrecord::kBrightness, next.brightness, read.brightness, kLevelMax) &&
            setChanged(record, lightrecord::kSpeed, next.speed, read.speed, kLevelMax) &&
            setChanged(record, lightrecord::kDirection, next.direction, read.direction, kDirectionDown);
        if (!valid) {
            return EditResult::invalid;
        }
        // The byte is written only on a real toggle, so a stored value other than 0 or 1 that
        // reads as false stays unchanged when false is kept.
        if (next.randomColour != read.randomColour) {
            record.data[lightrecord::kRandomColour] = next.randomColour ? lightrecord::kRandomColourOn
                                                                        : lightrecord::kRandomColourOff;
        }
        // All changed bytes go to the store in this single write.
        if (!store->modifyLightData(profile, effect, record.data)) {
            return EditResult::notStored;
        }
        send(ChosenBy::user);
        return EditResult::done;
    });
}

}  // namespace korvelin
