#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Core/EditResult.h"
#include "Core/FileRefusal.h"

namespace korvelin {

class KeyboardCore;

// What importSchemes did.
struct SchemeImportResult {
    EditResult result = EditResult::invalid;
    std::vector<std::int64_t> schemes;        // the new schemes' numbers, in the file's order, when done
    std::vector<std::string> skipped;         // unknown key names, skipped (said to the user)
    FileRefusal refusal = FileRefusal::none;  // why it was refused, when it was
    std::string detail;                       // where in the file, as the file spells it
    std::string message;                      // the whole reason in English, for logs
};

// User lighting schemes as a file people can keep and share (".korvelin-schemes.json", UTF-8;
// docs/profile-format.md describes it): one or more schemes, each a name and the colours of its
// keys, keys named as the key catalogue spells them with their codes beside the names, as a
// profile file holds its schemes. Same thread as the core.
class SchemeFile {
public:
    static constexpr const char* kFormatName = "korvelin-schemes";
    static constexpr std::int64_t kFormatVersion = 1;
    static constexpr std::size_t kMaxFileBytes = korvelinfile::kMaxFileBytes;

    explicit SchemeFile(KeyboardCore& core);

    // The schemes as a file, in the order given; none when the list is empty, names a scheme
    // that is not there, or no store is open.
    std::optional<std::string> exportSchemes(std::span<const std::int64_t> schemes) const;
    // Adds the file's schemes after the stored ones, each with its colours, in one transaction;
    // never overwrites: a name in use gets " (2)", " (3)", ... Every field is checked first
    // (the same checks as a profile file's schemes; a file without a scheme is refused): a
    // refused file changes nothing. Keys the keyboard lacks are skipped and listed. Nothing is
    // sent.
    SchemeImportResult importSchemes(std::string_view text);

private:
    KeyboardCore& core_;
};

}  // namespace korvelin
