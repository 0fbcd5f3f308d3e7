/*
 * Reads and writes a profile's key assignments through the store the core provides, turning
 * ProfileKey records into KeyAssignment values and back. assign runs inside core_.edit: it
 * validates, writes one or two records in a single saveKeyProfiles call, then has the core
 * download each changed layer to the keyboard. The Fn key is kept in both layers together:
 * assigning Fn to a key in one layer also assigns it in the other, and replacing an Fn key resets
 * the other layer's copy only while that copy is still Fn. Reads return empty or none when no
 * store is open.
 */
#include "Core/KeyAssignmentModel.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Core/KeyboardCore.h"
#include "SQLite/DeviceSQLite.h"
#include "SQLite/StoreRecords.h"

namespace korvelin {

namespace {

// The disabled kind's only value.
constexpr std::int64_t kDisabledValue = 1;
// Modifiers of a keyboard function: one modifier's key code or the bits of several, one byte.
constexpr std::int64_t kMaxModifiers = 0xFF;

std::int64_t layerNumber(KeyLayer layer) { return static_cast<std::int64_t>(layer); }

KeyAssignment fromRecord(const ProfileKey& record) {
    KeyAssignment assignment;
    assignment.keyCode = record.keyValue;
    // Any layer number other than fn's is read as the top layer.
    assignment.layer = record.fnlayerId == layerNumber(KeyLayer::fn) ? KeyLayer::fn : KeyLayer::top;
    assignment.kind = static_cast<MacroType>(record.macroType);
    assignment.value = record.macroValue;
    // macro2Value carries the play mode for a macro and the modifiers for every other kind;
    // macro3Value is read only for macros.
    if (assignment.kind == MacroType::macro) {
        assignment.playMode = record.macro2Value;
        assignment.loopCount = record.macro3Value;
    } else {
        assignment.modifiers = record.macro2Value;
    }
    assignment.text = record.macroDesc;
    return assignment;
}

// The store's record; a default-function assignment is a record with value 0, which removes
// the key's row.
ProfileKey toRecord(std::int64_t profile, const KeyAssignment& assignment) {
    ProfileKey record;
    record.profId = profile;
    record.fnlayerId = layerNumber(assignment.layer);
    record.keyValue = assignment.keyCode;
    record.macroType = static_cast<std::int64_t>(assignment.kind);
    // A default function keeps the record's other fields at their defaults, so value, text and
    // modifiers of the assignment are dropped.
    if (assignment.kind == MacroType::defaultFunction) {
        return record;
    }
    record.macroValue = assignment.value;
    if (assignment.kind == MacroType::macro) {
        record.macro2Value = assignment.playMode;
        record.macro3Value = assignment.loopCount;
    } else if (assignment.kind == MacroType::keyboardFunction) {
        record.macro2Value = assignment.modifiers;
    }
    record.macroDesc = assignment.text;
    return record;
}

bool listed(const std::vector<FunctionChoice>& choices, std::int64_t code) {
    return std::any_of(choices.begin(), choices.end(),
                       [code](const FunctionChoice& choice) { return choice.code == code; });
}

// A key code of the keyboard, or a code the function picker offers.
bool keyboardFunctionCode(std::int64_t code) {
    if (findKeyCode(KB_108K_SuperKeyCodeMap(), code) != nullptr) {
        return true;
    }
    // The range check comes before the narrowing cast, so a code outside int cannot wrap into one
    // the picker lists.
    return code > 0 && code <= INT_MAX && findCustomKeyFuncCode(static_cast<int>(code)) != nullptr;
}

bool macroPlay(std::int64_t mode, std::int64_t loopCount) {
    // Repeat needs a loop count within kMinLoopCount..kMaxLoopCount; once and toggle need 0; any
    // other mode is refused.
    switch (mode) {
    case kPlayModeRepeat: return loopCount >= kMinLoopCount && loopCount <= kMaxLoopCount;
    case kPlayModeOnce:
    case kPlayModeToggle: return loopCount == 0;
    default: return false;
    }
}

}  // namespace

bool KeyAssignment::isFnKey() const {
    return kind == MacroType::keyboardFunction && value == kKeyCodeFn;
}

std::vector<KeyAssignment> KeyAssignmentModel::assignments(std::int64_t profile, KeyLayer layer) const {
    DeviceSQLite* store = core_.store();
    std::vector<ProfileKey> records;
    if (store == nullptr || !store->queryKeysProfile(profile, layerNumber(layer), records)) {
        return {};
    }
    std::vector<KeyAssignment> out;
    out.reserve(records.size());
    for (const ProfileKey& record : records) {
        out.push_back(fromRecord(record));
    }
    return out;
}

std::optional<KeyAssignment> KeyAssignmentModel::assignment(std::int64_t profile, KeyLayer layer,
                                                            std::int64_t keyCode) const {
    DeviceSQLite* store = core_.store();
    ProfileKey record;
    if (store == nullptr || !store->queryKeyProfile(profile, layerNumber(layer), keyCode, record)) {
        return std::nullopt;
    }
    return fromRecord(record);
}

bool KeyAssignmentModel::valid(std::int64_t profile, const KeyAssignment& assignment) const {
    // Only the two known layers and keys present in the keyboard's code map pass.
    if ((assignment.layer != KeyLayer::top && assignment.layer != KeyLayer::fn) ||
        findKeyCode(KB_108K_SuperKeyCodeMap(), assignment.keyCode) == nullptr) {
        return false;
    }
    std::vector<ProfileData> profiles;
    DeviceSQLite* store = core_.store();
    // The profile is checked only when the store is open and lists its profiles; with no store or
    // a failed query this check passes and assign later reports notStored.
    if (store != nullptr && store->queryProfileList(profiles) &&
        std::none_of(profiles.begin(), profiles.end(),
                     [profile](const ProfileData& p) { return p.profId == profile; })) {
        return false;
    }
    switch (assignment.kind) {
    case MacroType::defaultFunction: return true;
    case MacroType::disabled: return assignment.value == kDisabledValue;
    case MacroType::keyboardFunction:
        return keyboardFunctionCode(assignment.value) && assignment.modifiers >= 0 &&
               assignment.modifiers <= kMaxModifiers;
    case MacroType::macro: {
        if (!macroPlay(assignment.playMode, assignment.loopCount)) {
            return false;
        }
        // The value must be the id of a macro the store holds now.
        const std::vector<MacroName> macros = macroNames();
        return std::any_of(macros.begin(), macros.end(), [&assignment](const MacroName& macro) {
            return macro.id == assignment.value;
        });
    }
    case MacroType::mouse: return listed(mouseFunctions(), assignment.value);
    case MacroType::multimedia: return listed(multimediaFunctions(), assignment.value);
    case MacroType::macShortcut: return listed(macShortcuts(), assignment.value);
    }
    return false;
}

EditResult KeyAssignmentModel::assign(std::int64_t profile, const KeyAssignment& assignment) {
    return core_.edit([&] {
        if (!valid(profile, assignment)) {
            return EditResult::invalid;
        }
        DeviceSQLite* store = core_.store();
        if (store == nullptr) {
            return EditResult::notStored;
        }
        // The Fn check compares the new assignment with the one stored before this write, so
        // `before` is read first.
        const KeyLayer other = otherLayer(assignment.layer);
        const std::optional<KeyAssignment> before =
            this->assignment(profile, assignment.layer, assignment.keyCode);
        std::vector<ProfileKey> records{toRecord(profile, assignment)};
        bool otherChanged = false;
        // Putting Fn on a key in one layer also puts it on the same key in the other layer.
        if (assignment.isFnKey()) {
            KeyAssignment copy = assignment;
            copy.layer = other;
            records.push_back(toRecord(profile, copy));
            otherChanged = true;
        } else if (before && before->isFnKey()) {
            const std::optional<KeyAssignment> there =
                this->assignment(profile, other, assignment.keyCode);
            if (there && there->isFnKey()) {
                records.push_back(
                    toRecord(profile, KeyAssignment::defaultFor(assignment.keyCode, other)));
                otherChanged = true;
            }
        }
        // Both records go in one call, so the two layers are written together; on refusal nothing
        // is downloaded.
        if (!store->saveKeyProfiles(records)) {
            return EditResult::notStored;
        }
        // Layers are downloaded only after the store accepted the write, and the other layer only
        // when it was written too.
        download(profile, assignment.layer);
        if (otherChanged) {
            download(profile, other);
        }
        return EditResult::done;
    });
}

EditResult KeyAssignmentModel::reset(std::int64_t profile, KeyLayer layer, std::int64_t keyCode) {
    // Goes through assign, so resetting an Fn key also clears the other layer's Fn copy.
    return assign(profile, KeyAssignment::defaultFor(keyCode, layer));
}

void KeyAssignmentModel::download(std::int64_t profile, KeyLayer layer) {
    core_.downloadKeyTable(profile, layerNumber(layer));
}

std::vector<MacroName> KeyAssignmentModel::macroNames() const {
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return {};
    }
    std::vector<MacroInfo> macros;
    // Each macro's id and name, in the order the store lists them; validation of macro assignments
    // uses these ids.
    store->queryAllMacroData(macros);
    std::vector<MacroName> out;
    out.reserve(macros.size());
    for (const MacroInfo& macro : macros) {
        out.push_back({macro.macroId, macro.macroName});
    }
    return out;
}

}  // namespace korvelin
