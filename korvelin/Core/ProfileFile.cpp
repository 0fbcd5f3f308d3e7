/*
 * Turns one stored profile into a JSON text and back. Export reads the profile's key assignments
 * on both layers, the macros those keys play, its lighting effects and, on request, every colour
 * scheme, and names functions and values through the catalogues and the Named tables. Import first
 * reads and checks the whole text into a FileProfile; the Refusal thrown by refuse on a bad field
 * is caught and returned. It then checks the file's macros against the keyboard's macro count and
 * memory together with those already stored, and writes a new profile in one all-or-nothing store
 * transaction. Key entries point at macros by their position in the file's macros array, and
 * import maps those positions to the new store ids.
 */
#include "Core/ProfileFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "Catalogue/CustomKeyCodeMap.h"
#include "Catalogue/KeyCode.h"
#include "Core/JsonFile.h"
#include "Core/KeyAssignmentModel.h"
#include "Core/KeyboardCore.h"
#include "Core/LightRecord.h"
#include "Core/LightingModel.h"
#include "Core/MacroBook.h"
#include "Core/ProfileModel.h"
#include "Core/SchemeModel.h"
#include "Protocol/MacroTable.h"
#include "Protocol/ReportFormat.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/StoreRecords.h"

namespace korvelin {

namespace {

using namespace jsonfile;

// ---- Field names of the format ----
constexpr const char* kFieldTopLayer = "top";
constexpr const char* kFieldFnLayer = "fn";
constexpr const char* kFieldType = "type";
constexpr const char* kFieldFunction = "function";
constexpr const char* kFieldCode = "code";
constexpr const char* kFieldModifiers = "modifiers";
constexpr const char* kFieldMacro = "macro";
constexpr const char* kFieldPlayMode = "playMode";
constexpr const char* kFieldLoopCount = "loopCount";
constexpr const char* kFieldText = "text";
// A top-level array; key entries refer to its entries by position (kFieldMacro), never by name or
// store id.
constexpr const char* kFieldMacros = "macros";
constexpr const char* kFieldPlayTimes = "playTimes";
constexpr const char* kFieldDelayType = "delayType";
constexpr const char* kFieldFixedDelay = "fixedDelayMs";
constexpr const char* kFieldEvents = "events";
constexpr const char* kFieldKind = "kind";
constexpr const char* kFieldValue = "value";
constexpr const char* kFieldLighting = "lighting";
constexpr const char* kFieldSelectedEffect = "selectedEffect";
constexpr const char* kFieldEffects = "effects";
constexpr const char* kFieldEffect = "effect";
constexpr const char* kFieldRandomColour = "randomColour";
constexpr const char* kFieldBrightness = "brightness";
constexpr const char* kFieldSpeed = "speed";
constexpr const char* kFieldDirection = "direction";

// ---- Value names of the format ----
struct Named {
    // The text the file uses for a value, paired with the value the store keeps.
    const char* name;
    std::int64_t value;
};

// The value is the MacroType stored with a key. exportable returns false for any kind it does not
// list, so an assignment of such a kind is never written.
constexpr Named kAssignmentTypes[] = {
    {"disabled", static_cast<std::int64_t>(MacroType::disabled)},
    {"keyboard", static_cast<std::int64_t>(MacroType::keyboardFunction)},
    {"macro", static_cast<std::int64_t>(MacroType::macro)},
    {"mouse", static_cast<std::int64_t>(MacroType::mouse)},
    {"multimedia", static_cast<std::int64_t>(MacroType::multimedia)},
    {"macShortcut", static_cast<std::int64_t>(MacroType::macShortcut)},
};
// A macro assignment's play mode; readLayer lets only kPlayModeRepeat carry a loop count other
// than 0.
constexpr Named kPlayModes[] = {
    {"once", kPlayModeOnce},
    {"repeat", kPlayModeRepeat},
    {"toggle", kPlayModeToggle},
};
constexpr Named kDelayTypes[] = {
    {"recorded", static_cast<std::int64_t>(MacroDelayType::recorded)},
    {"none", static_cast<std::int64_t>(MacroDelayType::none)},
    {"fixed", static_cast<std::int64_t>(MacroDelayType::fixed)},
};
// These values are also the stored record types, so import writes event.kind straight into
// recordType and macroTableWith uses it as the record type.
constexpr Named kEventKinds[] = {
    {"delay", static_cast<std::int64_t>(MacroEventKind::delay)},
    {"keyPress", static_cast<std::int64_t>(MacroEventKind::keyPress)},
    {"keyRelease", static_cast<std::int64_t>(MacroEventKind::keyRelease)},
    {"mousePress", static_cast<std::int64_t>(MacroEventKind::mousePress)},
    {"mouseRelease", static_cast<std::int64_t>(MacroEventKind::mouseRelease)},
};

// Linear search that returns the first entry holding `value`, or nullptr. exportable checks the
// play mode's name before assignmentEntry writes it.
template <std::size_t N>
const char* nameOf(const Named (&names)[N], std::int64_t value) {
    for (const Named& n : names) {
        if (n.value == value) {
            return n.name;
        }
    }
    return nullptr;
}

// Exact, case-sensitive match on the whole name. Nothing is returned for an unknown name, so
// namedField can refuse it and list the names it knows.
template <std::size_t N>
std::optional<std::int64_t> valueOf(const Named (&names)[N], std::string_view name) {
    for (const Named& n : names) {
        if (name == n.name) {
            return n.value;
        }
    }
    return std::nullopt;
}

// The disabled kind's only stored value.
constexpr std::int64_t kDisabledValue = 1;
// A keyboard function's modifiers: one modifier's key code or several modifiers' bits, one byte.
constexpr std::int64_t kMaxModifiers = 0xFF;

// ---- Catalogue names ----

// A code a keyboard-function assignment can send: a key of the keyboard or a code the
// function picker offers.
bool keyboardFunctionCode(std::int64_t code) {
    // A code from the 108-key map is taken as it is. The custom map is tried only for codes
    // 1..INT_MAX, so the cast to int cannot wrap; -1 or 0, for example, is checked against the key
    // map alone.
    return findKeyCode(KB_108K_SuperKeyCodeMap(), code) != nullptr ||
           (code > 0 && code <= INT_MAX && findCustomKeyFuncCode(static_cast<int>(code)) != nullptr);
}

// The name of a keyboard function: the key's standard name, the key-function's name (500-517)
// or the picker's short name.
std::optional<std::string> keyboardFunctionName(std::int64_t code) {
    // Names are tried in this order: key name, key-function name, custom short name. The first
    // that matches wins, so a code found in several tables is written with its key name.
    if (!keyboardFunctionCode(code)) {
        return std::nullopt;
    }
    // A walk over the whole name map: when several names share one code, the first in the map's
    // order is written.
    for (const auto& [name, entry] : KB_108K_SuperKeyNameMap()) {
        if (entry.key_code == code) {
            return name;
        }
    }
    if (const KeyFunctionCode* function = findKeyFunctionCode(code)) {
        return function->name;
    }
    return findCustomKeyFuncCode(static_cast<int>(code))->short_name;
}

// The reverse of keyboardFunctionName, searched in the same order. A key name whose code
// keyboardFunctionCode does not take gives none at once, and the other two tables are not tried.
std::optional<std::int64_t> keyboardFunctionNamed(std::string_view name) {
    if (const KeyNameEntry* entry = findKeyName(KB_108K_SuperKeyNameMap(), name)) {
        return keyboardFunctionCode(entry->key_code) ? std::optional<std::int64_t>(entry->key_code)
                                                     : std::nullopt;
    }
    for (const KeyFunctionCode& function : keyFunctionCodes()) {
        if (function.name == name) {
            return function.code;
        }
    }
    for (const auto& [code, entry] : CustomKeyFuncCodeMap()) {
        if (entry.short_name == name) {
            return code;
        }
    }
    return std::nullopt;
}

// The catalogue lists behind the three picker kinds. The result is nullptr for every other kind,
// so entryFunction and assignmentEntry dereference it only in branches that the other kinds have
// already left.
const std::vector<FunctionChoice>* choicesOf(MacroType kind) {
    switch (kind) {
    case MacroType::mouse: return &mouseFunctions();
    case MacroType::multimedia: return &multimediaFunctions();
    case MacroType::macShortcut: return &macShortcuts();
    default: return nullptr;
    }
}

// ---- Reading the file ----

template <std::size_t N>
std::int64_t namedField(const Json& object, const char* name, const std::string& where,
                        const Named (&names)[N]) {
    // Reads the field as text and maps it through `names`. For example, a delayType of "slow" is
    // refused with the message: "slow" is not one of recorded, none, fixed.
    const std::string text = textField(object, name, where);
    const std::optional<std::int64_t> value = valueOf(names, text);
    if (!value) {
        std::string known;
        for (const Named& n : names) {
            // Joins the known names with ", ", with no leading separator before the first.
            known += known.empty() ? n.name : std::string(", ") + n.name;
        }
        refuse(FileRefusal::badField, at(where, name) + " = \"" + text + "\"",
               at(where, name) + ": \"" + text + "\" is not one of " + known);
    }
    // Reached only when the name was known, because refuse leaves by the Refusal that
    // importProfile catches.
    return *value;
}

// ---- What a file holds, checked ----

struct FileMacro {
    // One checked entry of the file's macros array, written to the store as a new macro on import.
    std::string name;
    MacroPlayMode playMode;
    std::vector<MacroEvent> events;
};

struct FileAssignment {
    KeyAssignment assignment;
    // Mapped to the new store id through macroIds during import, once the file's macros are
    // stored.
    std::size_t macro = 0;  // index into the file's macros for a macro assignment
};

struct FileProfile {
    std::string name;
    std::vector<FileAssignment> assignments;  // both layers
    std::vector<FileMacro> macros;
    std::vector<LightingSettings> effects;
    std::int64_t selectedEffect = 0;
    std::vector<FileScheme> schemes;
    // Catalogue names the file uses but this program does not know. Entries that carry them are
    // dropped, not refused, and the names are reported to the caller.
    std::vector<std::string> skipped;
};

// The function of an entry by name, checked against its code; none (and listed) for a name
// the catalogue does not have.
std::optional<std::int64_t> entryFunction(const Json& entry, const std::string& where, MacroType kind,
                                          FileProfile& file) {
    // The code is read and range-checked even when the name turns out unknown. The name decides
    // the function, and the code must match it. For example, a name whose catalogue code is 5,
    // given with code 6, refuses the file with codeMismatch. An unknown name is added to skipped,
    // and the caller drops the entry.
    const std::string name = textField(entry, kFieldFunction, where);
    const std::int64_t code = integerField(entry, kFieldCode, where, 0, INT_MAX);
    std::optional<std::int64_t> known;
    if (kind == MacroType::keyboardFunction) {
        known = keyboardFunctionNamed(name);
    } else {
        // Every choice is scanned, so when two choices share a text, the last one's code is used.
        for (const FunctionChoice& choice : *choicesOf(kind)) {
            if (choice.text == name) {
                known = choice.code;
            }
        }
    }
    if (!known) {
        skip(file.skipped, name);
        return std::nullopt;
    }
    if (*known != code) {
        refuse(FileRefusal::codeMismatch,
               at(where, kFieldCode) + " = " + std::to_string(code) + " (\"" + name +
                   "\" = " + std::to_string(*known) + ")",
               at(where, kFieldCode) + ": " + std::to_string(code) + " is not the code of function \"" +
                   name + "\" (" + std::to_string(*known) + ")");
    }
    return *known;
}

// Checks each entry of one layer in turn: it must be an object, its key name must be unique in
// this layer, and then come the key, type, text and the fields of that kind. The entry is kept
// only when both its function and its key are known.
void readLayer(const Json& keys, const char* layerName, KeyLayer layer, std::size_t macroCount,
               FileProfile& file) {
    const std::string where = at(kFieldKeys, layerName);
    const Json& entries = arrayField(keys, layerName, kFieldKeys);
    std::set<std::string> names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string here = at(where, i);
        const Json& entry = entries[i];
        if (!entry.is_object()) {
            refuse(FileRefusal::badField, here, here + ": expected an object");
        }
        // Duplicates are judged on the key field's text, before entryKey resolves it to a code.
        if (!names.insert(textField(entry, kFieldKey, here)).second) {
            refuse(FileRefusal::duplicate, here + " \"" + entry[kFieldKey].get<std::string>() + "\"",
                   here + ": key \"" + entry[kFieldKey].get<std::string>() +
                       "\" is assigned twice in the " + layerName + " layer");
        }
        // Resolved here but applied only at the end, so an entry for an unknown key still has all
        // its other fields checked and can refuse the file.
        const std::optional<std::int64_t> key = entryKey(entry, here, file.skipped);
        FileAssignment out;
        KeyAssignment& a = out.assignment;
        a.layer = layer;
        a.kind = static_cast<MacroType>(namedField(entry, kFieldType, here, kAssignmentTypes));
        a.text = textField(entry, kFieldText, here);
        switch (a.kind) {
        // A disabled key has no function in the file; its stored value is always kDisabledValue.
        case MacroType::disabled: a.value = kDisabledValue; break;
        case MacroType::keyboardFunction: {
            a.modifiers = integerField(entry, kFieldModifiers, here, 0, kMaxModifiers);
            const std::optional<std::int64_t> function = entryFunction(entry, here, a.kind, file);
            if (!function) {
                continue;
            }
            a.value = *function;
            break;
        }
        case MacroType::macro: {
            // With no macros the allowed index range 0..-1 would be empty, so this is refused with
            // its own message. With 3 macros, for example, the index must be 0-2.
            if (macroCount == 0) {
                refuse(FileRefusal::outOfRange, at(here, kFieldMacro),
                       at(here, kFieldMacro) + ": the file has no macros");
            }
            out.macro = static_cast<std::size_t>(
                integerField(entry, kFieldMacro, here, 0, static_cast<std::int64_t>(macroCount) - 1));
            a.playMode = namedField(entry, kFieldPlayMode, here, kPlayModes);
            const bool repeats = a.playMode == kPlayModeRepeat;
            // A repeating macro needs a loop count of kMinLoopCount..kMaxLoopCount, while once and
            // toggle must give exactly 0.
            a.loopCount = integerField(entry, kFieldLoopCount, here, repeats ? kMinLoopCount : 0,
                                       repeats ? kMaxLoopCount : 0);
            break;
        }
        default: {
            const std::optional<std::int64_t> function = entryFunction(entry, here, a.kind, file);
            if (!function) {
                continue;
            }
            a.value = *function;
            break;
        }
        }
        // The key is checked last, so a bad field of an entry for an unknown key still refuses the
        // whole file.
        if (!key) {
            continue;
        }
        a.keyCode = *key;
        file.assignments.push_back(std::move(out));
    }
}

// The Fn function sits on the same key of both layers (else the keyboard could enter the Fn
// layer and never leave it): a file's Fn assignment is copied to the other layer.
void mirrorFnKeys(FileProfile& file) {
    // Copies are collected first because the second loop erases from and appends to
    // file.assignments. Each copy replaces whatever sits on that key in the other layer. For
    // example, Fn on key A in top and key B in fn leaves Fn on both A and B in each layer.
    std::vector<FileAssignment> copies;
    for (const FileAssignment& entry : file.assignments) {
        if (entry.assignment.isFnKey()) {
            FileAssignment copy = entry;
            copy.assignment.layer = otherLayer(entry.assignment.layer);
            copies.push_back(copy);
        }
    }
    for (const FileAssignment& copy : copies) {
        std::erase_if(file.assignments, [&copy](const FileAssignment& entry) {
            return entry.assignment.layer == copy.assignment.layer &&
                   entry.assignment.keyCode == copy.assignment.keyCode;
        });
        file.assignments.push_back(copy);
    }
}

// Names must pass MacroBook::validName. playTimes may be 0 (what the macro page writes) up to
// kMaxPlayTimes, and fixedDelayMs is range-checked whatever the delay type is.
void readMacros(const Json& root, FileProfile& file) {
    const Json& macros = arrayField(root, kFieldMacros, "");
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const std::string here = at(kFieldMacros, i);
        const Json& entry = macros[i];
        if (!entry.is_object()) {
            refuse(FileRefusal::badField, here, here + ": expected an object");
        }
        FileMacro macro;
        macro.name = textField(entry, kFieldName, here);
        if (!MacroBook::validName(macro.name)) {
            refuse(FileRefusal::badName, at(here, kFieldName),
                   at(here, kFieldName) + ": a macro's name is 1-" +
                       std::to_string(MacroBook::kMaxNameLength) + " characters, not only blanks");
        }
        macro.playMode.playTimes =
            integerField(entry, kFieldPlayTimes, here, 0, MacroBook::kMaxPlayTimes);
        macro.playMode.delayType =
            static_cast<MacroDelayType>(namedField(entry, kFieldDelayType, here, kDelayTypes));
        macro.playMode.fixedDelayMs =
            integerField(entry, kFieldFixedDelay, here, 0, MacroBook::kMaxFixedDelayMs);
        const Json& events = arrayField(entry, kFieldEvents, here);
        for (std::size_t k = 0; k < events.size(); ++k) {
            const std::string at_ = at(at(here, kFieldEvents), k);
            const Json& e = events[k];
            if (!e.is_object()) {
                refuse(FileRefusal::badField, at_, at_ + ": expected an object");
            }
            MacroEvent event;
            event.kind = static_cast<MacroEventKind>(namedField(e, kFieldKind, at_, kEventKinds));
            // The first check only bounds the number. validEvent then applies the range for the
            // kind: for example, a keyPress of 300 passes this line but is refused just below,
            // since key usages stop at kMaxKeyUsage.
            event.value = integerField(e, kFieldValue, at_, 0, INT_MAX);
            event.description = textField(e, kFieldText, at_);
            if (!MacroBook::validEvent(event)) {
                refuse(FileRefusal::outOfRange,
                       at(at_, kFieldValue) + " = " + std::to_string(event.value),
                       at(at_, kFieldValue) + ": " + std::to_string(event.value) +
                           " is out of range for a " + e[kFieldKind].get<std::string>() + " event");
            }
            macro.events.push_back(std::move(event));
        }
        file.macros.push_back(std::move(macro));
    }
}

