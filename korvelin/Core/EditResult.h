#pragma once

namespace korvelin {

// What became of one change asked of the core. A change that is not `done` changed nothing in
// the store and sent nothing.
enum class [[nodiscard]] EditResult {
    done,       // stored; the downloads it needs are queued
    notStored,  // the store refused the write (or no store is open)
    invalid,    // the change names something that is not there or a value out of range
};

}  // namespace korvelin
