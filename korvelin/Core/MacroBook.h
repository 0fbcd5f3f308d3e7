#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/EditResult.h"
#include "Protocol/MacroTable.h"
#include "Protocol/ReportFormat.h"
#include "Protocol/SlotTables.h"

namespace korvelin {

class KeyboardCore;

// What one macro event does; the values are the stored record types.
enum class MacroEventKind {
    delay = protocol::kRecordDelay,
    keyPress = protocol::kRecordKeyDown,
    keyRelease = protocol::kRecordKeyUp,
    mousePress = protocol::kRecordMouseDown,
    mouseRelease = protocol::kRecordMouseUp,
};

// One event of a macro, in list order.
struct MacroEvent {
    MacroEventKind kind = MacroEventKind::delay;
    // Key events: the HID keyboard usage (1-255); mouse events: the button (1 left, 2 middle,
    // 3 right); delays: milliseconds (0-MacroBook::kMaxDelayMs).
    std::int64_t value = 0;
    // What the event list shows: the key's name, the mouse event's text, the delay in digits.
    std::string description;

    bool operator==(const MacroEvent&) const = default;
};

// How delays come between the events of a recording.
enum class MacroDelayType {
    recorded = 0,  // the delays as they were recorded
    none = 1,      // no delays
    fixed = 2,     // one fixed delay (MacroPlayMode::fixedDelayMs) after every key
};

struct MacroPlayMode {
    // Stored with the macro, 1 when it is created; the macro page writes 0. A key's play count is
    // the key assignment's.
    std::int64_t playTimes = 0;
    MacroDelayType delayType = MacroDelayType::recorded;
    // The fixed delay in milliseconds (0-MacroBook::kMaxFixedDelayMs); the macro page writes 0
    // with the other types.
    std::int64_t fixedDelayMs = 0;

    bool operator==(const MacroPlayMode&) const = default;
};

struct Macro {
    std::int64_t id = 0;
    std::string name;
    MacroPlayMode playMode;

    bool operator==(const Macro&) const = default;
};

// The result of add and duplicate: the new macro's identifier when it is done.
struct MacroAdded {
    EditResult result = EditResult::invalid;
    std::int64_t id = 0;
};

// The result of insertText.
struct TextInserted {
    EditResult result = EditResult::invalid;
    // The characters of the text that no key of the catalogue types (UTF-8, each once, in the
    // order they first appear); they are left out, also when the rest is inserted.
    std::vector<std::string> skipped;
    // The events the text gives, inserted when the result is done.
    std::size_t eventCount = 0;
    // The macro memory the stored macros would take with them.
    protocol::MacroMemoryUse memory;
};

// The stored macros and their events, in the order of the keyboard's macro table. Every change
// is checked against the keyboard's limits (kMaxMacros, the macro memory as
// protocol::macroMemoryUse counts it), stored in one transaction and followed by the macro table
// download (and the current profile's key tables a deleted macro changes). Reads without a store
// give nothing. Same thread as the core.
class MacroBook {
public:
    // The keyboard's macro table has this many headers.
    static constexpr std::size_t kMaxMacros = protocol::kMacroHeaderCount;
    // A name has at most this many characters (Unicode code points) and not only blanks.
    static constexpr std::size_t kMaxNameLength = 30;
    // Longest delay event, in milliseconds (the longest pause a recording keeps).
    static constexpr std::int64_t kMaxDelayMs = 100000;
    // Longest fixed delay of a play mode, in milliseconds.
    static constexpr std::int64_t kMaxFixedDelayMs = 60000;
    // Largest play count stored with a macro.
    static constexpr std::int64_t kMaxPlayTimes = 255;
    // Key events carry one byte of HID keyboard usage.
    static constexpr std::int64_t kMaxKeyUsage = 0xFF;

    explicit MacroBook(KeyboardCore& core) : core_(core) {}

    // Every macro in table order.
    std::vector<Macro> list() const;
    std::optional<Macro> macro(std::int64_t id) const;
    // The macro's events in list order; stored records of an unknown kind are left out (the
    // keyboard is sent no event for them either). Empty when there is no such macro.
    std::vector<MacroEvent> events(std::int64_t id) const;

