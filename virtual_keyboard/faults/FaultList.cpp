/*
 * Parses comma-separated fault lists such as "ff-once,fail-set=3" into Fault values. Each item is
 * looked up by name in kFaultNames, checked against the target keyboard and then against its value
 * form. A list fails as a whole at its first bad item, with a message naming it; parseFaultLists
 * joins several lists the same way.
 */
#include "FaultList.h"

#include <array>
#include <charconv>

namespace vkb {

namespace {

// How a fault's value is written after '='.
enum class ValueForm { None, Count, Index, CommandByte };

// Which keyboards can show a fault.
enum class Shown { Both, BootOnly, ConfigOnly };

struct FaultName {
    std::string_view name;
    FaultKind kind;
    ValueForm form;
    Shown shown;
};

// Names must be unique: parseItem keeps the last entry that matches.
constexpr std::array<FaultName, 9> kFaultNames{{
    {"ff-once", FaultKind::RejectOnce, ValueForm::None, Shown::Both},
    {"ff-always", FaultKind::RejectAlways, ValueForm::None, Shown::Both},
    {"fail-set", FaultKind::FailSet, ValueForm::Count, Shown::Both},
    {"silent-after", FaultKind::SilentAfter, ValueForm::CommandByte, Shown::Both},
    {"refuse-block", FaultKind::RefuseBlock, ValueForm::Index, Shown::BootOnly},
    {"bad-checksum", FaultKind::BadChecksum, ValueForm::None, Shown::BootOnly},
    {"unplug-after", FaultKind::UnplugAfter, ValueForm::Count, Shown::Both},
    {"term-after", FaultKind::TermAfter, ValueForm::Count, Shown::ConfigOnly},
    {"kill-after", FaultKind::KillAfter, ValueForm::Count, Shown::ConfigOnly},
}};

constexpr char kSeparator = ',';
constexpr char kValueMark = '=';
constexpr std::string_view kHexPrefix = "0x";
constexpr int kMaxCommandByte = 0xFF;

// A whole string of digits in `base`, within [low, high].
std::optional<int> parseNumber(std::string_view text, int base, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts no leading '+', spaces or "0x", and the stop != end test rejects trailing
    // text: "12a" fails, and "-1" parses but is cut off by the range.
    const auto [stop, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc{} || stop != end || value < low || value > high)
        return std::nullopt;
    return value;
}

// Reads one item; on failure `reason` says why.
std::optional<Fault> parseItem(std::string_view item, FaultTarget target, std::string& reason) {
    const std::size_t mark = item.find(kValueMark);
    // The whole item when it has no '='.
    const std::string_view name = item.substr(0, mark);
    const FaultName* known = nullptr;
    for (const FaultName& entry : kFaultNames)
        if (entry.name == name) known = &entry;
    if (known == nullptr) {
        reason = "unknown fault";
        return std::nullopt;
    }
    if (known->shown == Shown::BootOnly && target == FaultTarget::ConfigKeyboard) {
        reason = "only the boot loader has this fault";
        return std::nullopt;
    }
    if (known->shown == Shown::ConfigOnly && target == FaultTarget::BootKeyboard) {
        reason = "only the configuration keyboard has this fault";
        return std::nullopt;
    }
    Fault fault{known->kind, 0};
    if (known->form == ValueForm::None) {
        if (mark != std::string_view::npos) {
            reason = "takes no value";
            return std::nullopt;
        }
        return fault;
    }
    if (mark == std::string_view::npos) {
        reason = "needs a value after '='";
        return std::nullopt;
    }
    std::string_view value = item.substr(mark + 1);
    std::optional<int> number;
    switch (known->form) {
    case ValueForm::Count:
        number = parseNumber(value, 10, 1, kMaxFaultNumber);
        if (!number) reason = "the count is a whole number from 1 to " + std::to_string(kMaxFaultNumber);
        break;
    case ValueForm::Index:
        number = parseNumber(value, 10, 0, kMaxFaultNumber);
        if (!number) reason = "the block is a whole number from 0 to " + std::to_string(kMaxFaultNumber);
        break;
    case ValueForm::CommandByte:
        // "0x85" becomes "85" and parses to 133; "0085" is rejected by the two-digit limit, and a
        // bare "0x" leaves an empty string, which parseNumber rejects.
        if (value.starts_with(kHexPrefix)) value.remove_prefix(kHexPrefix.size());
        number = value.size() <= 2 ? parseNumber(value, 16, 0, kMaxCommandByte) : std::nullopt;
        if (!number) reason = "the command is one byte in hex, such as 85 or 0x85";
        break;
    case ValueForm::None: break;
    }
    if (!number) return std::nullopt;
    fault.value = *number;
    return fault;
}

}  // namespace

std::optional<std::vector<Fault>> parseFaultList(std::string_view text, FaultTarget target,
                                                 std::string& error) {
    std::vector<Fault> faults;
    std::size_t start = 0;
    while (true) {
        const std::size_t stop = text.find(kSeparator, start);
        // With no separator left, npos takes the rest of the text. "ff-once,fail-set=2" yields
        // "ff-once", then "fail-set=2" from position 8.
        const std::string_view item =
            text.substr(start, stop == std::string_view::npos ? stop : stop - start);
        std::string reason;
        // An empty item fails the list, so "", "a,,b" and a trailing comma are all rejected.
        const std::optional<Fault> fault = item.empty() ? std::nullopt : parseItem(item, target, reason);
        if (!fault) {
            error = item.empty() ? "fault list \"" + std::string(text) + "\": an empty item"
                                 : "fault \"" + std::string(item) + "\": " + reason;
            return std::nullopt;
        }
        faults.push_back(*fault);
        if (stop == std::string_view::npos) break;
        start = stop + 1;
    }
    return faults;
}

std::optional<std::vector<Fault>> parseFaultLists(const std::vector<std::string>& texts,
                                                  FaultTarget target, std::string& error) {
    std::vector<Fault> faults;
    for (const std::string& text : texts) {
        const auto parsed = parseFaultList(text, target, error);
        // The error is the one parseFaultList set; faults from earlier lists are discarded.
        if (!parsed) return std::nullopt;
        faults.insert(faults.end(), parsed->begin(), parsed->end());
    }
    return faults;
}

}  // namespace vkb
