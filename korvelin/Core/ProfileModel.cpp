/*
 * Implements ProfileModel on the core's store. Every read goes through readList, which turns
 * stored rows into Profile values, or gives none when there is no store or the query fails. list
 * turns that failure into an empty list. The edit methods keep it apart, answering notStored.
 * rename and remove re-read the list to confirm the id before writing. add stores the profile and
 * its lighting record inside one runAllOrNothing call. storedSelection accepts the setting only in
 * the exact form std::to_string gives.
 */
#include "Core/ProfileModel.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <vector>

#include "Core/KeyboardCore.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "SQLite/StoreRecords.h"

namespace korvelin {

namespace {

std::string canonicalName(std::size_t number) {
    return std::string(ProfileModel::kCanonicalBase) + " " + std::to_string(number);
}

// None means the store could not be read, as opposed to holding no profiles; callers that write
// report it as notStored rather than invalid.
std::optional<std::vector<Profile>> readList(DeviceSQLite* store) {
    std::vector<ProfileData> rows;
    if (store == nullptr || !store->queryProfileList(rows)) {
        return std::nullopt;
    }
    std::vector<Profile> profiles;
    profiles.reserve(rows.size());
    for (const ProfileData& row : rows) {
        profiles.push_back({row.profId, row.name});
    }
    return profiles;
}

bool contains(const std::vector<Profile>& profiles, std::int64_t id) {
    return std::any_of(profiles.begin(), profiles.end(), [id](const Profile& p) { return p.id == id; });
}

}  // namespace

bool ProfileModel::validName(const std::string& name) {
    return name.find_first_not_of(" \t\r\n") != std::string::npos;
}

std::vector<Profile> ProfileModel::list() const {
    return readList(core_.store()).value_or(std::vector<Profile>{});
}

std::optional<std::int64_t> ProfileModel::storedSelection() const {
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return std::nullopt;
    }
    const std::string stored = store->getConfigData(setting::kSettingsProfile, setting::kCurrentProfile);
    std::int64_t id = 0;
    // from_chars accepts a leading minus but stops at a blank or a plus, so the end and round-trip
    // checks below reject what it half-parses.
    const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), id);
    // Only a number as the program writes it: "+1", "01", "1 " or "-1" name no profile.
    if (error != std::errc{} || end != stored.data() + stored.size() || std::to_string(id) != stored ||
        id <= 0) {
        return std::nullopt;
    }
    return id;
}

std::optional<std::string> ProfileModel::newProfileName() const {
    const std::optional<std::vector<Profile>> profiles = readList(core_.store());
    if (!profiles) {
        return std::nullopt;
    }
    // Starts at the count after the addition and climbs past taken names. With three profiles
    // where "Configuration File 4" is taken, 4 fails and 5 is returned. At most size() names can
    // be taken, so the loop ends.
    std::size_t number = profiles->size() + 1;
    const auto taken = [&profiles](const std::string& name) {
        return std::any_of(profiles->begin(), profiles->end(),
                           [&name](const Profile& p) { return p.name == name; });
    };
    while (taken(canonicalName(number))) {
        ++number;
    }
    return canonicalName(number);
}

ProfileAdded ProfileModel::add(const std::string& name) {
    if (!validName(name)) {
        return {EditResult::invalid, 0};
    }
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return {EditResult::notStored, 0};
    }
    // With its lighting and settings records, so taking the addition back leaves none behind.
    std::int64_t id = 0;
    // id is set inside the transaction; a zero id or a failed lighting write makes the lambda
    // false, and add then reports notStored with id 0.
    const bool stored = store->runAllOrNothing([&] {
        id = store->addProfile(name);
        return id > 0 && store->writeLightProfile(id);
    });
    if (!stored) {
        return {EditResult::notStored, 0};
    }
    return {EditResult::done, id};
}

EditResult ProfileModel::rename(std::int64_t id, const std::string& name) {
    if (!validName(name)) {
        return EditResult::invalid;
    }
    DeviceSQLite* store = core_.store();
    // A null store gives none here, so the store is dereferenced below only when it exists.
    const std::optional<std::vector<Profile>> profiles = readList(store);
    if (!profiles) {
        return EditResult::notStored;
    }
    if (!contains(*profiles, id)) {
        return EditResult::invalid;
    }
    return store->updateProfileName(id, name) ? EditResult::done : EditResult::notStored;
}

EditResult ProfileModel::remove(std::int64_t id) {
    DeviceSQLite* store = core_.store();
    const std::optional<std::vector<Profile>> profiles = readList(store);
    if (!profiles) {
        return EditResult::notStored;
    }
    // Keeps at least one profile: removing the only one is refused as invalid even when the id
    // exists.
    if (!contains(*profiles, id) || profiles->size() <= 1) {
        return EditResult::invalid;
    }
    return store->deleteProfile(id) ? EditResult::done : EditResult::notStored;
}

}  // namespace korvelin