// Effect numbers run from 0 to kEffectCount-1, and each may appear at most once. An effect the
// file does not list keeps the record writeLightProfile gave the new profile on import.
void readLighting(const Json& root, FileProfile& file) {
    const Json& lighting = objectField(root, kFieldLighting, "");
    file.selectedEffect =
        integerField(lighting, kFieldSelectedEffect, kFieldLighting, 0, LightingModel::kEffectCount - 1);
    const std::string where = at(kFieldLighting, kFieldEffects);
    const Json& effects = arrayField(lighting, kFieldEffects, kFieldLighting);
    std::set<std::int64_t> seen;
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const std::string here = at(where, i);
        const Json& entry = effects[i];
        if (!entry.is_object()) {
            refuse(FileRefusal::badField, here, here + ": expected an object");
        }
        LightingSettings s;
        s.effect = integerField(entry, kFieldEffect, here, 0, LightingModel::kEffectCount - 1);
        if (!seen.insert(s.effect).second) {
            refuse(FileRefusal::duplicate, at(here, kFieldEffect) + " = " + std::to_string(s.effect),
                   here + ": effect " + std::to_string(s.effect) + " is listed twice");
        }
        s.red = static_cast<int>(integerField(entry, kFieldRed, here, 0, LightingModel::kColourMax));
        s.green = static_cast<int>(integerField(entry, kFieldGreen, here, 0, LightingModel::kColourMax));
        s.blue = static_cast<int>(integerField(entry, kFieldBlue, here, 0, LightingModel::kColourMax));
        s.randomColour = booleanField(entry, kFieldRandomColour, here);
        s.brightness =
            static_cast<int>(integerField(entry, kFieldBrightness, here, 0, LightingModel::kLevelMax));
        s.speed = static_cast<int>(integerField(entry, kFieldSpeed, here, 0, LightingModel::kLevelMax));
        s.direction = static_cast<int>(integerField(
            entry, kFieldDirection, here, LightingModel::kDirectionLeft, LightingModel::kDirectionDown));
        file.effects.push_back(s);
    }
}

