// Intel HEX conversion of arbitrary text into a flat binary.

#include "FuzzSupport.h"
#include "IntelHex.h"

#include <filesystem>
#include <system_error>

namespace {
// Keeps records with high addresses from making large (if sparse) files.
constexpr std::uint64_t kLimitBytes = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source = fuzz::writeScratchFile("firmware.hex", data, size);
    const std::string binary = (fuzz::scratch().path() / "firmware.bin").string();
    const int code = fimbrel::HexToBin(source, binary, kLimitBytes);
    FUZZ_CHECK(code >= fimbrel::kHexOk && code <= fimbrel::kHexNoEndRecord);
    std::error_code ec;
    if (code == fimbrel::kHexOk) FUZZ_CHECK(std::filesystem::file_size(binary, ec) <= kLimitBytes);
    std::filesystem::remove(binary, ec);
    return 0;
}
