/*
 * Walks the HID report descriptor item by item, tracking the global Report Size, Report Count and
 * Report ID, with Push and Pop saving and restoring them. Each Input, Output or Feature main item
 * adds size times count bits to a per-ID total for its kind. The result holds the largest total
 * for each kind, rounded up to bytes, and whether any Report ID appeared. Long items are skipped.
 * An item running past the end, a Pop on an empty stack or a Push beyond 32 levels ends the parse
 * with nullopt.
 */
#include "Helper/ReportDescriptor.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// Item prefix: bits 0-1 size code, bits 2-3 type, bits 4-7 tag.
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr unsigned kTypeMain = 0;
constexpr unsigned kTypeGlobal = 1;
constexpr unsigned kMainInput = 0x8;
constexpr unsigned kMainOutput = 0x9;
constexpr unsigned kMainFeature = 0xB;
constexpr unsigned kGlobalReportSize = 0x7;
constexpr unsigned kGlobalReportId = 0x8;
constexpr unsigned kGlobalReportCount = 0x9;
constexpr unsigned kGlobalPush = 0xA;
constexpr unsigned kGlobalPop = 0xB;
constexpr std::size_t kMaxPushDepth = 32;
// Short-item data size, indexed by the prefix's low two bits; code 3 means four bytes, not three.
constexpr std::size_t kSizeByCode[4] = {0, 1, 2, 4};

struct GlobalState {
    std::uint64_t reportSize = 0;  // bits per field
    std::uint64_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// Adds without wrapping: absurd sizes in a hostile descriptor saturate instead.
void addBits(std::uint64_t& total, std::uint64_t bits)
{
    total = bits > UINT64_MAX - total ? UINT64_MAX : total + bits;
}

std::size_t bitsToBytes(std::uint64_t bits)
{
    // Rounds up: 9 bits give 2 bytes, and 8 bits give 1.
    return static_cast<std::size_t>(bits / 8 + (bits % 8 != 0));
}

}  // namespace

std::optional<ReportDescriptorSizes> parseReportDescriptor(std::span<const std::uint8_t> descriptor)
{
    GlobalState state;
    std::vector<GlobalState> stack;
    // Bits per report ID, one map per main item kind.
    std::map<std::uint32_t, std::uint64_t> inputBits, outputBits, featureBits;
    ReportDescriptorSizes sizes;

    std::size_t pos = 0;
    while (pos < descriptor.size()) {
        const std::uint8_t prefix = descriptor[pos];
        if (prefix == kLongItemPrefix) {
            // A long item needs at least its size byte. Its layout is prefix, data size, long tag,
            // then data, hence the 3 in the step below.
            if (pos + 1 >= descriptor.size())
                return std::nullopt;
            const std::size_t dataSize = descriptor[pos + 1];
            pos += 3 + dataSize;
            if (pos > descriptor.size())
                return std::nullopt;
            continue;
        }
        const std::size_t dataSize = kSizeByCode[prefix & 0x3];
        const unsigned type = (prefix >> 2) & 0x3;
        // For example, prefix 0x75 gives size code 1 (one data byte), type 1 (global) and tag 7
        // (Report Size).
        const unsigned tag = prefix >> 4;
        if (pos + 1 + dataSize > descriptor.size())
            return std::nullopt;
        std::uint32_t value = 0;
        // The data bytes are little-endian.
        for (std::size_t i = 0; i < dataSize; ++i)
            value |= static_cast<std::uint32_t>(descriptor[pos + 1 + i]) << (8 * i);
        pos += 1 + dataSize;

        if (type == kTypeGlobal) {
            switch (tag) {
            case kGlobalReportSize: state.reportSize = value; break;
            case kGlobalReportCount: state.reportCount = value; break;
            case kGlobalReportId:
                state.reportId = value;
                sizes.usesReportIds = true;
                break;
            case kGlobalPush:
                if (stack.size() >= kMaxPushDepth)
                    return std::nullopt;
                stack.push_back(state);
                break;
            case kGlobalPop:
                if (stack.empty())
                    return std::nullopt;
                state = stack.back();
                stack.pop_back();
                break;
            default: break;
            }
        } else if (type == kTypeMain) {
            // A report size of 8 and a count of 3 add 24 bits to the current ID's total. Both
            // values come from at most 32 bits, so the product fits in 64 bits.
            const std::uint64_t bits = state.reportSize * state.reportCount;
            switch (tag) {
            case kMainInput: addBits(inputBits[state.reportId], bits); break;
            case kMainOutput: addBits(outputBits[state.reportId], bits); break;
            case kMainFeature: addBits(featureBits[state.reportId], bits); break;
            default: break;
            }
        }
    }

    const auto largest = [](const std::map<std::uint32_t, std::uint64_t>& bits) {
        std::uint64_t most = 0;
        for (const auto& [id, count] : bits)
            most = std::max(most, count);
        return bitsToBytes(most);
    };
    sizes.maxInputReportSize = largest(inputBits);
    sizes.maxOutputReportSize = largest(outputBits);
    sizes.maxFeatureReportSize = largest(featureBits);
    return sizes;
}
