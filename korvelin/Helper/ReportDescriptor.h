#pragma once

// Report sizes declared by a HID report descriptor (the bytes the kernel exposes as
// .../report_descriptor). Sizes are payload bytes, without the report-ID byte.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct ReportDescriptorSizes {
    std::size_t maxInputReportSize = 0;
    std::size_t maxOutputReportSize = 0;
    std::size_t maxFeatureReportSize = 0;
    bool usesReportIds = false;  // reports are prefixed by an ID byte on the wire
};

// The largest input, output and feature report of the descriptor. Nothing when the descriptor
// is malformed (an item runs past the end, Pop without Push, too deep a Push).
std::optional<ReportDescriptorSizes> parseReportDescriptor(std::span<const std::uint8_t> descriptor);
