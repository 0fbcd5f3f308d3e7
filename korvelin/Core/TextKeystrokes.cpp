/*
 * Turns one character into the HID usage and Shift state that type it on the US layout. The result
 * is kept only when the keyboard's key catalogue has that key. The character is tried in turn as a
 * letter, a digit, a shifted digit, a punctuation key and whitespace, and the first match wins.
 */
#include "Core/TextKeystrokes.h"

#include "Catalogue/KeyCode.h"

namespace korvelin {

namespace {

// HID keyboard usages of the US layout (keyboard page 7).
constexpr std::int64_t kUsageA = 0x04;
constexpr std::int64_t kUsage1 = 0x1E;
constexpr std::int64_t kUsage0 = 0x27;
constexpr std::int64_t kUsageEnter = 0x28;
constexpr std::int64_t kUsageTab = 0x2B;
constexpr std::int64_t kUsageSpace = 0x2C;

// The punctuation keys of the US layout: the character typed alone and with Shift.
struct PunctuationKey {
    std::int64_t usage;
    char plain;
    char shifted;
};
constexpr PunctuationKey kPunctuation[] = {
    {0x2D, '-', '_'},  {0x2E, '=', '+'}, {0x2F, '[', '{'},  {0x30, ']', '}'},
    {0x31, '\\', '|'}, {0x33, ';', ':'}, {0x34, '\'', '"'}, {0x35, '`', '~'},
    {0x36, ',', '<'},  {0x37, '.', '>'}, {0x38, '/', '?'},
};
// The shifted characters of the digit keys 1-9 and 0, in that order.
constexpr char kShiftedDigits[] = "!@#$%^&*()";

std::optional<Keystroke> usKeystroke(char c) {
    // Letters run from usage 0x04 in alphabet order, so 'c' is 0x04 + 2 = 0x06. Capitals use the
    // same usage with Shift.
    if (c >= 'a' && c <= 'z') {
        return Keystroke{kUsageA + (c - 'a'), false};
    }
    if (c >= 'A' && c <= 'Z') {
        return Keystroke{kUsageA + (c - 'A'), true};
    }
    if (c >= '1' && c <= '9') {
        return Keystroke{kUsage1 + (c - '1'), false};
    }
    if (c == '0') {
        return Keystroke{kUsage0, false};
    }
    // The shifted digits follow the keys 1 to 9 and then 0. So ')' at index 9 gives 0x1E + 9 =
    // 0x27, the 0 key.
    for (int i = 0; kShiftedDigits[i] != '\0'; ++i) {
        if (kShiftedDigits[i] == c) {
            return Keystroke{kUsage1 + i, true};
        }
    }
    for (const PunctuationKey& key : kPunctuation) {
        if (key.plain == c || key.shifted == c) {
            // Shift is set only when the character is the key's shifted one.
            return Keystroke{key.usage, key.shifted == c};
        }
    }
    switch (c) {
    case ' ': return Keystroke{kUsageSpace, false};
    case '\t': return Keystroke{kUsageTab, false};
    case '\n': return Keystroke{kUsageEnter, false};
    default: return std::nullopt;
    }
}

bool inCatalogue(std::int64_t usage) { return findKeyCode(KB_108K_SuperKeyCodeMap(), usage) != nullptr; }

}  // namespace

std::optional<Keystroke> keystrokeFor(char c) {
    const std::optional<Keystroke> stroke = usKeystroke(c);
    // A shifted character also needs left Shift in the catalogue, because typing it holds that
    // key.
    if (!stroke || !inCatalogue(stroke->usage) || (stroke->shift && !inCatalogue(kUsageLeftShift))) {
        return std::nullopt;
    }
    return stroke;
}

}  // namespace korvelin
