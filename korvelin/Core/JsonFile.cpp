/*
 * Implements the checks and field readers behind Korvelin's JSON imports and exports. readDocument
 * takes raw text through a size limit, a UTF-8 check, a SAX pass that counts nesting without
 * building anything, then a full parse and the format and version fields. Every failure throws a
 * Refusal through refuse, so callers read fields with the typed readers and catch one exception
 * type, with paths built by `at` carried into each refusal's detail. readSchemes turns a schemes
 * array into checked FileScheme values, addSchemes writes them to the store under free names, and
 * schemeEntry writes a scheme back out, keeping only keys that have a standard name.
 */
#include "Core/JsonFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <utility>

#include "Catalogue/KeyCode.h"
#include "SQLite/DeviceSQLite.h"

namespace korvelin::jsonfile {

namespace {

// Colours are stored packed as 0xRRGGBB.
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        // A byte below 0x80 is a whole one-byte character and needs no further check.
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Lead bytes 0xC0 and 0xC1 are left out because they can only begin overlong two-byte
        // forms; 0xF5 and above would pass U+10FFFF, and a stray continuation byte (0x80-0xBF) as
        // a lead also falls to the refusal.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused rather than read past the end.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds its low six bits below those gathered so far.
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        // Indexed by sequence length: the smallest code point that needs that many bytes. E0 80 80
        // decodes to 0, below 0x800, so it is an overlong form and is refused.
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Reads the JSON structure without building it: refuses nesting deeper than kMaxNesting
// before the document is built, and text that is not JSON.
class NestingGuard : public nlohmann::json_sax<Json> {
public:
    // Scalar events accept everything; only the container events move the depth count.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Returning false stops sax_parse; the byte position goes into the English message only.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        kind_ = FileRefusal::notJson;
        error_ = "the file is not JSON (error at byte " + std::to_string(position) + ")";
        return false;
    }

    // Why the text was refused; empty when it may be built.
    const std::string& error() const { return error_; }
    FileRefusal kind() const { return kind_; }

private:
    // Pre-increment makes the top-level object depth 1, so with a limit of 16 the seventeenth
    // nested container is refused; returning false aborts the whole parse at that point.
    bool enter() {
        if (++depth_ > korvelinfile::kMaxNesting) {
            kind_ = FileRefusal::tooDeep;
            error_ = "the file nests objects and arrays deeper than " +
                     std::to_string(korvelinfile::kMaxNesting) + " levels";
            return false;
        }
        return true;
    }
    // Needs no check, since enter already refused anything past the limit.
    bool leave() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    FileRefusal kind_ = FileRefusal::none;
    std::string error_;
};

}  // namespace

// Never returns, so callers can follow a refusal with code that assumes the check passed.
void refuse(FileRefusal kind, std::string detail, std::string message) {
    throw Refusal{kind, std::move(detail), std::move(message)};
}

// An empty `where` is the top level: at("", "format") gives "format", at("lighting", "effects")
// gives "lighting.effects".
std::string at(const std::string& where, const char* field) {
    return where.empty() ? std::string(field) : where + "." + field;
}

// The index is appended without a dot: "lighting.effects" with 2 gives "lighting.effects[2]".
std::string at(const std::string& where, std::size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

const Json& field(const Json& object, const char* name, const std::string& where) {
    const auto it = object.find(name);
    if (it == object.end()) {
        refuse(FileRefusal::badField, at(where, name), at(where, name) + ": the field is missing");
    }
    return *it;
}

const Json& objectField(const Json& object, const char* name, const std::string& where) {
    const Json& value = field(object, name, where);
    if (!value.is_object()) {
        refuse(FileRefusal::badField, at(where, name), at(where, name) + ": expected an object");
    }
    return value;
}

const Json& arrayField(const Json& object, const char* name, const std::string& where) {
    const Json& value = field(object, name, where);
    if (!value.is_array()) {
        refuse(FileRefusal::badField, at(where, name), at(where, name) + ": expected an array");
    }
    return value;
}

// is_number_integer holds for signed and unsigned values; an unsigned value above INT64_MAX would
// not fit get<std::int64_t>, so it is flagged and refused as out of range before the bounds are
// compared. A number such as 1.0 is not an integer and is refused as badField.
std::int64_t integerField(const Json& object, const char* name, const std::string& where,
                          std::int64_t min, std::int64_t max) {
    const Json& value = field(object, name, where);
    if (!value.is_number_integer()) {
        refuse(FileRefusal::badField, at(where, name), at(where, name) + ": expected a whole number");
    }
    const bool tooLarge = value.is_number_unsigned() &&
                          value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX);
    const std::int64_t number = tooLarge ? INT64_MAX : value.get<std::int64_t>();
    if (tooLarge || number < min || number > max) {
        const std::string range = std::to_string(min) + "-" + std::to_string(max);
        // The detail reads "keys[0].red = 300 (0-255)", with the value as the file wrote it.
        refuse(FileRefusal::outOfRange, at(where, name) + " = " + value.dump() + " (" + range + ")",
               at(where, name) + ": " + value.dump() + " is outside " + range);
    }
    return number;
}

