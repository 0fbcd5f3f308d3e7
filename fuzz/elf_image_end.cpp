// The end of the program image in the upgrade tool's own file, and the copy of what follows it.

#include "AppendedData.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzz::writeScratchFile("program", data, size);
    const std::string copy = (fuzz::scratch().path() / "appended").string();
    const std::uint64_t end = fimbrel::ElfImageEnd(file);
    FUZZ_CHECK(fimbrel::CopyAppendedData(file, copy));
    std::error_code ec;
    const std::uint64_t copied = std::filesystem::file_size(copy, ec);
    FUZZ_CHECK(!ec);
    FUZZ_CHECK(copied == size - std::min<std::uint64_t>(end, size));
    std::filesystem::remove(copy, ec);
    return 0;
}
