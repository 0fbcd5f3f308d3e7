/*
 * Converts user lighting schemes between the store and the scheme file's JSON, using the jsonfile
 * helpers. Import validates the whole text first in readFile, where any fault is thrown as a
 * Refusal and copied into the result. The store is touched only after that. New schemes are then
 * added in one runAllOrNothing call, given the current names so added names do not collide. Export
 * looks up each requested id in the stored list and fails as a whole if one is missing.
 */
#include "Core/SchemeFile.h"

#include <algorithm>
#include <utility>

#include "Core/JsonFile.h"
#include "Core/KeyboardCore.h"
#include "Core/SchemeModel.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/StoreRecords.h"

namespace korvelin {

namespace {

using namespace jsonfile;

// readDocument checks the format name and version; an empty schemes array is refused here as
// outOfRange, and unknown key names collect in skipped.
std::vector<FileScheme> readFile(std::string_view text, std::vector<std::string>& skipped) {
    const Json root =
        readDocument(text, SchemeFile::kFormatName, SchemeFile::kFormatVersion, "scheme file");
    const Json& schemes = arrayField(root, kFieldSchemes, "");
    if (schemes.empty()) {
        refuse(FileRefusal::outOfRange, std::string(kFieldSchemes) + " = []",
               "schemes: the file holds no scheme");
    }
    return jsonfile::readSchemes(schemes, kFieldSchemes, skipped);
}

}  // namespace

SchemeFile::SchemeFile(KeyboardCore& core) : core_(core) {}

std::optional<std::string> SchemeFile::exportSchemes(std::span<const std::int64_t> schemes) const {
    if (schemes.empty() || core_.store() == nullptr) {
        return std::nullopt;
    }
    const std::vector<Scheme> stored = core_.schemes().list();
    Json entries = Json::array();
    // Entries follow the caller's order; an id given twice is written twice.
    for (const std::int64_t id : schemes) {
        const auto found =
            std::find_if(stored.begin(), stored.end(), [id](const Scheme& s) { return s.id == id; });
        if (found == stored.end()) {
            return std::nullopt;
        }
        entries.push_back(schemeEntry(found->name, core_.schemes().keyColours(id)));
    }
    Json root = Json::object();
    root[kFieldFormat] = kFormatName;
    root[kFieldVersion] = kFormatVersion;
    root[kFieldSchemes] = std::move(entries);
    // Names another program stored as bad UTF-8 are written with replacement characters.
    return root.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
}

SchemeImportResult SchemeFile::importSchemes(std::string_view text) {
    SchemeImportResult result;
    std::vector<FileScheme> file;
    try {
        file = readFile(text, result.skipped);
    } catch (const Refusal& refusal) {
        // A refused file reports only the refusal, not keys skipped before the fault was found.
        result.skipped.clear();
        result.refusal = refusal.kind;
        result.detail = refusal.detail;
        result.message = refusal.message;
        return result;
    }

    DeviceSQLite* store = core_.store();
    // Checked after parsing, so a malformed file reports its own fault even when no store is open.
    if (store == nullptr || !core_.storeOpen()) {
        result.result = EditResult::notStored;
        result.refusal = FileRefusal::notStored;
        result.message = "no configuration store is open";
        return result;
    }
    std::vector<std::string> names;
    for (const Scheme& scheme : core_.schemes().list()) {
        names.push_back(scheme.name);
    }
    std::optional<std::vector<std::int64_t>> added;
    // An absent result from addSchemes makes the lambda false, so the transaction changes nothing
    // and notStored is reported.
    const bool stored = store->runAllOrNothing([&] {
        added = addSchemes(*store, file, names);
        return added.has_value();
    });
    if (!stored) {
        result.result = EditResult::notStored;
        result.refusal = FileRefusal::notStored;
        result.message = "the store refused to write the imported schemes; nothing was changed";
        return result;
    }
    result.result = EditResult::done;
    result.schemes = std::move(*added);
    return result;
}

}  // namespace korvelin