    // A new macro (play times 1, recorded delays, no events) at the end of the table. invalid
    // for a name that is blank or too long, or when the keyboard could not take one more macro
    // (kMaxMacros, or the macro memory, see memoryUseWithNewMacro).
    [[nodiscard]] MacroAdded add(const std::string& name);
    // Renames the macro; the keys that play it show the new name. invalid for an unknown macro
    // or a blank or too long name. Nothing is sent (the keyboard does not hold names).
    EditResult rename(std::int64_t id, const std::string& name);
    // Stores the play mode; invalid for an unknown macro or a value out of range.
    EditResult setPlayMode(std::int64_t id, const MacroPlayMode& mode);
    // Replaces the macro's events and stores its play mode, in one transaction. invalid for an
    // unknown macro, a value out of range, or events that make the macros pass the macro memory
    // (a list that takes no more memory than the stored one is taken, so macros stored past the
    // limit can be shortened).
    EditResult saveEvents(std::int64_t id, const MacroPlayMode& mode,
                          const std::vector<MacroEvent>& events);
    // A new macro named `name` at the end of the table with the events and play mode of macro
    // `id`. invalid for an unknown macro, a blank or too long name, or when the keyboard could
    // not take it (kMaxMacros, or the macro memory, see memoryUseWithCopyOf).
    [[nodiscard]] MacroAdded duplicate(std::int64_t id, const std::string& name);

    // ---- One event changed, moved or added (each stored in one transaction, then the macro
    // table download; a refused change stores and sends nothing) ----

    // The delay at `index` becomes `ms` milliseconds. invalid for an unknown macro, an event
    // that is not a delay, or `ms` outside 0-kMaxDelayMs.
    EditResult setDelay(std::int64_t id, std::size_t index, std::int64_t ms);
    // The key event at `index` and its partner (partnerOf) become events of the key `usage`,
    // described by the key catalogue's name. invalid for an unknown macro, an event that is not
    // a key press or release, a usage that is no key of the catalogue, or when a key would then
    // be released before it is pressed (more releasesBeforePress than before).
    EditResult setKey(std::int64_t id, std::size_t index, std::int64_t usage);
    // The event at `from` moves to position `to` of the list; the others keep their order.
    // invalid for an unknown macro, a position outside the list, or when a key or button would
    // then be released before it is pressed (more releasesBeforePress than before).
    EditResult moveEvent(std::int64_t id, std::size_t from, std::size_t to);
    // One delay of `ms` milliseconds between every two events that are not delays, in place of
    // the delays there (spacedEvents), and the play mode's delay type becomes fixed with `ms`
    // (play times kept). invalid for an unknown macro, `ms` outside 0-kMaxFixedDelayMs, or when
    // the macros would then pass the macro memory.
    EditResult spaceEvents(std::int64_t id, std::int64_t ms);
    // Inserts at position `at` the key presses and releases that type `text` on the US layout
    // (keystrokeFor), Shift pressed around each shifted character. Characters no key of the
    // catalogue types are skipped and listed. invalid for an unknown macro, a position after the
    // end, a text that gives no events, or events that would pass the macro memory.
    TextInserted insertText(std::int64_t id, std::size_t at, const std::string& text);

    // Deletes the macro, its events and the key assignments that play it. The keyboard is sent
    // the macro table, then the current profile's key table of each layer with a key that
    // plays this macro or one after it (their numbers in the table move up). invalid for an
    // unknown macro.
    EditResult remove(std::int64_t id);

    // Queues the macro table download as stored (not sent while the macros do not fit).
    void download();

    // The keyboard's macro memory the stored macros take.
    protocol::MacroMemoryUse memoryUse() const;
    // ... with the events of macro `id` replaced by `events`.
    protocol::MacroMemoryUse memoryUseWith(std::int64_t id, const std::vector<MacroEvent>& events) const;
    // ... with one more macro without events.
    protocol::MacroMemoryUse memoryUseWithNewMacro() const;
    // ... with one more macro holding the events of macro `id`.
    protocol::MacroMemoryUse memoryUseWithCopyOf(std::int64_t id) const;

    // The partner of the key or mouse event at `index`: for a press the first later release of
    // the same key (button) with no other press of it between; for a release the nearest earlier
    // press of the same key (button). None for a delay, an event without one, or an index
    // outside the list.
    static std::optional<std::size_t> partnerOf(const std::vector<MacroEvent>& events,
                                                std::size_t index);
    // How many releases come while their key (button) is not held: counting from the start, a
    // press holds its key once more, a release lets go of one hold or, with none, counts.
    static std::size_t releasesBeforePress(const std::vector<MacroEvent>& events);
    // `events` with one delay of `ms` between every two events that are not delays, in place of
    // the delays between them; delays before the first and after the last such event are kept.
    static std::vector<MacroEvent> spacedEvents(const std::vector<MacroEvent>& events, std::int64_t ms);

    // Whether the event's kind is one of the five and its value in range for it.
    static bool validEvent(const MacroEvent& event);
    static bool validName(const std::string& name);
    static bool validPlayMode(const MacroPlayMode& mode);

private:
    // Every stored macro's records, in table order, and the position of macro `id` among them.
    struct StoredMacros {
        std::vector<std::vector<protocol::MacroRecord>> records;
        std::optional<std::size_t> position;
    };
    StoredMacros storedMacros(std::int64_t id) const;

    KeyboardCore& core_;
};

}  // namespace korvelin
