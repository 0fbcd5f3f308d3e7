#pragma once

// The key table of one layer: 144 four-byte key slots addressed by each key's key index.

#include <cstdint>
#include <span>

#include "Catalogue/KeyCode.h"
#include "Protocol/ReportFormat.h"

namespace protocol {

// One key assignment as the store keeps it.
struct KeyAssignment {
    std::int64_t keyCode = 0;    // the reassigned key
    std::int64_t macroType = 0;  // kind of assignment (kType*)
    std::int64_t macroValue = 0;
    std::int64_t macro2Value = 0;
    std::int64_t macro3Value = 0;
};

// The four slot bytes of one assignment. `macroIds` is the list of all macros in table order;
// a macro assignment refers to its macro by position in it (no such macro, or a position the
// keyboard's table cannot hold: an empty slot).
Slot encodeKeySlot(const KeyAssignment& assignment, std::span<const std::int64_t> macroIds);

// The whole table: each assignment's slot at its key's key index in `codeMap`, the trailer at
// bytes 574-575, every other byte 0. Assignments of keys missing from `codeMap` or whose key
// index lies outside 0-142 are skipped.
SlotImage buildKeyTable(std::span<const KeyAssignment> assignments,
                        std::span<const std::int64_t> macroIds, const KeyCodeMap& codeMap);

}  // namespace protocol
