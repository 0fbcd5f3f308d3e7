/*
 * Writes key assignments through DeviceSQLite while keeping the Fn function on the same key of
 * both layers. The key's previous record is read first so a change away from Fn can remove the
 * mirrored copy.
 */
#include "View/KeyboardVIew/KeyAssignmentStore.h"

#include "Catalogue/CustomKeyCodeMap.h"
#include "Catalogue/KeyCode.h"
#include "SQLite/DeviceSQLite.h"

bool isFnAssignment(const ProfileKey& record) {
    return record.macroType == static_cast<int>(MacroType::keyboardFunction) &&
           record.macroValue == kKeyCodeFn;
}

// Any layer other than 0 maps to 0: 0 gives 1, and 1 gives 0.
std::int64_t otherLayer(std::int64_t layer) { return layer == 0 ? 1 : 0; }

StoredAssignment storeKeyAssignment(DeviceSQLite& store, const ProfileKey& record) {
    // Read before addKeyProfile replaces the record, because the old assignment is needed
    // afterwards.
    ProfileKey before;
    const bool carriedFn =
        store.queryKeyProfile(record.profId, record.fnlayerId, record.keyValue, before) &&
        isFnAssignment(before);

    StoredAssignment stored;
    stored.result = store.addKeyProfile(record);
    // Only 0 means failure; kNothingStored counts as stored.
    stored.stored = stored.result != 0;
    if (!stored.stored) {
        return stored;
    }

    // The mirror differs from the record only in its layer.
    ProfileKey mirror = record;
    mirror.fnlayerId = otherLayer(record.fnlayerId);
    if (isFnAssignment(record)) {
        stored.stored = store.addKeyProfile(mirror) != 0;
        stored.changedOtherLayer = mirror.fnlayerId;
    } else if (carriedFn) {
        ProfileKey there;
        // The other layer's record is removed only while it still holds Fn.
        if (store.queryKeyProfile(mirror.profId, mirror.fnlayerId, mirror.keyValue, there) &&
            isFnAssignment(there)) {
            mirror.macroValue = 0;  // removes the record
            stored.stored = store.addKeyProfile(mirror) != 0;
            stored.changedOtherLayer = mirror.fnlayerId;
        }
    }
    return stored;
}
