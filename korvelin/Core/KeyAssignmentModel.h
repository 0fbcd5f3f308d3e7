#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue/CustomKeyCodeMap.h"
#include "Core/EditResult.h"

namespace korvelin {

class KeyboardCore;

// The two layers of key assignments: the keys as they are, and the keys while Fn is held (or
// toggled on).
enum class KeyLayer { top = 0, fn = 1 };

// The layer that is not `layer`.
constexpr KeyLayer otherLayer(KeyLayer layer) {
    return layer == KeyLayer::top ? KeyLayer::fn : KeyLayer::top;
}

// What one key of one layer does instead of its own function. `kind` names what the other
// fields mean:
// - defaultFunction: the key's own function; nothing is stored for it.
// - disabled: value 1.
// - keyboardFunction: value a key code (or a key-function code 500-517), modifiers the one
//   modifier's key code (224-231) or several modifiers' bits combined, 0 for none.
// - macro: value the macro's id, playMode one of kPlayModeOnce/Repeat/Toggle, loopCount the
//   repeats (1-255) when the mode is kPlayModeRepeat, else 0.
// - mouse, multimedia, macShortcut: value the function's code in its catalogue list.
struct KeyAssignment {
    std::int64_t keyCode = 0;  // the key reassigned, a code of the keyboard's catalogue
    KeyLayer layer = KeyLayer::top;
    MacroType kind = MacroType::defaultFunction;
    std::int64_t value = 0;
    std::int64_t modifiers = 0;
    std::int64_t playMode = 0;
    std::int64_t loopCount = 0;
    std::string text;  // what the key picture shows on the key, as stored (UTF-8)

    bool operator==(const KeyAssignment&) const = default;

    // The key's own function on `layer`.
    static KeyAssignment defaultFor(std::int64_t keyCode, KeyLayer layer) {
        return KeyAssignment{keyCode, layer, MacroType::defaultFunction, 0, 0, 0, 0, {}};
    }
    // The Fn key's function (the layer switch), which sits on the same key of both layers.
    bool isFnKey() const;
};

// A macro as a key assignment names it.
struct MacroName {
    std::int64_t id = 0;
    std::string name;

    bool operator==(const MacroName&) const = default;
};

// The key assignments of every profile and layer. An assignment of the Fn key is copied to the
// same key of the other layer (else the keyboard could enter the Fn layer and never leave it);
// a key that carried Fn and gets anything else loses that copy (an assignment other than Fn made
// on the other layer on purpose stays). Each change downloads the key table of its layer, then
// that of the other layer when its copy changed. Reads without a store are empty. Same thread
// as the core.
class KeyAssignmentModel {
public:
    explicit KeyAssignmentModel(KeyboardCore& core) : core_(core) {}

    // Every stored assignment of the profile and layer in the store's order, also of keys the
    // catalogue does not know; empty when there is none or the store cannot be read.
    std::vector<KeyAssignment> assignments(std::int64_t profile, KeyLayer layer) const;
    // The key's stored assignment; none for a key with its own function.
    std::optional<KeyAssignment> assignment(std::int64_t profile, KeyLayer layer,
                                            std::int64_t keyCode) const;

    // Stores `assignment` for its key and layer of `profile` in place of what the key did (the
    // Fn copy on the other layer with it, in one transaction) and downloads the key table(s)
    // changed. A default-function assignment removes the key's record; it is done (and its
    // layer sent) also when there was none. invalid: no such profile, a key the catalogue does
    // not know, a kind or value outside its range, a macro that is not there.
    EditResult assign(std::int64_t profile, const KeyAssignment& assignment);
    // The key goes back to its own function on `layer` (assign with defaultFor).
    EditResult reset(std::int64_t profile, KeyLayer layer, std::int64_t keyCode);

    // Downloads the key table of the profile's layer as stored (a layer shown again, a profile
    // made current).
    void download(std::int64_t profile, KeyLayer layer);

    // The macros a key can play, in the store's order.
    std::vector<MacroName> macroNames() const;

private:
    // Whether `assignment` names a profile, key, kind and values there are.
    bool valid(std::int64_t profile, const KeyAssignment& assignment) const;

    KeyboardCore& core_;
};

}  // namespace korvelin
