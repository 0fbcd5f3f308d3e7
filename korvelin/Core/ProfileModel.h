#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/EditResult.h"

namespace korvelin {

class KeyboardCore;

// A stored profile: its number, which every other per-profile record refers to, and its name as
// stored (UTF-8).
struct Profile {
    std::int64_t id = 0;
    std::string name;

    bool operator==(const Profile&) const = default;
};

// What an addition gave: the new profile's number when it is done.
struct ProfileAdded {
    EditResult result = EditResult::notStored;
    std::int64_t id = 0;
};

// The profiles: the list, adding, renaming and removing them. Which profile is current is the
// core's (KeyboardCore::selectProfile). No change sends anything: a profile reaches the keyboard
// when it is made current. Reads without a store are empty. Same thread as the core.
class ProfileModel {
public:
    // Base of the names the program gives the profiles it makes, "<base> <n>", stored in
    // English whatever the interface language.
    static constexpr const char* kCanonicalBase = "Configuration File";

    explicit ProfileModel(KeyboardCore& core) : core_(core) {}

    // Every profile in the store's order; empty when the store cannot be read.
    std::vector<Profile> list() const;
    // The profile stored as the selected one; none when the setting is missing or is not a
    // profile number as written (decimal above 0, no sign, no leading zero).
    std::optional<std::int64_t> storedSelection() const;

    // The name of the next profile made by the program: the canonical name numbered by the count
    // of profiles after the addition, or the next number whose name is free. None when the
    // stored names cannot be read.
    std::optional<std::string> newProfileName() const;
    // Adds a profile named `name` with its lighting and settings records; invalid for a name that
    // is empty or only blanks.
    ProfileAdded add(const std::string& name);
    // Renames profile `id`; invalid for a name that is empty or only blanks, or no such profile.
    EditResult rename(std::int64_t id, const std::string& name);
    // Removes profile `id` with everything that belongs to it; invalid for no such profile or
    // the last one there is.
    EditResult remove(std::int64_t id);

    // Whether `name` can be a profile's name: not empty once blanks are trimmed.
    static bool validName(const std::string& name);

private:
    KeyboardCore& core_;
};

}  // namespace korvelin
