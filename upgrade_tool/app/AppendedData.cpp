/*
 * Finds where a 64-bit little-endian ELF image ends within its file, and copies whatever follows
 * that point to another file. ElfImageEnd reads the ELF header and then the program and section
 * header tables, and takes the furthest byte that any table or any of its entries' contents reach.
 * CopyAppendedData starts copying at that offset. When the file is not such an ELF file, or a
 * header table cannot be read in full, the end is 0 and the whole file is copied.
 */
#include "AppendedData.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

namespace fimbrel {

namespace {

constexpr std::array<std::uint8_t, 4> kElfMagic{0x7F, 'E', 'L', 'F'};
constexpr std::size_t kElfHeaderSize = 64;
constexpr std::size_t kClassOffset = 4;
constexpr std::uint8_t kClass64 = 2;
constexpr std::size_t kDataOffset = 5;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::size_t kPhOffOffset = 0x20;
constexpr std::size_t kShOffOffset = 0x28;
constexpr std::size_t kPhEntSizeOffset = 0x36;
constexpr std::size_t kPhNumOffset = 0x38;
constexpr std::size_t kShEntSizeOffset = 0x3A;
constexpr std::size_t kShNumOffset = 0x3C;
// Program header: p_offset at 8, p_filesz at 32. Section header: sh_type at 4, sh_offset at 24,
// sh_size at 32.
constexpr std::size_t kPhOffsetField = 8;
constexpr std::size_t kPhFileSizeField = 32;
constexpr std::size_t kShTypeField = 4;
constexpr std::size_t kShOffsetField = 24;
constexpr std::size_t kShSizeField = 32;
constexpr std::uint32_t kSectionNoBits = 8;
// A header giving more program or section entries than this makes ElfImageEnd return 0. This
// bounds each table read to 4096 entries.
constexpr std::size_t kMaxHeaderEntries = 4096;
constexpr std::size_t kCopyPiece = 64 * 1024;

// Assembles width bytes starting at at, least significant first. For example, bytes 0x34, 0x12
// with width 2 give 0x1234. The caller keeps at + width within bytes.
std::uint64_t readLe(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    return value;
}

bool readAt(std::ifstream& in, std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& out)
{
    out.assign(size, 0);
    // Clears any eof or fail state left by an earlier short read, since seekg and read do nothing
    // on a failed stream. The function returns true only when all size bytes arrived.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

}  // namespace

std::uint64_t ElfImageEnd(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> header;
    if (!in || !readAt(in, 0, kElfHeaderSize, header)) return 0;
    if (!std::equal(kElfMagic.begin(), kElfMagic.end(), header.begin()) ||
        header[kClassOffset] != kClass64 || header[kDataOffset] != kLittleEndian)
        return 0;

    const std::uint64_t phOff = readLe(header, kPhOffOffset, 8);
    const std::uint64_t shOff = readLe(header, kShOffOffset, 8);
    const std::size_t phEntSize = readLe(header, kPhEntSizeOffset, 2);
    const std::size_t phNum = readLe(header, kPhNumOffset, 2);
    const std::size_t shEntSize = readLe(header, kShEntSizeOffset, 2);
    const std::size_t shNum = readLe(header, kShNumOffset, 2);
    if (phNum > kMaxHeaderEntries || shNum > kMaxHeaderEntries) return 0;

    std::uint64_t end = kElfHeaderSize;
    std::vector<std::uint8_t> table;
    // An entry must be long enough to hold the 8-byte p_filesz at offset 32, so at least 40 bytes.
    // Otherwise the table is skipped. Each segment moves end to offset + file size when that is
    // further. For example, a segment at 0x1000 with 0x200 bytes gives 0x1200.
    if (phNum > 0 && phEntSize >= kPhFileSizeField + 8) {
        if (!readAt(in, phOff, phEntSize * phNum, table)) return 0;
        end = std::max(end, phOff + phEntSize * phNum);
        for (std::size_t i = 0; i < phNum; ++i) {
            const std::size_t at = i * phEntSize;
            end = std::max(end, readLe(table, at + kPhOffsetField, 8) + readLe(table, at + kPhFileSizeField, 8));
        }
    }
    if (shNum > 0 && shEntSize >= kShSizeField + 8) {
        if (!readAt(in, shOff, shEntSize * shNum, table)) return 0;
        end = std::max(end, shOff + shEntSize * shNum);
        for (std::size_t i = 0; i < shNum; ++i) {
            const std::size_t at = i * shEntSize;
            // SHT_NOBITS sections take no bytes in the file, so their offset + size would place
            // the end beyond the real image.
            if (readLe(table, at + kShTypeField, 4) == kSectionNoBits) continue;
            end = std::max(end, readLe(table, at + kShOffsetField, 8) + readLe(table, at + kShSizeField, 8));
        }
    }
    return end;
}

bool CopyAppendedData(const std::string& path, const std::string& destination)
{
    const std::uint64_t start = ElfImageEnd(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(start));
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::vector<char> piece(kCopyPiece);
    // The loop also writes the last partial piece. At end of file, read fails, but gcount still
    // holds the bytes it did read.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        out.write(piece.data(), in.gcount());
    out.flush();
    // The result is true only if every write and the flush succeeded.
    return static_cast<bool>(out);
}

}  // namespace fimbrel
