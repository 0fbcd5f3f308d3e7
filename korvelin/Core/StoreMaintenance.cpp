/*
 * Carries out whole-store operations on the core's store and reports on the state of its file.
 * Each change first requires a store that exists and is open. Each change then updates the core's
 * edit history: a profile reset becomes a named step, and a factory restore clears the history.
 * The only sending here is downloadFactoryTables, which queues the tables the keyboard needs after
 * the store gets its factory contents.
 */
#include "Core/StoreMaintenance.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "Core/KeyboardCore.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/StoreLocation.h"

namespace korvelin {

namespace {

// The keyboard's Fn layer (0 is the top layer).
constexpr std::int64_t kFnLayer = 1;

// Gives an empty name when the profile is not in the list.
std::string profileName(const std::vector<ProfileData>& profiles, std::int64_t profile) {
    const auto found = std::find_if(profiles.begin(), profiles.end(),
                                    [profile](const ProfileData& p) { return p.profId == profile; });
    return found != profiles.end() ? found->name : std::string();
}

}  // namespace

StoreFileState StoreMaintenance::fileState() const {
    const DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return StoreFileState::none;
    }
    if (store->isOpen()) {
        return StoreFileState::open;
    }
    // A closed store is either unusable or merely not opened, as the store judged it when it last
    // tried the file.
    return store->unusableFile() ? StoreFileState::unusable : StoreFileState::notOpened;
}

std::string StoreMaintenance::filePath() const {
    const DeviceSQLite* store = core_.store();
    return store != nullptr ? store->filePath() : std::string();
}

EditResult StoreMaintenance::resetProfile(std::int64_t profile) {
    DeviceSQLite* store = core_.store();
    if (store == nullptr || !store->isOpen()) {
        return EditResult::notStored;
    }
    std::vector<ProfileData> profiles;
    if (!store->queryProfileList(profiles)) {
        return EditResult::notStored;
    }
    // An unknown profile is invalid. This is checked before resetting, so the store is left
    // untouched.
    if (std::none_of(profiles.begin(), profiles.end(),
                     [profile](const ProfileData& p) { return p.profId == profile; })) {
        return EditResult::invalid;
    }
    if (!store->resetProfile(profile)) {
        return EditResult::notStored;
    }
    core_.history().nameStep({EditKind::resetProfile, profileName(profiles, profile)});
    return EditResult::done;
}

EditResult StoreMaintenance::restoreFactory() {
    DeviceSQLite* store = core_.store();
    if (store == nullptr || !store->isOpen() || !store->restoreFactory()) {
        return EditResult::notStored;
    }
    // Nothing before the restore can be taken back into the factory contents.
    core_.history().clear();
    return EditResult::done;
}

void StoreMaintenance::downloadFactoryTables() {
    core_.downloadMacroTable();
    core_.downloadKeyTable(kFactoryProfile, kFnLayer);
}

std::optional<std::string> StoreMaintenance::moveUnusableFileAside(
    std::chrono::system_clock::time_point when) {
    if (fileState() != StoreFileState::unusable) {
        return std::nullopt;
    }
    // Only the unusable state gets here, and that state needs a store, so the pointer is not null.
    const std::string moved = moveStoreAside(core_.store()->filePath(), when);
    if (moved.empty()) {
        return std::nullopt;
    }
    // An empty path from the move means it failed, so nothing is printed and none is returned.
    std::cout << "store moved aside: " << moved << std::endl;
    return moved;
}

}  // namespace korvelin
