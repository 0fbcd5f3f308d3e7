#pragma once
// The bytes appended to an executable after its own ELF image. The package is appended there,
// and the image itself holds the package marker among its constants, so a scan of the whole
// file would find that copy first. The packing tool writes the package right after the image,
// replacing whatever an earlier packing appended.
#include <cstdint>
#include <string>

namespace fimbrel {

// Offset of the first byte after the ELF image (the furthest end of its headers, segments and
// sections); 0 when the file is not a readable ELF file (32- or 64-bit, either byte order).
std::uint64_t ElfImageEnd(const std::string& path);

// Writes the bytes of `path` from ElfImageEnd on (the whole file when it is not ELF) to
// `destination`. False when either file cannot be used.
bool CopyAppendedData(const std::string& path, const std::string& destination);

}  // namespace fimbrel
