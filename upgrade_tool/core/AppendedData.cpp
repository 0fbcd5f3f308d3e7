/*
 * Finds where a file's ELF image ends and copies the bytes that follow it. ElfImageEnd reads the
 * 16-byte identification to choose the 32- or 64-bit layout and the byte order, then re-reads the
 * whole file header. It reads the program and section header tables and keeps the largest end
 * among the header, both tables, each segment's file bytes and each section that takes file space.
 * readAt checks every read against the file length before it allocates, and readField decodes each
 * integer in the file's byte order. CopyAppendedData copies from that end, or from 0 for a non-ELF
 * file, in 64 KiB pieces.
 */
#include "AppendedData.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

namespace fimbrel {

namespace {

constexpr std::array<std::uint8_t, 4> kElfMagic{0x7F, 'E', 'L', 'F'};
constexpr std::size_t kIdentSize = 16;
constexpr std::size_t kClassOffset = 4;
constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::size_t kDataOffset = 5;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::uint8_t kBigEndian = 2;
// sh_type sits at the same place in both classes.
constexpr std::size_t kShTypeField = 4;
// Section type SHT_NOBITS (such as .bss) takes no bytes in the file, so its size must not move the
// end.
constexpr std::uint32_t kSectionNoBits = 8;
// Tables claiming more entries than this make the file count as unreadable (0).
constexpr std::size_t kMaxHeaderEntries = 4096;
constexpr std::size_t kCopyPiece = 64 * 1024;

// Where the fields that bound the image lie, per ELF class.
struct ElfLayout {
    std::size_t headerSize;
    std::size_t word;                                              // width of offsets and sizes
    std::size_t phOff, shOff, phEntSize, phNum, shEntSize, shNum;  // in the file header
    std::size_t phOffsetField, phFileSizeField;                    // in a program header
    std::size_t shOffsetField, shSizeField;                        // in a section header
};
// ELF header field offsets per class; for ELF64, e_phoff sits at 0x20 and each program header has
// p_offset at 8 and p_filesz at 32, each 8 bytes wide.
constexpr ElfLayout kElf32{52, 4, 0x1C, 0x20, 0x2A, 0x2C, 0x2E, 0x30, 4, 16, 16, 20};
constexpr ElfLayout kElf64{64, 8, 0x20, 0x28, 0x36, 0x38, 0x3A, 0x3C, 8, 32, 24, 32};

// Example: bytes 34 12 with width 2 give 0x1234 little-endian and 0x3412 big-endian. The caller
// keeps at + width inside bytes.
std::uint64_t readField(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width,
                        bool bigEndian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t shift = 8 * (bigEndian ? width - 1 - i : i);
        value |= static_cast<std::uint64_t>(bytes[at + i]) << shift;
    }
    return value;
}

// Reads size bytes at offset; false when the file (fileSize bytes) does not hold them all. The
// check comes first so that sizes claimed by a damaged header allocate nothing.
bool readAt(std::ifstream& in, std::uint64_t fileSize, std::uint64_t offset, std::size_t size,
            std::vector<std::uint8_t>& out) {
    // Written as a subtraction so that offset + size cannot overflow.
    if (offset > fileSize || size > fileSize - offset) return false;
    out.assign(size, 0);
    // Clears flags left by an earlier read, such as end of file, which would make seekg fail.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

}  // namespace

std::uint64_t ElfImageEnd(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> header;
    if (!in) return 0;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) return 0;
    const auto fileSize = static_cast<std::uint64_t>(length);
    if (!readAt(in, fileSize, 0, kIdentSize, header)) return 0;
    if (!std::equal(kElfMagic.begin(), kElfMagic.end(), header.begin())) return 0;
    const std::uint8_t elfClass = header[kClassOffset];
    const std::uint8_t data = header[kDataOffset];
    if ((elfClass != kClass32 && elfClass != kClass64) || (data != kLittleEndian && data != kBigEndian))
        return 0;
    const ElfLayout& layout = elfClass == kClass64 ? kElf64 : kElf32;
    const bool big = data == kBigEndian;
    // Now 52 or 64 bytes, by class.
    if (!readAt(in, fileSize, 0, layout.headerSize, header)) return 0;
    const auto field = [&](const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width) {
        return readField(bytes, at, width, big);
    };

    const std::uint64_t phOff = field(header, layout.phOff, layout.word);
    const std::uint64_t shOff = field(header, layout.shOff, layout.word);
    const std::size_t phEntSize = field(header, layout.phEntSize, 2);
    const std::size_t phNum = field(header, layout.phNum, 2);
    const std::size_t shEntSize = field(header, layout.shEntSize, 2);
    const std::size_t shNum = field(header, layout.shNum, 2);
    if (phNum > kMaxHeaderEntries || shNum > kMaxHeaderEntries) return 0;

    std::uint64_t end = layout.headerSize;
    std::vector<std::uint8_t> table;
    // Entries too short to hold the fields read below are skipped: ELF64 program headers need at
    // least 40 bytes (32 + 8).
    if (phNum > 0 && phEntSize >= layout.phFileSizeField + layout.word) {
        // A table lying past the end of the file makes the whole result 0.
        if (!readAt(in, fileSize, phOff, phEntSize * phNum, table)) return 0;
        end = std::max(end, phOff + phEntSize * phNum);
        for (std::size_t i = 0; i < phNum; ++i) {
            const std::size_t at = i * phEntSize;
            end = std::max(end, field(table, at + layout.phOffsetField, layout.word) +
                                    field(table, at + layout.phFileSizeField, layout.word));
        }
    }
    if (shNum > 0 && shEntSize >= layout.shSizeField + layout.word) {
        if (!readAt(in, fileSize, shOff, shEntSize * shNum, table)) return 0;
        end = std::max(end, shOff + shEntSize * shNum);
        for (std::size_t i = 0; i < shNum; ++i) {
            const std::size_t at = i * shEntSize;
            if (field(table, at + kShTypeField, 4) == kSectionNoBits) continue;
            end = std::max(end, field(table, at + layout.shOffsetField, layout.word) +
                                    field(table, at + layout.shSizeField, layout.word));
        }
    }
    // Example: an ELF64 file whose furthest segment ends at 0x1500 and whose 10 section headers of
    // 64 bytes start at 0x2000, with no section reaching further, gives 0x2280.
    return end;
}

bool CopyAppendedData(const std::string& path, const std::string& destination) {
    const std::uint64_t start = ElfImageEnd(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(start));
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::vector<char> piece(kCopyPiece);
    // The last, partial read sets failbit but leaves gcount above 0, so its tail is still written;
    // 150 KiB goes out as two 64 KiB pieces and a 22 KiB tail.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        out.write(piece.data(), in.gcount());
    out.flush();
    // Reflects any failed write or flush.
    return static_cast<bool>(out);
}

}  // namespace fimbrel
