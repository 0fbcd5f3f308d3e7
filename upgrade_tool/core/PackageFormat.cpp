/*
 * Writes and reads the container appended to the executable. BuildContainer scrambles the archive
 * and prefixes the marker and a 3-byte big-endian length. ReadContainer scans a file for the
 * marker, reads the length and that many payload bytes, and unscrambles them. Because scrambling
 * inverts fixed bytes, the same function works in both directions.
 */
#include "PackageFormat.h"

#include <cstdio>
#include <memory>

namespace fimbrel {
namespace {

// Closes the stream on every return path of ReadContainer.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Scans for the marker: 5A, then A5, then the remaining four bytes read together.
bool findMarker(std::FILE* f) {
    // After the first two marker bytes match one by one, the other four are read as a block. On a
    // mismatch, scanning resumes after them, so a marker starting inside those four bytes is not
    // found.
    constexpr std::size_t kTailBytes = kPackageMarker.size() - 2;
    for (;;) {
        int c = std::getc(f);
        if (c == EOF) return false;
        if (c != kPackageMarker[0]) continue;
        c = std::getc(f);
        if (c == EOF) return false;
        if (c != kPackageMarker[1]) continue;
        std::uint8_t tail[kTailBytes];
        if (std::fread(tail, 1, kTailBytes, f) != kTailBytes) return false;
        bool match = true;
        for (std::size_t i = 0; i < kTailBytes; ++i) match = match && tail[i] == kPackageMarker[2 + i];
        if (match) return true;
    }
}

}  // namespace

void ScramblePayload(std::vector<std::uint8_t>& payload) {
    // Indices 0, 7, 14 and so on are inverted. An empty payload is left unchanged.
    for (std::size_t i = 0; i < payload.size(); i += kScramblePeriod)
        payload[i] = static_cast<std::uint8_t>(~payload[i]);
}

std::vector<std::uint8_t> BuildContainer(std::vector<std::uint8_t> archive) {
    ScramblePayload(archive);
    std::vector<std::uint8_t> out(kPackageMarker.begin(), kPackageMarker.end());
    const std::size_t length = archive.size();
    for (std::size_t i = 0; i < kPackageLengthBytes; ++i)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * (kPackageLengthBytes - 1 - i))));
    out.insert(out.end(), archive.begin(), archive.end());
    return out;
}

std::optional<std::vector<std::uint8_t>> ReadContainer(const std::string& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f || !findMarker(f.get())) return std::nullopt;
    std::uint8_t lengthBytes[kPackageLengthBytes] = {};
    std::size_t length = 0;
    const std::size_t got = std::fread(lengthBytes, 1, kPackageLengthBytes, f.get());
    for (std::size_t i = 0; i < kPackageLengthBytes; ++i)
        length = (length << 8) | (i < got ? lengthBytes[i] : 0);
    std::vector<std::uint8_t> payload(length, 0);
    if (length > 0) std::fread(payload.data(), 1, length, f.get());
    // Applying the scramble again restores the archive bytes.
    ScramblePayload(payload);
    return payload;
}

}  // namespace fimbrel
