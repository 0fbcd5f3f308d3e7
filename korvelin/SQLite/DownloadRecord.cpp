/*
 * Converts download records to and from the one-line stored text, and decides when two records
 * write the same keyboard image. Formatting writes each record as its kind number, a colon and its
 * target, with spaces between items. Parsing splits on single spaces and checks each item through
 * parseItem and parseWhole. Before it appends a valid item, it removes any earlier record for the
 * same image, so the list keeps records in order of their last appearance.
 */
#include "SQLite/DownloadRecord.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr char kItemSeparator = ' ';
constexpr char kTargetMark = ':';
// Kinds are accepted by range, which holds only while the enum numbers stay contiguous from
// KeyTable to SystemSettings.
constexpr int kFirstKind = static_cast<int>(DownloadKind::KeyTable);
constexpr int kLastKind = static_cast<int>(DownloadKind::SystemSettings);
constexpr std::int64_t kLastLayer = 1;

template <typename Number>
bool parseWhole(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    // Requires the whole text to be one number: "12a" stops at 'a' and is rejected, and an empty
    // part such as the target in "3:" fails.
    return !text.empty() && ec == std::errc{} && stop == end;
}

bool parseItem(std::string_view item, DownloadRecord& record) {
    const std::size_t mark = item.find(kTargetMark);
    int kind = 0;
    std::int64_t target = 0;
    if (mark == std::string_view::npos || !parseWhole(item.substr(0, mark), kind) ||
        !parseWhole(item.substr(mark + 1), target) || kind < kFirstKind || kind > kLastKind) {
        return false;
    }
    // The record is filled even when the layer check below fails; callers use it only on true, so
    // "1:2" is dropped.
    record = DownloadRecord{static_cast<DownloadKind>(kind), target};
    return record.kind != DownloadKind::KeyTable || (target >= 0 && target <= kLastLayer);
}

}  // namespace

bool sameKeyboardImage(const DownloadRecord& a, const DownloadRecord& b) {
    // Key tables match only on the same layer; for other kinds the target is ignored, so "5:3" and
    // "5:7" are the same image.
    return a.kind == b.kind && (a.kind != DownloadKind::KeyTable || a.target == b.target);
}

std::string formatDownloadRecords(std::span<const DownloadRecord> records) {
    std::string text;
    for (const DownloadRecord& record : records) {
        if (!text.empty()) {
            text += kItemSeparator;
        }
        text += std::to_string(static_cast<int>(record.kind)) + kTargetMark +
                std::to_string(record.target);
    }
    return text;
}

std::vector<DownloadRecord> parseDownloadRecords(std::string_view text) {
    std::vector<DownloadRecord> records;
    while (!text.empty()) {
        const std::size_t stop = text.find(kItemSeparator);
        DownloadRecord record;
        // A doubled space gives an empty item, which has no colon and is skipped. Example: "1:0
        // 3:0 1:0" parses to 3:0 then 1:0.
        if (parseItem(text.substr(0, stop), record)) {
            std::erase_if(records,
                          [&](const DownloadRecord& r) { return sameKeyboardImage(r, record); });
            records.push_back(record);
        }
        text = stop == std::string_view::npos ? std::string_view() : text.substr(stop + 1);
    }
    return records;
}
