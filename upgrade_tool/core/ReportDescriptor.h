#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fimbrel {

// Feature report length of an interface as the HID capabilities give it: the longest
// feature report in bytes plus one byte for the report ID (counted whether or not the
// interface uses report IDs); 0 when the descriptor declares no feature report.
std::size_t FeatureReportLength(const std::vector<std::uint8_t>& descriptor);

}  // namespace fimbrel
