/*
 * Keeps the macro list in the core's store: listing, reading events, adding, renaming,
 * duplicating, deleting and editing play modes and events. Edits run inside core_.edit and, once
 * stored, download the macro table. Event edits (setDelay, setKey, moveEvent, spaceEvents,
 * insertText) read the macro and its events, change a copy and go through saveEvents. saveEvents
 * checks every event and the device's macro memory, measured with protocol::macroMemoryUse over
 * all stored macros with the edited one swapped in. releasesBeforePress and partnerOf keep key and
 * button press/release pairs consistent when events are changed or moved.
 */
#include "Core/MacroBook.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Core/KeyboardCore.h"
#include "Core/TextKeystrokes.h"
#include "SQLite/DeviceSQLite.h"
#include "View/KeyboardVIew/KeyboardViewSendMacroData.h"

namespace korvelin {

namespace {

// The key table layers of a profile: the top layer and the Fn layer.
constexpr std::int64_t kKeyLayers[] = {0, 1};

// Record types without a mapping give none, and events() drops those records.
std::optional<MacroEventKind> eventKind(std::int64_t recordType) {
    switch (recordType) {
    case protocol::kRecordDelay: return MacroEventKind::delay;
    case protocol::kRecordKeyDown: return MacroEventKind::keyPress;
    case protocol::kRecordKeyUp: return MacroEventKind::keyRelease;
    case protocol::kRecordMouseDown: return MacroEventKind::mousePress;
    case protocol::kRecordMouseUp: return MacroEventKind::mouseRelease;
    default: return std::nullopt;
    }
}

// Stored numbers outside the three known delay types give none; validPlayMode rejects them and
// fromStore reads them as recorded.
std::optional<MacroDelayType> delayType(std::int64_t stored) {
    switch (stored) {
    case static_cast<std::int64_t>(MacroDelayType::recorded): return MacroDelayType::recorded;
    case static_cast<std::int64_t>(MacroDelayType::none): return MacroDelayType::none;
    case static_cast<std::int64_t>(MacroDelayType::fixed): return MacroDelayType::fixed;
    default: return std::nullopt;
    }
}

Macro fromStore(const MacroInfo& info) {
    // A delay type the macro page does not know reads as recorded delays, as the page shows it.
    return Macro{
        info.macroId, info.macroName,
        MacroPlayMode{info.playTimes, delayType(info.delayType).value_or(MacroDelayType::recorded),
                      info.delayTime}};
}

// Only the id and play-mode fields are filled; the name is left at MacroInfo's default.
MacroInfo toStore(std::int64_t id, const MacroPlayMode& mode) {
    MacroInfo info;
    info.macroId = id;
    info.playTimes = mode.playTimes;
    info.delayType = static_cast<std::int64_t>(mode.delayType);
    info.delayTime = mode.fixedDelayMs;
    return info;
}

// Each event's kind number is written as the record type, the same value saveEvents stores for its
// rows.
std::vector<protocol::MacroRecord> records(const std::vector<MacroEvent>& events) {
    std::vector<protocol::MacroRecord> out;
    out.reserve(events.size());
    for (const MacroEvent& event : events) {
        out.push_back({static_cast<std::int64_t>(event.kind), event.value});
    }
    return out;
}

// Whether `after` takes more of the macro memory than `before` by any of its counts.
bool grows(const protocol::MacroMemoryUse& before, const protocol::MacroMemoryUse& after) {
    // saveEvents uses this to allow an edit over the memory limit when no count grows, so a macro
    // set that is already too large can still be shrunk.
    return after.sizeCheckBytes > before.sizeCheckBytes ||
           after.eventAreaBytes > before.eventAreaBytes || after.macroCount > before.macroCount;
}

bool isKey(MacroEventKind kind) {
    return kind == MacroEventKind::keyPress || kind == MacroEventKind::keyRelease;
}

bool isPress(MacroEventKind kind) {
    // Key and mouse presses both count, so the pairing helpers treat buttons like keys.
    return kind == MacroEventKind::keyPress || kind == MacroEventKind::mousePress;
}

bool isRelease(MacroEventKind kind) {
    return kind == MacroEventKind::keyRelease || kind == MacroEventKind::mouseRelease;
}

// The press that goes with a release and the other way round (a delay stays a delay).
MacroEventKind counterpart(MacroEventKind kind) {
    switch (kind) {
    case MacroEventKind::keyPress: return MacroEventKind::keyRelease;
    case MacroEventKind::keyRelease: return MacroEventKind::keyPress;
    case MacroEventKind::mousePress: return MacroEventKind::mouseRelease;
    case MacroEventKind::mouseRelease: return MacroEventKind::mousePress;
    case MacroEventKind::delay: return MacroEventKind::delay;
    }
    // Reached only for a value outside the enum, which is returned unchanged.
    return kind;
}

// The catalogue's name of a key, none for a usage that is no key of it.
std::optional<std::string> keyName(std::int64_t usage) {
    const KeyCodeEntry* entry = findKeyCode(KB_108K_SuperKeyCodeMap(), usage);
    return entry != nullptr ? std::optional<std::string>(entry->full_name) : std::nullopt;
}

// Length in bytes of the UTF-8 character that starts at `at` (a stray byte counts alone).
std::size_t characterLength(const std::string& text, std::size_t at) {
    // Following bytes of the form 10xxxxxx are counted only after a lead byte of the form
    // 11xxxxxx: 0xC3 0xA9 gives 2, while a lone 0x80 gives 1.
    std::size_t length = 1;
    while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80 &&
           (static_cast<unsigned char>(text[at]) & 0xC0) == 0xC0) {
        ++length;
    }
    return length;
}

// Unicode code points of UTF-8 text (bytes that do not continue a character).
std::size_t codePoints(const std::string& text) {
    // Continuation bytes are skipped, so "aé" (three bytes) counts 2.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

bool MacroBook::validEvent(const MacroEvent& event) {
    switch (event.kind) {
    // Delays may be 0..kMaxDelayMs, and key usages 1..kMaxKeyUsage. A mouse value is valid only
    // when protocol::mouseButtonBit knows it.
    case MacroEventKind::delay: return event.value >= 0 && event.value <= kMaxDelayMs;
    case MacroEventKind::keyPress:
    case MacroEventKind::keyRelease: return event.value >= 1 && event.value <= kMaxKeyUsage;
    case MacroEventKind::mousePress:
    case MacroEventKind::mouseRelease: return protocol::mouseButtonBit(event.value).has_value();
    }
    // Reached only for a kind outside the enum.
    return false;
}

bool MacroBook::validName(const std::string& name) {
    // all_of is true for an empty string, so an empty name counts as blank and is rejected.
    const bool blank = std::all_of(name.begin(), name.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    });
    // The length limit is counted in code points, not bytes.
    return !blank && codePoints(name) <= kMaxNameLength;
}

bool MacroBook::validPlayMode(const MacroPlayMode& mode) {
    // Converting back through delayType rejects enum values outside the three known types.
    return mode.playTimes >= 0 && mode.playTimes <= kMaxPlayTimes &&
           delayType(static_cast<std::int64_t>(mode.delayType)).has_value() && mode.fixedDelayMs >= 0 &&
           mode.fixedDelayMs <= kMaxFixedDelayMs;
}

std::vector<Macro> MacroBook::list() const {
    std::vector<Macro> macros;
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return macros;
    }
    std::vector<MacroInfo> stored;
    // The query's result is not checked; whatever it fills is listed in the store's order.
    store->queryAllMacroData(stored);
    macros.reserve(stored.size());
    for (const MacroInfo& info : stored) {
        macros.push_back(fromStore(info));
    }
    return macros;
}

