#include "hidshared/ReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace hidshared {
namespace {

// Short item prefix: bits 0-1 size code, bits 2-3 type, bits 4-7 tag. A long item is the
// prefix 0xFE, a data size byte, a tag byte and that many data bytes.
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::size_t kLongItemHeaderSize = 3;
constexpr std::size_t kLongItemDataSizeOffset = 1;
constexpr std::size_t kSizeByCode[4] = {0, 1, 2, 4};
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
// Report ID 0 is reserved for "no report IDs"; an ID travels in one byte.
constexpr std::uint32_t kFirstReportId = 1;
constexpr std::uint32_t kLastReportId = 255;
constexpr std::uint64_t kMaxReportBits = std::uint64_t{kMaxReportSize} * 8;

// The global items that decide report sizes (the part of the state Push and Pop keep).
struct GlobalState {
    std::uint32_t reportSize = 0;  // bits per field
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;  // 0 while the descriptor has declared none
};

// Bits declared so far per report ID, for one main item kind.
using BitsById = std::map<std::uint32_t, std::uint64_t>;

// Adds one main item's fields to its report; false when the report grows past the limit.
bool addFields(BitsById& reports, const GlobalState& state) {
    // Both factors are below 2^32, so the product fits.
    const std::uint64_t bits = std::uint64_t{state.reportSize} * state.reportCount;
    std::uint64_t& total = reports[state.reportId];
    if (bits > kMaxReportBits - total) return false;
    total += bits;
    return true;
}

std::size_t largestInBytes(const BitsById& reports) {
    std::uint64_t most = 0;
    for (const auto& [id, bits] : reports) most = std::max(most, bits);
    return static_cast<std::size_t>((most + 7) / 8);
}

}  // namespace

std::optional<ReportDescriptorSizes> parseReportDescriptor(std::span<const std::uint8_t> descriptor) {
    GlobalState state;
    std::vector<GlobalState> stack;
    BitsById inputBits, outputBits, featureBits;
    ReportDescriptorSizes sizes;

    std::size_t pos = 0;
    while (pos < descriptor.size()) {
        const std::size_t left = descriptor.size() - pos;
        const std::uint8_t prefix = descriptor[pos];
        if (prefix == kLongItemPrefix) {
            // Long items carry nothing about sizes; they are only stepped over.
            if (left < kLongItemHeaderSize) return std::nullopt;
            const std::size_t itemSize = kLongItemHeaderSize + descriptor[pos + kLongItemDataSizeOffset];
            if (left < itemSize) return std::nullopt;
            pos += itemSize;
            continue;
        }
        const std::size_t dataSize = kSizeByCode[prefix & 0x3];
        if (left < 1 + dataSize) return std::nullopt;
        const unsigned type = (prefix >> 2) & 0x3;
        const unsigned tag = prefix >> 4;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < dataSize; ++i)
            value |= static_cast<std::uint32_t>(descriptor[pos + 1 + i]) << (8 * i);
        pos += 1 + dataSize;

        if (type == kTypeGlobal) {
            switch (tag) {
            case kGlobalReportSize: state.reportSize = value; break;
            case kGlobalReportCount: state.reportCount = value; break;
            case kGlobalReportId:
                if (value < kFirstReportId || value > kLastReportId) return std::nullopt;
                state.reportId = value;
                sizes.usesReportIds = true;
                break;
            case kGlobalPush:
                if (stack.size() >= kMaxPushDepth) return std::nullopt;
                stack.push_back(state);
                break;
            case kGlobalPop:
                if (stack.empty()) return std::nullopt;
                state = stack.back();
                stack.pop_back();
                break;
            default: break;
            }
        } else if (type == kTypeMain) {
            BitsById* reports = tag == kMainInput     ? &inputBits
                                : tag == kMainOutput  ? &outputBits
                                : tag == kMainFeature ? &featureBits
                                                      : nullptr;
            if (reports && !addFields(*reports, state)) return std::nullopt;
        }
    }

    sizes.maxInputReportSize = largestInBytes(inputBits);
    sizes.maxOutputReportSize = largestInBytes(outputBits);
    sizes.maxFeatureReportSize = largestInBytes(featureBits);
    return sizes;
}

}  // namespace hidshared
