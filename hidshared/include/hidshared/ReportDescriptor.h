#pragma once

// Report sizes declared by a HID report descriptor (the bytes the kernel exposes as
// /sys/.../report_descriptor).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace hidshared {

// Largest report of each kind in payload bytes, without the report-ID byte; 0 when the
// descriptor declares none of that kind.
struct ReportDescriptorSizes {
    std::size_t maxInputReportSize = 0;
    std::size_t maxOutputReportSize = 0;
    std::size_t maxFeatureReportSize = 0;
    bool usesReportIds = false;  // reports are prefixed by an ID byte on the wire
};

// Longest report the parser accepts, in bytes: a report travels in one USB control transfer,
// whose length field has 16 bits.
inline constexpr std::size_t kMaxReportSize = 65535;

// The sizes declared by `descriptor`. Nothing when it is malformed: an item (short or long)
// runs past the end, Pop without Push, Push deeper than 32, a report ID outside 1-255, or a
// report longer than kMaxReportSize. Never reads outside `descriptor`.
std::optional<ReportDescriptorSizes> parseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace hidshared