std::optional<Macro> MacroBook::macro(std::int64_t id) const {
    DeviceSQLite* store = core_.store();
    MacroInfo info;
    if (store == nullptr || !store->queryMacroInfo(id, info)) {
        return std::nullopt;
    }
    return fromStore(info);
}

std::vector<MacroEvent> MacroBook::events(std::int64_t id) const {
    std::vector<MacroEvent> events;
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return events;
    }
    std::vector<RecordInfo> stored;
    store->queryMacroRecord(id, stored);
    // stable_sort keeps the store's order for records with equal indexes.
    std::stable_sort(stored.begin(), stored.end(), [](const RecordInfo& a, const RecordInfo& b) {
        return a.recordIndex < b.recordIndex;
    });
    events.reserve(stored.size());
    for (const RecordInfo& record : stored) {
        if (const std::optional<MacroEventKind> kind = eventKind(record.recordType)) {
            events.push_back({*kind, record.recordValue, record.recordDesc});
        }
    }
    return events;
}

MacroAdded MacroBook::add(const std::string& name) {
    std::int64_t made = 0;
    const EditResult result = core_.edit([&] {
        DeviceSQLite* store = core_.store();
        if (store == nullptr) {
            return EditResult::notStored;
        }
        // A new macro needs room under kMaxMacros and must fit in memory as one more empty macro.
        if (!validName(name) || list().size() >= kMaxMacros || !memoryUseWithNewMacro().fits()) {
            return EditResult::invalid;
        }
        const std::int64_t id = store->addMacroProfile(name);
        // An id of 0 or below is taken as a failed insert.
        if (id <= 0) {
            return EditResult::notStored;
        }
        download();
        made = id;
        return EditResult::done;
    });
    // The id is reported only on success and is 0 otherwise.
    return {result, result == EditResult::done ? made : 0};
}