// Schemes are optional: without the field, the file brings no schemes and nothing is refused.
void readSchemes(const Json& root, FileProfile& file) {
    if (!root.contains(kFieldSchemes)) {
        return;
    }
    file.schemes =
        jsonfile::readSchemes(arrayField(root, kFieldSchemes, ""), kFieldSchemes, file.skipped);
}

// Macros are read before the layers because readLayer needs their count to range-check macro
// indices. mirrorFnKeys runs after both layers are read, so an Fn key from either layer reaches
// the other.
FileProfile readFile(std::string_view text) {
    const Json root =
        readDocument(text, ProfileFile::kFormatName, ProfileFile::kFormatVersion, "profile");
    FileProfile file;
    file.name = textField(root, kFieldName, "");
    if (!ProfileModel::validName(file.name)) {
        refuse(FileRefusal::badName, kFieldName, "name: a profile's name is not empty or only blanks");
    }
    readMacros(root, file);
    const Json& keys = objectField(root, kFieldKeys, "");
    readLayer(keys, kFieldTopLayer, KeyLayer::top, file.macros.size(), file);
    readLayer(keys, kFieldFnLayer, KeyLayer::fn, file.macros.size(), file);
    mirrorFnKeys(file);
    readLighting(root, file);
    readSchemes(root, file);
    return file;
}

