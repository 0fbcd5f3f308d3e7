#pragma once

// Storing one key assignment together with the Fn key's copy on the other layer.

#include <cstdint>
#include <optional>

#include "SQLite/StoreRecords.h"

class DeviceSQLite;

// The Fn function (type "Keyboard Function", value Fn) switches layers, so it must sit on the
// same key of both layers or the keyboard could enter the Fn layer and never leave it.
bool isFnAssignment(const ProfileKey& record);

// The layer that is not `layer` (0 top, 1 Fn).
std::int64_t otherLayer(std::int64_t layer);

struct StoredAssignment {
    // False when the store refused a write (of the record or of the Fn copy).
    bool stored = false;
    // The store's addKeyProfile result: the new row id, DeviceSQLite::kNothingStored when the
    // key went back to its default function, 0 when storing failed.
    std::int64_t result = 0;
    // The other layer when its record of the key changed (Fn copy written or removed): its
    // key table must be downloaded after the record's own layer.
    std::optional<std::int64_t> changedOtherLayer;
};

// Stores `record` (profile, layer and key filled in) in place of the key's assignment. An Fn
// assignment is copied to the same key of the other layer; when the key carried Fn before and
// gets anything else, the Fn copy on the other layer is removed (an assignment other than Fn
// made there on purpose is left alone). The Fn copy is not written when the record was refused.
[[nodiscard]] StoredAssignment storeKeyAssignment(DeviceSQLite& store, const ProfileKey& record);
