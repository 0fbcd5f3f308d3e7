#pragma once

// The downloads the keyboard may hold only in part. Each download is recorded before it starts
// and its record cleared once it went through whole; what is left names the images the keyboard
// may have half-written or never received (the program ended part-way, the keyboard was away),
// to be sent again at the next connection.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The numbers are stored: never renumber.
enum class DownloadKind : int {
    KeyTable = 1,
    MacroTable = 2,
    LightMode = 3,
    UserLightMode = 4,
    UserLightColors = 5,
    SystemSettings = 6,
};

struct DownloadRecord {
    DownloadKind kind = DownloadKind::KeyTable;
    std::int64_t target = 0;  // key table: the layer (0 or 1); key colours: the scheme; others 0
    bool operator==(const DownloadRecord&) const = default;
};

// Whether two downloads write the same image on the keyboard, so that the newer makes the older
// unnecessary: a key table per layer, one image of every other kind (the keyboard holds one set
// of key colours, whatever scheme it came from).
bool sameKeyboardImage(const DownloadRecord& a, const DownloadRecord& b);

// The stored form: items "<kind>:<target>" separated by single spaces, oldest first. Reading
// skips an item that is not of that form, whose kind is unknown or whose key-table layer is not
// 0 or 1, and keeps the newest of items for the same image.
std::string formatDownloadRecords(std::span<const DownloadRecord> records);
std::vector<DownloadRecord> parseDownloadRecords(std::string_view text);
