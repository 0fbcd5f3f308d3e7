/*
 * Computes the feature report length from a raw HID report descriptor. Short items are walked in
 * order while the global report size, count and ID are tracked, with push and pop saving and
 * restoring all three. Each Feature main item adds size times count bits to the total for the
 * current ID. The longest total, rounded up to bytes, plus one is returned.
 */
#include "ReportDescriptor.h"

#include <algorithm>
#include <map>

namespace fimbrel {
namespace {

constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::uint8_t kTypeMain = 0;
constexpr std::uint8_t kTypeGlobal = 1;
constexpr std::uint8_t kTagFeature = 0xB;
constexpr std::uint8_t kTagReportSize = 0x7;
constexpr std::uint8_t kTagReportId = 0x8;
constexpr std::uint8_t kTagReportCount = 0x9;
constexpr std::uint8_t kTagPush = 0xA;
constexpr std::uint8_t kTagPop = 0xB;
// Pushes beyond this depth are ignored, as are pops on an empty stack.
constexpr std::size_t kMaxPushDepth = 64;

struct Globals {
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

}  // namespace

std::size_t FeatureReportLength(const std::vector<std::uint8_t>& d)
{
    std::map<std::uint32_t, std::uint64_t> bitsById;
    std::vector<Globals> stack;
    Globals g;
    for (std::size_t i = 0; i < d.size();) {
        const std::uint8_t prefix = d[i];
        if (prefix == kLongItemPrefix) {
            // A long item's second byte is its data size, so the prefix, size and tag bytes are
            // skipped along with the data. If the size byte is missing, parsing stops.
            if (i + 1 >= d.size()) break;
            i += 3 + d[i + 1];
            continue;
        }
        // Size code 3 means four data bytes, not three.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // A truncated item ends parsing, and the bits counted so far are kept.
        if (i + 1 + size > d.size()) break;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < size; ++k) value |= static_cast<std::uint32_t>(d[i + 1 + k]) << (8 * k);
        // Item 75 08 has size 1, type 1 and tag 7, so report size is 8. Item 95 40 sets report
        // count to 64. Item B1 02 is Feature and adds 512 bits.
        const std::uint8_t type = (prefix >> 2) & 3;
        const std::uint8_t tag = prefix >> 4;
        if (type == kTypeGlobal) {
            switch (tag) {
            case kTagReportSize: g.reportSize = value; break;
            case kTagReportCount: g.reportCount = value; break;
            case kTagReportId: g.reportId = value; break;
            case kTagPush:
                if (stack.size() < kMaxPushDepth) stack.push_back(g);
                break;
            case kTagPop:
                if (!stack.empty()) { g = stack.back(); stack.pop_back(); }
                break;
            default: break;
            }
        } else if (type == kTypeMain && tag == kTagFeature) {
            // Feature items with the same ID add up, and ID 0 collects them when no report ID was
            // declared.
            bitsById[g.reportId] += static_cast<std::uint64_t>(g.reportSize) * g.reportCount;
        }
        i += 1 + size;
    }
    std::uint64_t longest = 0;
    // A total of 512 bits gives 64 bytes and a result of 65, and 12 bits round up to 2 bytes.
    for (const auto& [id, bits] : bitsById) longest = std::max(longest, (bits + 7) / 8);
    return bitsById.empty() ? 0 : static_cast<std::size_t>(longest) + 1;
}

}  // namespace fimbrel
