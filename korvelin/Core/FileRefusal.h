#pragma once

#include <cstddef>

namespace korvelin {

// Limits every Korvelin file (profiles, lighting schemes) is read within.
namespace korvelinfile {
// Larger files are refused before they are read.
inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;
// Objects and arrays nest at most this deep (the formats themselves need 5 levels).
inline constexpr int kMaxNesting = 16;
}  // namespace korvelinfile

// Why a file was refused, for the user in their language: the window and korvelinctl turn each
// kind into a text of the text tables, with the import's `detail` (where in the file, as the
// file spells it) beside it.
enum class FileRefusal {
    none,            // not refused
    tooLarge,        // over korvelinfile::kMaxFileBytes
    notUtf8,         // not well-formed UTF-8
    notJson,         // not JSON, or its top level is not an object
    tooDeep,         // nests deeper than korvelinfile::kMaxNesting
    wrongFormat,     // another kind of file; detail: the kind this import reads
    wrongVersion,    // a format version this program does not read; detail: the file's version
    badField,        // a field missing, of the wrong type, or a value that is none of its names
    outOfRange,      // a number outside its range; detail: field = value (range)
    codeMismatch,    // a code beside a name is not that name's code
    duplicate,       // a key twice in one layer or scheme, an effect twice
    badName,         // a name that is blank, too long or holds a NUL character
    macrosDoNotFit,  // more macros than the keyboard holds, or more than its macro memory
    notStored,       // the store is not open or refused the write; nothing was kept
};

}  // namespace korvelin