// ---- Writing the file ----

Json assignmentEntry(const KeyAssignment& a, const std::string& key,
                     const std::map<std::int64_t, std::size_t>& macros) {
    // Only exportable assignments come here, so keyboardFunctionName has a value and macros.at
    // finds the played macro.
    Json entry = Json::object();
    entry[kFieldKey] = key;
    entry[kFieldKeyCode] = a.keyCode;
    entry[kFieldType] = nameOf(kAssignmentTypes, static_cast<std::int64_t>(a.kind));
    switch (a.kind) {
    case MacroType::disabled: break;
    case MacroType::keyboardFunction:
        entry[kFieldFunction] = *keyboardFunctionName(a.value);
        entry[kFieldCode] = a.value;
        entry[kFieldModifiers] = a.modifiers;
        break;
    case MacroType::macro:
        // The macro's position in the file's macros array, not its store id.
        entry[kFieldMacro] = macros.at(a.value);
        entry[kFieldPlayMode] = nameOf(kPlayModes, a.playMode);
        entry[kFieldLoopCount] = a.loopCount;
        break;
    default:
        // exportable made sure at least one choice matches. If several share the code, the last
        // one's text is written.
        for (const FunctionChoice& choice : *choicesOf(a.kind)) {
            if (choice.code == a.value) {
                entry[kFieldFunction] = choice.text;
            }
        }
        entry[kFieldCode] = a.value;
        break;
    }
    entry[kFieldText] = a.text;
    return entry;
}