EditResult MacroBook::rename(std::int64_t id, const std::string& name) {
    // Unlike the other edits, renaming runs outside core_.edit and downloads nothing.
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return EditResult::notStored;
    }
    if (!validName(name) || !macro(id)) {
        return EditResult::invalid;
    }
    return store->updateMacroProfileName(id, name) ? EditResult::done : EditResult::notStored;
}

EditResult MacroBook::setPlayMode(std::int64_t id, const MacroPlayMode& mode) {
    return core_.edit([&] {
        DeviceSQLite* store = core_.store();
        if (store == nullptr) {
            return EditResult::notStored;
        }
        if (!validPlayMode(mode) || !macro(id)) {
            return EditResult::invalid;
        }
        if (!store->modifyMacroInfo(toStore(id, mode))) {
            return EditResult::notStored;
        }
        download();
        return EditResult::done;
    });
}

EditResult MacroBook::saveEvents(std::int64_t id, const MacroPlayMode& mode,
                                 const std::vector<MacroEvent>& events) {
    return core_.edit([&] {
        DeviceSQLite* store = core_.store();
        if (store == nullptr) {
            return EditResult::notStored;
        }
        // Every event is checked here, so the public helpers that build lists rely on this call
        // for the final check.
        if (!validPlayMode(mode) || !std::all_of(events.begin(), events.end(), validEvent)) {
            return EditResult::invalid;
        }
        const StoredMacros stored = storedMacros(id);
        // There is no position when the id is not among the stored macros or the event lists could
        // not be read.
        if (!stored.position) {
            return EditResult::invalid;
        }
        std::vector<std::vector<protocol::MacroRecord>> changed = stored.records;
        changed[*stored.position] = records(events);
        const protocol::MacroMemoryUse after = protocol::macroMemoryUse(changed);
        // The edit is refused only when the result is over memory and grows a count; see grows().
        if (!after.fits() && grows(protocol::macroMemoryUse(stored.records), after)) {
            return EditResult::invalid;
        }
        std::vector<RecordInfo> rows;
        rows.reserve(events.size());
        // Rows carry no index; the store receives them in list order.
        for (const MacroEvent& event : events) {
            RecordInfo row;
            row.recordType = static_cast<std::int64_t>(event.kind);
            row.recordValue = event.value;
            row.recordDesc = event.description;
            rows.push_back(std::move(row));
        }
        if (!store->saveMacroRecords(toStore(id, mode), rows)) {
            return EditResult::notStored;
        }
        download();
        return EditResult::done;
    });
}

EditResult MacroBook::remove(std::int64_t id) {
    return core_.edit([&] {
        DeviceSQLite* store = core_.store();
        if (store == nullptr) {
            return EditResult::notStored;
        }
        // The position of the removed macro in list order decides which macros shift.
        const std::vector<Macro> macros = list();
        const auto removed =
            std::find_if(macros.begin(), macros.end(), [id](const Macro& m) { return m.id == id; });
        if (removed == macros.end()) {
            return EditResult::invalid;
        }
        // This macro and those after it: the keys that play them point into the table by position.
        std::vector<std::int64_t> moved;
        for (auto it = removed; it != macros.end(); ++it) {
            moved.push_back(it->id);
        }
        std::vector<std::int64_t> layers;
        for (const std::int64_t layer : kKeyLayers) {
            std::vector<ProfileKey> keys;
            // Both key layers are read before anything is deleted, so a failed read leaves the
            // macro in place.
            if (!store->queryKeysProfile(core_.currentProfile(), layer, keys)) {
                return EditResult::notStored;
            }
            // A layer is re-sent only when one of its macro keys points at a macro whose position
            // shifts.
            if (std::any_of(keys.begin(), keys.end(), [&moved](const ProfileKey& key) {
                    return key.macroType == protocol::kTypeMacro &&
                           std::find(moved.begin(), moved.end(), key.macroValue) != moved.end();
                })) {
                layers.push_back(layer);
            }
        }
        if (!store->deleteMacroProfile(id)) {
            return EditResult::notStored;
        }
        // The macro table is downloaded before the affected key tables.
        download();
        for (const std::int64_t layer : layers) {
            core_.downloadKeyTable(core_.currentProfile(), layer);
        }
        return EditResult::done;
    });
}