bool booleanField(const Json& object, const char* name, const std::string& where) {
    const Json& value = field(object, name, where);
    if (!value.is_boolean()) {
        refuse(FileRefusal::badField, at(where, name), at(where, name) + ": expected true or false");
    }
    return value.get<bool>();
}

std::string textField(const Json& object, const char* name, const std::string& where) {
    const Json& value = field(object, name, where);
    if (!value.is_string()) {
        refuse(FileRefusal::badField, at(where, name), at(where, name) + ": expected a text");
    }
    std::string text = value.get<std::string>();
    if (text.find('\0') != std::string::npos) {
        refuse(FileRefusal::badName, at(where, name),
               at(where, name) + ": the text holds a NUL character");
    }
    return text;
}

Json readDocument(std::string_view text, const char* formatName, std::int64_t version,
                  const char* kindForPeople) {
    // The order goes from cheapest to most costly: size, then encoding, then a structure pass that
    // builds nothing, so a deeply nested file is refused before a tree is allocated.
    if (text.size() > korvelinfile::kMaxFileBytes) {
        refuse(FileRefusal::tooLarge, {},
               "the file is larger than " + std::to_string(korvelinfile::kMaxFileBytes) + " bytes");
    }
    if (!validUtf8(text)) {
        refuse(FileRefusal::notUtf8, {}, "the file is not valid UTF-8 text");
    }
    NestingGuard guard;
    // Any reason the guard recorded refuses even if the parse reports success; a failed parse with
    // no recorded reason is refused as plain notJson.
    if (!Json::sax_parse(text, &guard) || !guard.error().empty()) {
        if (guard.error().empty()) {
            refuse(FileRefusal::notJson, {}, "the file is not JSON");
        }
        refuse(guard.kind(), {}, guard.error());
    }
    // Exceptions are off; the SAX pass has already accepted the text, and a top level that is an
    // array or a number is refused just below.
    Json root = Json::parse(text, nullptr, false);
    if (!root.is_object()) {
        refuse(FileRefusal::notJson, {}, "the file does not hold a JSON object");
    }
    const Json& format = field(root, kFieldFormat, "");
    // A missing format field is refused by field as badField; a present one of another type or
    // value is wrongFormat.
    if (!format.is_string() || format.get<std::string>() != formatName) {
        refuse(FileRefusal::wrongFormat, formatName,
               std::string("the file is not a Korvelin ") + kindForPeople + " (format is not \"" +
                   formatName + "\")");
    }
    const Json& stated = field(root, kFieldVersion, "");
    // The version must match exactly; the detail is the file's value as JSON text, so "1" and the
    // string "\"1\"" read differently.
    if (!stated.is_number_integer() || stated.get<std::int64_t>() != version) {
        refuse(FileRefusal::wrongVersion, stated.dump(),
               "the file's format version " + stated.dump() +
                   " is not supported (this program reads version " + std::to_string(version) + ")");
    }
    return root;
}

