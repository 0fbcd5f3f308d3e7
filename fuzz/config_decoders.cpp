// The virtual keyboard's decoders of the configuration images and reports it receives.
// A decoded image either has a value or the reasons it was refused.

#include "ConfigDecoders.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <span>

namespace {

template <typename T>
void checkShape(const vkb::Decoded<T>& decoded) {
    FUZZ_CHECK(decoded.value.has_value() || !decoded.problems.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    checkShape(vkb::decodeKeyTable(bytes));
    checkShape(vkb::decodeMacroTable(bytes));
    checkShape(vkb::decodeSystemSettings(bytes));
    checkShape(vkb::decodeLightMode(bytes));
    checkShape(vkb::decodePerKeyColours(bytes));

    protocol::Slot slot{};
    std::copy_n(data, std::min(size, slot.size()), slot.begin());
    (void)vkb::decodeKeySlot(slot);
    return 0;
}
