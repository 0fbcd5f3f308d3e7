#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace fimbrel {

// Conversion codes of HexToBin.
enum HexCode : int {
    kHexOk = 0,            // end-of-file record reached
    kHexLineTooLong = 1,   // more than 521 characters
    kHexLineTooShort = 2,  // fewer than 11 characters
    kHexNoColon = 3,
    kHexBadRecordType = 4,  // not 00, 01, 02 or 04
    kHexBadLength = 5,      // even character count, byte count other than c + 5, bad digit
    kHexBadChecksum = 6,
    kHexSourceOpenFailed = 7,
    kHexDestCreateFailed = 8,  // also: the destination is the source file (left untouched)
    kHexWriteFailed = 9,
    kHexNoEndRecord = 10,
};

constexpr std::size_t kHexMaxLineChars = 521;
constexpr std::size_t kHexMinLineChars = 11;

// Converts an Intel HEX file (records separated by blanks or line ends) into a flat binary
// file whose byte k is the byte at address k; gaps read as zero. Extended segment (02) and
// linear (04) address records move the base; an 02 or 04 record must carry two bytes.
// Data at addresses from limitBytes on is checked but not written, so the binary is never
// larger than limitBytes.
int HexToBin(const std::string& sourcePath, const std::string& destinationPath,
             std::uint64_t limitBytes = std::numeric_limits<std::uint64_t>::max());

}  // namespace fimbrel
