#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/EditResult.h"
#include "Core/FileRefusal.h"

namespace korvelin {

class KeyboardCore;

// What importProfile did.
struct ProfileImportResult {
    EditResult result = EditResult::invalid;
    std::int64_t profile = 0;          // the new profile's number when done
    std::vector<std::string> skipped;  // unknown key or function names, skipped (said to the user)
    FileRefusal refusal = FileRefusal::none;  // why it was refused, when it was
    std::string detail;                       // where in the file, as the file spells it
    std::string message;                      // the whole reason in English, for logs
};

// A profile as a file people can keep and share (".korvelin.json", UTF-8; the format is
// described in docs/profile-format.md): its name, the key assignments of both layers, the macros
// those keys play, the lighting records of every effect with the selected one, and optionally the
// user lighting schemes. Keys and functions are named as the catalogues spell them, with their
// codes beside the names. Same thread as the core.
class ProfileFile {
public:
    // The format's name and the version this program writes and reads.
    static constexpr const char* kFormatName = "korvelin-profile";
    static constexpr std::int64_t kFormatVersion = 1;
    // Larger files are refused before they are read.
    static constexpr std::size_t kMaxFileBytes = korvelinfile::kMaxFileBytes;
    // Objects and arrays nest at most this deep (the format itself needs 5 levels).
    static constexpr int kMaxNesting = korvelinfile::kMaxNesting;

    explicit ProfileFile(KeyboardCore& core);

    // The profile as a .korvelin.json text (UTF-8); none when there is no such profile. Only
    // the macros its keys play are written, in the order of the keyboard's macro table; the
    // schemes are written when `withSchemes`.
    std::optional<std::string> exportProfile(std::int64_t profile, bool withSchemes) const;
    // Adds the file's profile as a new profile (its name made unique), with its macros and
    // schemes, in one transaction; never overwrites. Every field is checked first: a refused
    // file changes nothing (result invalid, or notStored when the store refused the write, with
    // the reason in `refusal` and `detail`, and in English in `message`). Names of keys or functions the
    // catalogues do not know are skipped with what they name and listed in `skipped`. Nothing is sent:
    // the new profile reaches the keyboard when it is selected.
    ProfileImportResult importProfile(std::string_view text);

private:
    KeyboardCore& core_;
};

}  // namespace korvelin
