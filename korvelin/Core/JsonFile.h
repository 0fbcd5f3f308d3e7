#pragma once
// What Korvelin's JSON files (profiles, lighting schemes) share: the checks every file passes
// before anything of it is used, the field readers that refuse a wrong field with its place in
// the file, key names with their codes, and the scheme entries both kinds of file hold. Used by
// the core's file classes only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/FileRefusal.h"
#include "Core/SchemeModel.h"

class DeviceSQLite;

namespace korvelin::jsonfile {

using Json = nlohmann::ordered_json;

// Field names both kinds of file use.
inline constexpr const char* kFieldFormat = "format";
inline constexpr const char* kFieldVersion = "version";
inline constexpr const char* kFieldName = "name";
inline constexpr const char* kFieldKeys = "keys";
inline constexpr const char* kFieldKey = "key";
inline constexpr const char* kFieldKeyCode = "keyCode";
inline constexpr const char* kFieldRed = "red";
inline constexpr const char* kFieldGreen = "green";
inline constexpr const char* kFieldBlue = "blue";
inline constexpr const char* kFieldSchemes = "schemes";

// Why a file is refused: thrown while it is read, caught by the import that reads it.
struct Refusal {
    FileRefusal kind = FileRefusal::none;
    std::string detail;   // where in the file, as the file spells it (no words of a language)
    std::string message;  // the whole reason in English, for logs
};

[[noreturn]] void refuse(FileRefusal kind, std::string detail, std::string message);

// The place of a field or an array element: "lighting.effects[2].red".
std::string at(const std::string& where, const char* field);
std::string at(const std::string& where, std::size_t index);

// Field readers: each refuses a missing field or one of the wrong type.
const Json& field(const Json& object, const char* name, const std::string& where);
const Json& objectField(const Json& object, const char* name, const std::string& where);
const Json& arrayField(const Json& object, const char* name, const std::string& where);
// A whole number within min..max.
std::int64_t integerField(const Json& object, const char* name, const std::string& where,
                          std::int64_t min, std::int64_t max);
bool booleanField(const Json& object, const char* name, const std::string& where);
// A text without NUL characters.
std::string textField(const Json& object, const char* name, const std::string& where);

// The document of a file of the kind `formatName` ("korvelin-profile"), whose version must be
// `version`: refuses a file over kMaxFileBytes, text that is not UTF-8 or not JSON, nesting
// deeper than kMaxNesting (before the document is built), a top level that is not an object,
// and another format or version. `kindForPeople` names the kind in the English reason.
Json readDocument(std::string_view text, const char* formatName, std::int64_t version,
                  const char* kindForPeople);

// The standard name of a key of the keyboard; none for a code the keyboard lacks.
std::optional<std::string> keyName(std::int64_t code);
// The code of a key of the keyboard by its standard name.
std::optional<std::int64_t> keyCodeNamed(std::string_view name);

// Adds `name` to `skipped` once.
void skip(std::vector<std::string>& skipped, const std::string& name);
// The key of an entry ({"key", "keyCode"}) by name, checked against its code; none (and listed
// in `skipped`) for a name the keyboard does not have.
std::optional<std::int64_t> entryKey(const Json& entry, const std::string& where,
                                     std::vector<std::string>& skipped);

// A colour stored packed as 0xRRGGBB.
std::int64_t packed(const RgbColour& colour);

// The name an imported profile or scheme is stored under: `name`, or when it is among `taken`
// the first free of "name (2)", "name (3)", ..., so an import never takes a name in use.
std::string uniqueName(const std::string& name, const std::vector<std::string>& taken);

// One scheme as a file holds it, checked.
struct FileScheme {
    std::string name;
    std::vector<KeyColour> colours;
};

// Reads the array of schemes at `where` (each {"name", "keys": [{"key", "keyCode", "red",
// "green", "blue"}]}): a name not empty, without NUL; a key at most once per scheme; colours
// 0-255. Keys the keyboard lacks are left out and listed in `skipped`.
std::vector<FileScheme> readSchemes(const Json& schemes, const std::string& where,
                                    std::vector<std::string>& skipped);
// Adds `schemes` to the store as new schemes, in their order, each under a name not in `taken`
// (which gains the names given). Meant for inside one of the store's all-or-nothing runs: the
// new schemes' ids, or nothing as soon as the store refuses a write.
std::optional<std::vector<std::int64_t>> addSchemes(DeviceSQLite& store,
                                                    const std::vector<FileScheme>& schemes,
                                                    std::vector<std::string>& taken);

// The scheme as a file holds it; colours of keys the keyboard lacks are left out.
Json schemeEntry(const std::string& name, std::span<const KeyColour> colours);

}  // namespace korvelin::jsonfile
