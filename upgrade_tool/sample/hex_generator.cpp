// Writes a deterministic sample firmware as Intel HEX: a 58,240-byte image (the size the boot
// loader takes) in 16-byte data records, closed by an end-of-file record.
// Usage: fimbrel-sample-hex <output.hex>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kImageSize = 58240;
constexpr size_t kRecordBytes = 16;
constexpr uint8_t kDataRecord = 0x00;
constexpr uint8_t kEndRecord = 0x01;
constexpr uint32_t kSeed = 0x4B56u;

// Reset vector and a version stamp at the front, then pseudo-random code bytes, then a
// tail of erased flash (0xFF) as a real build leaves it.
std::vector<uint8_t> sampleImage() {
    std::vector<uint8_t> image(kImageSize);
    uint32_t state = kSeed;
    for (size_t i = 0; i < image.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        image[i] = static_cast<uint8_t>(state >> 24);
    }
    const std::array<uint8_t, 8> header{0x02, 0x00, 0x80, 0x01, 0x05, 'K', 'V', 0x00};
    for (size_t i = 0; i < header.size(); ++i) image[i] = header[i];
    constexpr size_t kErasedTail = 0x300;
    for (size_t i = kImageSize - kErasedTail; i < kImageSize; ++i) image[i] = 0xFF;
    return image;
}

void writeRecord(std::ostream& out, uint8_t type, uint16_t address, const uint8_t* data, size_t n) {
    char buf[16];
    uint8_t sum = static_cast<uint8_t>(n) + static_cast<uint8_t>(address >> 8) +
                  static_cast<uint8_t>(address) + type;
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(n), address, type);
    out << buf;
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        out << buf;
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    std::snprintf(buf, sizeof buf, "%02X", static_cast<uint8_t>(0x100 - sum) & 0xFF);
    out << buf << "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.hex>\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> image = sampleImage();
    for (size_t at = 0; at < image.size(); at += kRecordBytes) {
        const size_t n = std::min(kRecordBytes, image.size() - at);
        writeRecord(out, kDataRecord, static_cast<uint16_t>(at), image.data() + at, n);
    }
    writeRecord(out, kEndRecord, 0, nullptr, 0);
    return out.good() ? 0 : 1;
}