// Whether the file can carry the stored assignment: a key of the keyboard and a function the
// catalogues name (records another program wrote otherwise are left out).
bool exportable(const KeyAssignment& a, const std::map<std::int64_t, std::size_t>& macros) {
    // An assignment is left out when its key has no name or the catalogues cannot name its
    // function or play mode. For a macro, the macro must also be among those the file lists.
    if (!keyName(a.keyCode)) {
        return false;
    }
    switch (a.kind) {
    case MacroType::disabled: return true;
    case MacroType::keyboardFunction: return keyboardFunctionName(a.value).has_value();
    case MacroType::macro: return macros.contains(a.value) && nameOf(kPlayModes, a.playMode) != nullptr;
    case MacroType::mouse:
    case MacroType::multimedia:
    case MacroType::macShortcut: {
        const std::vector<FunctionChoice>& choices = *choicesOf(a.kind);
        return std::any_of(choices.begin(), choices.end(),
                           [&a](const FunctionChoice& c) { return c.code == a.value; });
    }
    default: return false;
    }
}

// The stored macros' records with the file's macros after them, as the macro table would hold
// them.
std::vector<std::vector<protocol::MacroRecord>> macroTableWith(DeviceSQLite& store,
                                                               const std::vector<FileMacro>& added) {
    // Used only for the macro memory check on import. Stored macros come first, in the order
    // queryAllMacroData returns them, each with its rows sorted by recordIndex. stable_sort keeps
    // rows with equal indexes in the order they were read. The file's macros are appended after
    // them as (kind, value) records.
    std::vector<std::vector<protocol::MacroRecord>> table;
    std::vector<MacroInfo> macros;
    store.queryAllMacroData(macros);
    for (const MacroInfo& info : macros) {
        std::vector<RecordInfo> rows;
        store.queryMacroRecord(info.macroId, rows);
        std::stable_sort(rows.begin(), rows.end(), [](const RecordInfo& a, const RecordInfo& b) {
            return a.recordIndex < b.recordIndex;
        });
        auto& list = table.emplace_back();
        for (const RecordInfo& row : rows) {
            list.push_back({row.recordType, row.recordValue});
        }
    }
    for (const FileMacro& macro : added) {
        auto& list = table.emplace_back();
        for (const MacroEvent& event : macro.events) {
            list.push_back({static_cast<std::int64_t>(event.kind), event.value});
        }
    }
    return table;
}

}  // namespace