MacroAdded MacroBook::duplicate(std::int64_t id, const std::string& name) {
    std::int64_t made = 0;
    const EditResult result = core_.edit([&] {
        DeviceSQLite* store = core_.store();
        if (store == nullptr) {
            return EditResult::notStored;
        }
        const std::optional<Macro> original = macro(id);
        // The memory check counts a full copy of the original's events added as a new macro.
        if (!original || !validName(name) || list().size() >= kMaxMacros ||
            !memoryUseWithCopyOf(id).fits()) {
            return EditResult::invalid;
        }
        std::vector<RecordInfo> rows;
        // events() skips record types eventKind does not know, so the copy holds only the known
        // events.
        for (const MacroEvent& event : events(id)) {
            RecordInfo row;
            row.recordType = static_cast<std::int64_t>(event.kind);
            row.recordValue = event.value;
            row.recordDesc = event.description;
            rows.push_back(std::move(row));
        }
        std::int64_t copy = 0;
        // Adding the macro and saving its records either both take effect or neither does; a
        // non-positive id fails the whole step.
        const bool stored = store->runAllOrNothing([&] {
            copy = store->addMacroProfile(name);
            return copy > 0 && store->saveMacroRecords(toStore(copy, original->playMode), rows);
        });
        if (!stored) {
            return EditResult::notStored;
        }
        download();
        made = copy;
        return EditResult::done;
    });
    return {result, result == EditResult::done ? made : 0};
}

EditResult MacroBook::setDelay(std::int64_t id, std::size_t index, std::int64_t ms) {
    // Reading before the store check is harmless: with no store, macro() gives none and events()
    // gives an empty list.
    const std::optional<Macro> changed = macro(id);
    std::vector<MacroEvent> list = events(id);
    if (core_.store() == nullptr) {
        return EditResult::notStored;
    }
    if (!changed || index >= list.size() || list[index].kind != MacroEventKind::delay || ms < 0 ||
        ms > kMaxDelayMs) {
        return EditResult::invalid;
    }
    list[index].value = ms;
    // The event's description is replaced with the new delay as text.
    list[index].description = std::to_string(ms);
    return saveEvents(id, changed->playMode, list);
}

EditResult MacroBook::setKey(std::int64_t id, std::size_t index, std::int64_t usage) {
    const std::optional<Macro> changed = macro(id);
    std::vector<MacroEvent> list = events(id);
    if (core_.store() == nullptr) {
        return EditResult::notStored;
    }
    const std::optional<std::string> name = keyName(usage);
    if (!changed || index >= list.size() || !isKey(list[index].kind) || !name) {
        return EditResult::invalid;
    }
    // The count of unmatched releases is taken before the change so the check below rejects only
    // changes that add new ones.
    const std::size_t before = releasesBeforePress(list);
    const std::optional<std::size_t> partner = partnerOf(list, index);
    // The chosen event and its partner, if there is one, both get the new usage and key name, so a
    // press and its release stay a pair.
    for (const std::optional<std::size_t> at : {std::optional<std::size_t>(index), partner}) {
        if (at) {
            list[*at].value = usage;
            list[*at].description = *name;
        }
    }
    if (releasesBeforePress(list) > before) {
        return EditResult::invalid;
    }
    return saveEvents(id, changed->playMode, list);
}

