// HID report-descriptor parsing.

#include "FuzzSupport.h"
#include "hidshared/ReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto sizes = hidshared::parseReportDescriptor({data, size});
    // A malformed descriptor gives nothing. An accepted one must keep all three report kinds
    // within kMaxReportSize.
    if (!sizes) return 0;
    FUZZ_CHECK(sizes->maxInputReportSize <= hidshared::kMaxReportSize);
    FUZZ_CHECK(sizes->maxOutputReportSize <= hidshared::kMaxReportSize);
    FUZZ_CHECK(sizes->maxFeatureReportSize <= hidshared::kMaxReportSize);
    return 0;
}