ProfileFile::ProfileFile(KeyboardCore& core) : core_(core) {}

// Returns nothing when no store is open or no profile has the id `profile`.
std::optional<std::string> ProfileFile::exportProfile(std::int64_t profile, bool withSchemes) const {
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return std::nullopt;
    }
    const std::vector<Profile> profiles = core_.profiles().list();
    const auto found = std::find_if(profiles.begin(), profiles.end(),
                                    [profile](const Profile& p) { return p.id == profile; });
    if (found == profiles.end()) {
        return std::nullopt;
    }
    const std::vector<KeyAssignment> layers[] = {core_.keys().assignments(profile, KeyLayer::top),
                                                 core_.keys().assignments(profile, KeyLayer::fn)};

    // The macros the keys play, in table order, numbered as the file lists them.
    std::set<std::int64_t> played;
    // Collects the store ids of every macro any key on either layer plays. Only these macros are
    // written.
    for (const auto& layer : layers) {
        for (const KeyAssignment& a : layer) {
            if (a.kind == MacroType::macro) {
                played.insert(a.value);
            }
        }
    }
    Json macros = Json::array();
    std::map<std::int64_t, std::size_t> macroIndex;
    // Macros are written in table order but only when played, so file positions differ from table
    // positions. For example, a table of macros 7, 9 and 12 with keys playing 12 and 7 gives 7 at
    // 0 and 12 at 1.
    for (const Macro& macro : core_.macros().list()) {
        if (!played.contains(macro.id)) {
            continue;
        }
        macroIndex[macro.id] = macros.size();
        Json entry = Json::object();
        entry[kFieldName] = macro.name;
        entry[kFieldPlayTimes] = macro.playMode.playTimes;
        entry[kFieldDelayType] =
            nameOf(kDelayTypes, static_cast<std::int64_t>(macro.playMode.delayType));
        entry[kFieldFixedDelay] = macro.playMode.fixedDelayMs;
        Json events = Json::array();
        for (const MacroEvent& event : core_.macros().events(macro.id)) {
            Json e = Json::object();
            e[kFieldKind] = nameOf(kEventKinds, static_cast<std::int64_t>(event.kind));
            e[kFieldValue] = event.value;
            e[kFieldText] = event.description;
            events.push_back(std::move(e));
        }
        entry[kFieldEvents] = std::move(events);
        macros.push_back(std::move(entry));
    }

    Json keys = Json::object();
    const char* layerNames[] = {kFieldTopLayer, kFieldFnLayer};
    for (std::size_t l = 0; l < 2; ++l) {
        Json entries = Json::array();
        for (const KeyAssignment& a : layers[l]) {
            // Assignments that cannot be named are left out without notice, not reported.
            if (exportable(a, macroIndex)) {
                entries.push_back(assignmentEntry(a, *keyName(a.keyCode), macroIndex));
            }
        }
        keys[layerNames[l]] = std::move(entries);
    }

    Json effects = Json::array();
    for (std::int64_t effect = 0; effect < LightingModel::kEffectCount; ++effect) {
        lightData record;
        // An effect with no stored record is left out of the file rather than written with
        // defaults.
        if (!store->queryLightInfo(profile, effect, record)) {
            continue;
        }
        const auto& b = record.data;
        Json entry = Json::object();
        entry[kFieldEffect] = effect;
        entry[kFieldRed] = b[lightrecord::kRed];
        entry[kFieldGreen] = b[lightrecord::kGreen];
        entry[kFieldBlue] = b[lightrecord::kBlue];
        // True only for the exact on value; any other byte is written as false.
        entry[kFieldRandomColour] = b[lightrecord::kRandomColour] == lightrecord::kRandomColourOn;
        // Levels and direction as the keyboard takes them (another program may have stored more).
        entry[kFieldBrightness] = std::min<int>(b[lightrecord::kBrightness], LightingModel::kLevelMax);
        entry[kFieldSpeed] = std::min<int>(b[lightrecord::kSpeed], LightingModel::kLevelMax);
        entry[kFieldDirection] =
            std::min<int>(b[lightrecord::kDirection], LightingModel::kDirectionDown);
        effects.push_back(std::move(entry));
    }
    Json lighting = Json::object();
    // Clamped so that the file always reads back. A stored -1, for example, is written as 0.
    lighting[kFieldSelectedEffect] = std::clamp<std::int64_t>(store->getLightModeSelectIndex(profile), 0,
                                                              LightingModel::kEffectCount - 1);
    lighting[kFieldEffects] = std::move(effects);

    Json root = Json::object();
    root[kFieldFormat] = kFormatName;
    root[kFieldVersion] = kFormatVersion;
    root[kFieldName] = found->name;
    root[kFieldKeys] = std::move(keys);
    root[kFieldMacros] = std::move(macros);
    root[kFieldLighting] = std::move(lighting);
    // Every stored scheme is written, not only those tied to this profile.
    if (withSchemes) {
        Json schemes = Json::array();
        for (const Scheme& scheme : core_.schemes().list()) {
            const Json entry = schemeEntry(scheme.name, core_.schemes().keyColours(scheme.id));
            schemes.push_back(entry);
        }
        root[kFieldSchemes] = std::move(schemes);
    }
    // Texts another program stored as bad UTF-8 are written with replacement characters.
    return root.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Checks come in this order: reading, store open, macro count, macro memory, then one transaction.