EditResult MacroBook::moveEvent(std::int64_t id, std::size_t from, std::size_t to) {
    const std::optional<Macro> changed = macro(id);
    std::vector<MacroEvent> list = events(id);
    if (core_.store() == nullptr) {
        return EditResult::notStored;
    }
    if (!changed || from >= list.size() || to >= list.size()) {
        return EditResult::invalid;
    }
    const std::size_t before = releasesBeforePress(list);
    const MacroEvent moved = list[from];
    // Erasing first means `to` is the final index: moving 0 to 2 in [a,b,c] gives [b,c,a]. `to`
    // equal to the last index inserts at the new end.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), moved);
    // A move that puts a release ahead of its press, such as release A before press A, raises the
    // count and is refused.
    if (releasesBeforePress(list) > before) {
        return EditResult::invalid;
    }
    return saveEvents(id, changed->playMode, list);
}

EditResult MacroBook::spaceEvents(std::int64_t id, std::int64_t ms) {
    const std::optional<Macro> changed = macro(id);
    if (core_.store() == nullptr) {
        return EditResult::notStored;
    }
    if (!changed || ms < 0 || ms > kMaxFixedDelayMs) {
        return EditResult::invalid;
    }
    MacroPlayMode mode = changed->playMode;
    // Spacing switches the macro to fixed delays of the same length as the inserted gaps.
    mode.delayType = MacroDelayType::fixed;
    mode.fixedDelayMs = ms;
    return saveEvents(id, mode, spacedEvents(events(id), ms));
}

TextInserted MacroBook::insertText(std::int64_t id, std::size_t at, const std::string& text) {
    TextInserted inserted;
    const std::optional<Macro> changed = macro(id);
    std::vector<MacroEvent> list = events(id);
    if (core_.store() == nullptr) {
        inserted.result = EditResult::notStored;
        return inserted;
    }
    std::vector<MacroEvent> typed;
    for (std::size_t i = 0; i < text.size();) {
        // Multi-byte characters never get a keystroke and are reported as skipped.
        const std::size_t length = characterLength(text, i);
        const std::optional<Keystroke> stroke = length == 1 ? keystrokeFor(text[i])
                                                            : std::optional<Keystroke>();
        if (stroke) {
            const std::string name = *keyName(stroke->usage);
            // Shifted characters are wrapped in a left-shift press and release.
            if (stroke->shift) {
                typed.push_back({MacroEventKind::keyPress, kUsageLeftShift, *keyName(kUsageLeftShift)});
            }
            typed.push_back({MacroEventKind::keyPress, stroke->usage, name});
            typed.push_back({MacroEventKind::keyRelease, stroke->usage, name});
            if (stroke->shift) {
                typed.push_back(
                    {MacroEventKind::keyRelease, kUsageLeftShift, *keyName(kUsageLeftShift)});
            }
        } else if (const std::string character = text.substr(i, length);
                   std::find(inserted.skipped.begin(), inserted.skipped.end(), character) ==
                   inserted.skipped.end()) {
            // Each skipped character is listed once, in the order first seen.
            inserted.skipped.push_back(character);
        }
        i += length;
    }
    // The event count is reported even when nothing is inserted or saved.
    inserted.eventCount = typed.size();
    // `at` may equal the list size, which appends.
    if (!changed || at > list.size() || typed.empty()) {
        return inserted;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), typed.begin(), typed.end());
    // Memory is measured with the inserted events before saving, so the caller sees it even when
    // saveEvents refuses the edit.
    inserted.memory = memoryUseWith(id, list);
    inserted.result = saveEvents(id, changed->playMode, list);
    return inserted;
}

std::optional<std::size_t> MacroBook::partnerOf(const std::vector<MacroEvent>& events,
                                                std::size_t index) {
    if (index >= events.size()) {
        return std::nullopt;
    }
    const MacroEvent& chosen = events[index];
    const MacroEventKind other = counterpart(chosen.kind);
    const auto is = [&events, &chosen](std::size_t i, MacroEventKind kind) {
        return events[i].kind == kind && events[i].value == chosen.value;
    };
    if (isPress(chosen.kind)) {
        // A press searches forward for a release of the same value and gives up at a repeated
        // press: in [press A, press A, release A], index 0 has no partner.
        for (std::size_t i = index + 1; i < events.size() && !is(i, chosen.kind); ++i) {
            if (is(i, other)) {
                return i;
            }
        }
    } else if (isRelease(chosen.kind)) {
        // A release searches backward for the nearest press of the same value, with no stopping
        // point.
        for (std::size_t i = index; i-- > 0;) {
            if (is(i, other)) {
                return i;
            }
        }
    }
    // Delays and events with no match give none.
    return std::nullopt;
}