std::optional<std::string> keyName(std::int64_t code) {
    // A code absent from the code map has no name; otherwise the first entry of the name map with
    // that code is returned, in that map's iteration order.
    if (findKeyCode(KB_108K_SuperKeyCodeMap(), code) == nullptr) {
        return std::nullopt;
    }
    for (const auto& [name, entry] : KB_108K_SuperKeyNameMap()) {
        if (entry.key_code == code) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> keyCodeNamed(std::string_view name) {
    const KeyNameEntry* entry = findKeyName(KB_108K_SuperKeyNameMap(), name);
    // A name whose code the code map lacks counts as unknown, so keyName and keyCodeNamed agree on
    // which keys exist.
    if (entry == nullptr || findKeyCode(KB_108K_SuperKeyCodeMap(), entry->key_code) == nullptr) {
        return std::nullopt;
    }
    return entry->key_code;
}

void skip(std::vector<std::string>& skipped, const std::string& name) {
    // Linear search keeps the names in first-seen order without duplicates.
    if (std::find(skipped.begin(), skipped.end(), name) == skipped.end()) {
        skipped.push_back(name);
    }
}

std::optional<std::int64_t> entryKey(const Json& entry, const std::string& where,
                                     std::vector<std::string>& skipped) {
    // Name and code are both read and range-checked before the lookup, so a malformed entry is
    // refused even when its key would only be skipped.
    const std::string name = textField(entry, kFieldKey, where);
    const std::int64_t code = integerField(entry, kFieldKeyCode, where, 0, INT_MAX);
    const std::optional<std::int64_t> known = keyCodeNamed(name);
    if (!known) {
        skip(skipped, name);
        return std::nullopt;
    }
    // A known name with another code is refused rather than trusted either way; an unknown name is
    // only skipped.
    if (*known != code) {
        refuse(FileRefusal::codeMismatch,
               at(where, kFieldKeyCode) + " = " + std::to_string(code) + " (\"" + name +
                   "\" = " + std::to_string(*known) + ")",
               at(where, kFieldKeyCode) + ": " + std::to_string(code) + " is not the code of key \"" +
                   name + "\" (" + std::to_string(*known) + ")");
    }
    return *known;
}

std::int64_t packed(const RgbColour& colour) {
    // Channels are 0-255 after readSchemes' checks, so they do not overlap: red 0x12, green 0x34,
    // blue 0x56 give 0x123456.
    return (std::int64_t{colour.red} << kRedShift) | (std::int64_t{colour.green} << kGreenShift) |
           std::int64_t{colour.blue};
}

std::string uniqueName(const std::string& name, const std::vector<std::string>& taken) {
    const auto used = [&taken](const std::string& candidate) {
        return std::find(taken.begin(), taken.end(), candidate) != taken.end();
    };
    std::string candidate = name;
    // Counting starts at 2: with "Red" and "Red (2)" taken, "Red" becomes "Red (3)". The loop ends
    // because `taken` is finite.
    for (int n = 2; used(candidate); ++n) {
        candidate = name + " (" + std::to_string(n) + ")";
    }
    return candidate;
}

std::optional<std::vector<std::int64_t>> addSchemes(DeviceSQLite& store,
                                                    const std::vector<FileScheme>& schemes,
                                                    std::vector<std::string>& taken) {
    std::vector<std::int64_t> added;
    for (const FileScheme& scheme : schemes) {
        // The name joins `taken` before the store write, so a later scheme of the same batch with
        // the same name gets the next free one; it stays there even if the write then fails.
        taken.push_back(uniqueName(scheme.name, taken));
        const std::int64_t id = store.addUserLight(SchemeModel::kSchemeProfile, taken.back());
        // An id of 0 or below is taken as the store refusing the row.
        if (id <= 0) {
            return std::nullopt;
        }
        std::vector<UserLightLEDData> colours;
        for (const KeyColour& colour : scheme.colours) {
            colours.push_back({0, id, colour.keyCode, packed(colour.colour)});
        }
        if (!store.saveUserLightLEDData(colours)) {
            return std::nullopt;
        }
        added.push_back(id);
    }
    return added;
}

std::vector<FileScheme> readSchemes(const Json& schemes, const std::string& where,
                                    std::vector<std::string>& skipped) {
    std::vector<FileScheme> out;
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        const std::string here = at(where, i);
        const Json& entry = schemes[i];
        if (!entry.is_object()) {
            refuse(FileRefusal::badField, here, here + ": expected an object");
        }
        FileScheme scheme;
        scheme.name = textField(entry, kFieldName, here);
        if (scheme.name.empty()) {
            refuse(FileRefusal::badName, at(here, kFieldName),
                   at(here, kFieldName) + ": a scheme's name is not empty");
        }
        const Json& keys = arrayField(entry, kFieldKeys, here);
        // Holds names as spelled in the file, including ones the keyboard lacks, and is checked
        // before entryKey, so an unknown key listed twice is refused as a duplicate rather than
        // skipped twice.
        std::set<std::string> names;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            // The element's place, such as "schemes[0].keys[3]".
            const std::string at_ = at(at(here, kFieldKeys), k);
            const Json& key = keys[k];
            if (!key.is_object()) {
                refuse(FileRefusal::badField, at_, at_ + ": expected an object");
            }
            const std::string name = textField(key, kFieldKey, at_);
            if (!names.insert(name).second) {
                refuse(FileRefusal::duplicate, at_ + " \"" + name + "\"",
                       at_ + ": key \"" + name + "\" has two colours in the scheme");
            }
            const std::optional<std::int64_t> code = entryKey(key, at_, skipped);
            // Colours are read even for a key that will be skipped, so a bad colour refuses the
            // file either way.
            const RgbColour colour{
                static_cast<int>(integerField(key, kFieldRed, at_, 0, SchemeModel::kColourMax)),
                static_cast<int>(integerField(key, kFieldGreen, at_, 0, SchemeModel::kColourMax)),
                static_cast<int>(integerField(key, kFieldBlue, at_, 0, SchemeModel::kColourMax))};
            // Only keys the keyboard has are kept; skipped ones are already listed in `skipped`.
            if (code) {
                scheme.colours.push_back({*code, colour});
            }
        }
        out.push_back(std::move(scheme));
    }
    return out;
}

Json schemeEntry(const std::string& name, std::span<const KeyColour> colours) {
    // Json is ordered, so fields appear in the order set here, name before keys, under the same
    // field names readSchemes reads back.
    Json entry = Json::object();
    entry[kFieldName] = name;
    Json keys = Json::array();
    for (const KeyColour& colour : colours) {
        // Keys without a standard name are dropped without notice, since readSchemes could not
        // match them on import.
        if (const std::optional<std::string> key = keyName(colour.keyCode)) {
            Json e = Json::object();
            e[kFieldKey] = *key;
            e[kFieldKeyCode] = colour.keyCode;
            e[kFieldRed] = colour.colour.red;
            e[kFieldGreen] = colour.colour.green;
            e[kFieldBlue] = colour.colour.blue;
            keys.push_back(std::move(e));
        }
    }
    entry[kFieldKeys] = std::move(keys);
    return entry;
}

}  // namespace korvelin::jsonfile
