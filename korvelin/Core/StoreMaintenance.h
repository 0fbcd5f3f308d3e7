#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Core/EditResult.h"

namespace korvelin {

class KeyboardCore;

// What became of the store file at its last opening.
enum class StoreFileState {
    open,       // the store is open
    none,       // no store was opened yet in this run
    unusable,   // not open: the file is not a SQLite database, is damaged or holds another
                // application's tables (it may be moved aside)
    notOpened,  // not open for another reason: no directory, no permission, locked, ...
};

// The store as a whole: the reset of one profile, the return to the factory contents, and a
// store file that cannot be used. Reopening the store is the core's (KeyboardCore::openStore).
// Same thread as the core.
class StoreMaintenance {
public:
    // The profile a factory store starts with; it also holds the keyboard-wide settings.
    static constexpr std::int64_t kFactoryProfile = 1;

    explicit StoreMaintenance(KeyboardCore& core) : core_(core) {}

    StoreFileState fileState() const;
    // Full path of the store file; "" without a store or when its directory is unknown.
    std::string filePath() const;

    // Removes the profile's key assignments and settings and selects its lighting effect 3, in
    // one all-or-nothing step; the keyboard-wide settings go back to their factory values
    // (language and selected profile kept) when the profile holds them
    // (resetTouchesSystemSettings). invalid for a profile the store does not have. Nothing is
    // sent: the caller selects the profile again, which sends its key table and lighting, and
    // sends the system settings when they were reset.
    EditResult resetProfile(std::int64_t profile);
    // Whether resetting `profile` also puts the keyboard-wide settings (game mode, Fn mode,
    // light sleep) back to their factory values.
    static bool resetTouchesSystemSettings(std::int64_t profile) { return profile == kFactoryProfile; }

    // Returns the whole store to its factory contents in one all-or-nothing step (notStored:
    // nothing changed, also without an open store). Nothing is sent: the caller opens the store
    // again and loads it as at a first connection, then calls downloadFactoryTables.
    EditResult restoreFactory();
    // After the store was given its factory contents (a restore, a new file in place of an
    // unusable one): queues the macro table and the first profile's Fn layer, which loading the
    // pages does not send, so the keyboard forgets what the old store gave it.
    void downloadFactoryTables();

    // Moves an unusable store file out of the way without deleting it (SQLite/StoreLocation.h:
    // stamped with `when`, its side files follow) and says so on standard output. Returns the
    // new path; none when nothing moved: the state is not `unusable`, or the move failed. The
    // caller then opens the store again, which makes a new file with the factory contents.
    std::optional<std::string> moveUnusableFileAside(
        std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

private:
    KeyboardCore& core_;
};

}  // namespace korvelin