std::size_t MacroBook::releasesBeforePress(const std::vector<MacroEvent>& events) {
    // Holds per key event kind and value: keys and mouse buttons counted apart.
    std::vector<std::pair<std::pair<bool, std::int64_t>, std::size_t>> held;
    std::size_t early = 0;
    for (const MacroEvent& event : events) {
        if (!isPress(event.kind) && !isRelease(event.kind)) {
            continue;
        }
        // The key flag keeps key usage 1 and mouse button 1 counted apart.
        const std::pair<bool, std::int64_t> what{isKey(event.kind), event.value};
        auto it =
            std::find_if(held.begin(), held.end(), [&what](const auto& h) { return h.first == what; });
        if (it == held.end()) {
            it = held.insert(held.end(), {what, 0});
        }
        if (isPress(event.kind)) {
            ++it->second;
        } else if (it->second > 0) {
            --it->second;
        } else {
            // A release with nothing held is counted: [release A, press A, release A] gives 1.
            ++early;
        }
    }
    return early;
}

std::vector<MacroEvent> MacroBook::spacedEvents(const std::vector<MacroEvent>& events, std::int64_t ms) {
    const auto isEvent = [](const MacroEvent& e) { return e.kind != MacroEventKind::delay; };
    const auto first = std::find_if(events.begin(), events.end(), isEvent);
    const auto last = std::find_if(events.rbegin(), events.rend(), isEvent);
    // A list that is empty or holds only delays is returned unchanged.
    if (first == events.end()) {
        return events;
    }
    // Leading delays are kept as they are.
    std::vector<MacroEvent> spaced(events.begin(), first);
    const MacroEvent gap{MacroEventKind::delay, ms, std::to_string(ms)};
    // Delays between the first and last event are dropped, and one gap goes between each pair of
    // events. With ms 30, [d10, A, d5, d7, B, d20] becomes [d10, A, d30, B, d20].
    for (auto it = first; it != last.base(); ++it) {
        if (!isEvent(*it)) {
            continue;
        }
        if (it != first) {
            spaced.push_back(gap);
        }
        spaced.push_back(*it);
    }
    // last.base() points just past the last event, so the trailing delays are kept.
    spaced.insert(spaced.end(), last.base(), events.end());
    return spaced;
}

void MacroBook::download() { core_.downloadMacroTable(); }

MacroBook::StoredMacros MacroBook::storedMacros(std::int64_t id) const {
    StoredMacros stored;
    DeviceSQLite* store = core_.store();
    if (store == nullptr) {
        return stored;
    }
    std::vector<MacroEventList> macros;
    // A failed query gives no records and no position.
    if (!store->queryMacroEventLists(macros)) {
        return stored;
    }
    stored.records.reserve(macros.size());
    for (const MacroEventList& macro : macros) {
        if (macro.macroId == id) {
            // The position is the macro's index in the store's order, which the memory counts use.
            stored.position = stored.records.size();
        }
        auto& list = stored.records.emplace_back();
        list.reserve(macro.events.size());
        for (const MacroEventList::Event& event : macro.events) {
            list.push_back({event.recordType, event.recordValue});
        }
    }
    return stored;
}

protocol::MacroMemoryUse MacroBook::memoryUse() const {
    // Passing 0 only collects the records; the position is not used.
    return protocol::macroMemoryUse(storedMacros(0).records);
}

protocol::MacroMemoryUse MacroBook::memoryUseWith(std::int64_t id,
                                                  const std::vector<MacroEvent>& events) const {
    StoredMacros stored = storedMacros(id);
    if (stored.position) {
        // When the id is not found, the stored set is measured unchanged.
        stored.records[*stored.position] = records(events);
    }
    return protocol::macroMemoryUse(stored.records);
}

protocol::MacroMemoryUse MacroBook::memoryUseWithCopyOf(std::int64_t id) const {
    StoredMacros stored = storedMacros(id);
    std::vector<protocol::MacroRecord> copy;
    if (stored.position) {
        copy = stored.records[*stored.position];
    }
    // When the id is not found, an empty macro is added instead of a copy.
    stored.records.push_back(std::move(copy));
    return protocol::macroMemoryUse(stored.records);
}

protocol::MacroMemoryUse MacroBook::memoryUseWithNewMacro() const {
    StoredMacros stored = storedMacros(0);
    // An empty event list still counts as one more macro.
    stored.records.emplace_back();
    return protocol::macroMemoryUse(stored.records);
}

}  // namespace korvelin