// Any refusal before the transaction writes nothing.
ProfileImportResult ProfileFile::importProfile(std::string_view text) {
    ProfileImportResult result;
    FileProfile file;
    try {
        file = readFile(text);
    } catch (const Refusal& refusal) {
        result.refusal = refusal.kind;
        result.detail = refusal.detail;
        result.message = refusal.message;
        return result;
    }
    // Reported with every later outcome, including a refusal.
    result.skipped = file.skipped;

    DeviceSQLite* store = core_.store();
    if (store == nullptr || !core_.storeOpen()) {
        result.result = EditResult::notStored;
        result.refusal = FileRefusal::notStored;
        result.message = "no configuration store is open";
        return result;
    }
    // The count is checked first, so a file that is already too many macros does not build the
    // memory table. The memory check counts the stored macros and the file's macros together, as
    // macroTableWith lays them out.
    if (!file.macros.empty()) {
        const std::size_t stored = core_.macros().list().size();
        if (stored + file.macros.size() > MacroBook::kMaxMacros) {
            result.refusal = FileRefusal::macrosDoNotFit;
            result.detail = std::to_string(stored) + " + " + std::to_string(file.macros.size()) + " > " +
                            std::to_string(MacroBook::kMaxMacros);
            result.message = "the file has " + std::to_string(file.macros.size()) + " macros and " +
                             std::to_string(stored) + " are stored: the keyboard holds " +
                             std::to_string(MacroBook::kMaxMacros);
            return result;
        }
        const protocol::MacroMemoryUse use =
            protocol::macroMemoryUse(macroTableWith(*store, file.macros));
        if (!use.fits()) {
            result.refusal = FileRefusal::macrosDoNotFit;
            result.detail = std::to_string(use.usedBytes()) + " > " + std::to_string(use.limitBytes()) +
                            " B";
            result.message =
                "the file's macros do not fit in the keyboard's macro memory with those stored (" +
                std::to_string(use.usedBytes()) + " of " + std::to_string(use.limitBytes()) + " bytes)";
            return result;
        }
    }

    std::vector<std::string> profileNames;
    for (const Profile& profile : core_.profiles().list()) {
        profileNames.push_back(profile.name);
    }
    // The file's name is made unique among the stored profile names, so importing the same file
    // twice gives two profiles.
    const std::string name = uniqueName(file.name, profileNames);
    std::vector<std::string> schemeNames;
    for (const Scheme& scheme : core_.schemes().list()) {
        schemeNames.push_back(scheme.name);
    }
    std::int64_t added = 0;
    // Each failed step returns false from the lambda. The message below reports that the store
    // then keeps nothing of the import.
    const bool stored = store->runAllOrNothing([&] {
        added = store->addProfile(name);
        // A non-positive id means addProfile failed. writeLightProfile runs first because the loop
        // below edits light records that queryLightInfo must find for the new profile.
        if (added <= 0 || !store->writeLightProfile(added)) {
            return false;
        }
        for (const LightingSettings& s : file.effects) {
            lightData record;
            if (!store->queryLightInfo(added, s.effect, record)) {
                return false;
            }
            record.data[lightrecord::kRed] = static_cast<std::uint8_t>(s.red);
            record.data[lightrecord::kGreen] = static_cast<std::uint8_t>(s.green);
            record.data[lightrecord::kBlue] = static_cast<std::uint8_t>(s.blue);
            record.data[lightrecord::kRandomColour] = s.randomColour ? lightrecord::kRandomColourOn : 0;
            record.data[lightrecord::kBrightness] = static_cast<std::uint8_t>(s.brightness);
            record.data[lightrecord::kSpeed] = static_cast<std::uint8_t>(s.speed);
            record.data[lightrecord::kDirection] = static_cast<std::uint8_t>(s.direction);
            if (!store->modifyLightData(added, s.effect, record.data)) {
                return false;
            }
        }
        if (!store->selectLightMode(added, file.selectedEffect)) {
            return false;
        }
        std::vector<std::int64_t> macroIds;
        // Macros are stored in file order, so macroIds[i] is the new id of file.macros[i], as
        // FileAssignment::macro expects.
        for (const FileMacro& macro : file.macros) {
            const std::int64_t id = store->addMacroProfile(macro.name);
            if (id <= 0) {
                return false;
            }
            MacroInfo info;
            info.macroId = id;
            info.macroName = macro.name;
            info.playTimes = macro.playMode.playTimes;
            info.delayType = static_cast<std::int64_t>(macro.playMode.delayType);
            info.delayTime = macro.playMode.fixedDelayMs;
            std::vector<RecordInfo> rows;
            for (const MacroEvent& event : macro.events) {
                RecordInfo row;
                row.recordType = static_cast<std::int64_t>(event.kind);
                row.recordValue = event.value;
                row.recordDesc = event.description;
                rows.push_back(std::move(row));
            }
            if (!store->saveMacroRecords(info, rows)) {
                return false;
            }
            macroIds.push_back(id);
        }
        std::vector<ProfileKey> records;
        for (const FileAssignment& entry : file.assignments) {
            const KeyAssignment& a = entry.assignment;
            ProfileKey record;
            record.profId = added;
            record.fnlayerId = static_cast<std::int64_t>(a.layer);
            record.keyValue = a.keyCode;
            record.macroType = static_cast<std::int64_t>(a.kind);
            record.macroDesc = a.text;
            // A macro key keeps its macro id, play mode and loop count in the three value fields.
            // Every other kind keeps its function code and modifiers.
            if (a.kind == MacroType::macro) {
                record.macroValue = macroIds[entry.macro];
                record.macro2Value = a.playMode;
                record.macro3Value = a.loopCount;
            } else {
                record.macroValue = a.value;
                record.macro2Value = a.modifiers;
            }
            records.push_back(std::move(record));
        }
        if (!store->saveKeyProfiles(records)) {
            return false;
        }
        // Schemes are written inside the same transaction, so a failure here also undoes the
        // profile and macros.
        return jsonfile::addSchemes(*store, file.schemes, schemeNames).has_value();
    });
    if (!stored) {
        result.result = EditResult::notStored;
        result.refusal = FileRefusal::notStored;
        result.message = "the store refused to write the imported profile; nothing was changed";
        return result;
    }
    result.result = EditResult::done;
    result.profile = added;
    return result;
}

}  // namespace korvelin
