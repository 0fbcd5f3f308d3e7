/*
 * Encodes macros into the keyboard's macro table and measures how much memory they take.
 * encodeMacroEvents turns one macro's records into four-byte events with inserted delays.
 * buildMacroTable lays out one header per macro, then the event blocks, padded to whole reports
 * with a trailer. macroMemoryUse reruns the encoding to count those bytes against both limits.
 */
#include "Protocol/MacroTable.h"

#include <algorithm>

#include "Protocol/CommandReport.h"
#include "Protocol/SlotTables.h"

namespace protocol {

namespace {

using Event = std::array<std::uint8_t, kMacroEventSize>;

// Writes the low byte first; bits above 0xFFFF are lost.
void putLittleEndian16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

Event delayEvent(std::int64_t ms) {
    // The clamped delay is split little-endian into bytes 0 and 1, and the delay tag goes in byte
    // 3.
    const auto value = static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, kMaxEventDelayMs));
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8), 0,
            *eventTagForRecord(kRecordDelay)};
}

// The event of one record; nothing for a record that writes the empty event.
std::optional<Event> recordEvent(const MacroRecord& r) {
    const auto tag = eventTagForRecord(r.type);
    if (!tag) return std::nullopt;
    switch (r.type) {
    case kRecordDelay: return delayEvent(r.value);
    case kRecordKeyDown:
    case kRecordKeyUp: return Event{0, 0, clampToByte(r.value), *tag};
    default: {
        // Any other tagged type is read as a mouse button; a button without a bit gives no event.
        const auto bit = mouseButtonBit(r.value);
        if (!bit) return std::nullopt;
        return Event{0, 0, *bit, *tag};
    }
    }
}

std::size_t ceilDiv(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

std::int64_t sizeCheckBytes(std::int64_t recordCount, std::int64_t macroCount) {
    return kMacroSizeCheckPerRecord * recordCount + kMacroSizeCheckPerMacro * macroCount;
}

// Bytes of one macro's event block; a macro without events has none.
std::size_t blockSize(std::size_t recordCount, std::size_t eventCount) {
    // Three records giving five events (two inserted delays) take kMacroBlockHeaderSize + 20
    // bytes.
    return recordCount == 0 ? 0 : kMacroBlockHeaderSize + kMacroEventSize * eventCount;
}

// Data reports of a table whose blocks end at byte `end`: one more follows the report holding
// the last byte, and it carries only the trailer.
std::size_t reportCountFor(std::size_t end) { return ceilDiv(end, kReportSize) + 1; }

}  // namespace

bool macroTablePassesSizeCheck(std::int64_t recordCount, std::int64_t macroCount) {
    return sizeCheckBytes(recordCount, macroCount) <= kMacroSizeCheckLimit;
}

bool MacroMemoryUse::fits() const {
    return sizeCheckBytes <= kSizeCheckLimit && eventAreaBytes <= kEventAreaLimit &&
           macroCount <= kMacroHeaderCount;
}

std::int64_t MacroMemoryUse::usedBytes() const {
    // Compares the shares sizeCheckBytes / kSizeCheckLimit and eventAreaBytes / kEventAreaLimit.
    return eventAreaBytes * kSizeCheckLimit > sizeCheckBytes * kEventAreaLimit ? eventAreaBytes
                                                                               : sizeCheckBytes;
}

std::int64_t MacroMemoryUse::limitBytes() const {
    return eventAreaBytes * kSizeCheckLimit > sizeCheckBytes * kEventAreaLimit ? kEventAreaLimit
                                                                               : kSizeCheckLimit;
}

int MacroMemoryUse::percent() const {
    const std::int64_t limit = limitBytes();
    // Rounds up, so 1 byte of 2,736 shows 1%. Negative use counts as 0.
    return static_cast<int>((std::max<std::int64_t>(usedBytes(), 0) * 100 + limit - 1) / limit);
}

MacroMemoryUse macroMemoryUse(std::span<const std::vector<MacroRecord>> macros) {
    MacroMemoryUse use;
    use.macroCount = macros.size();
    std::int64_t records = 0;
    for (const auto& list : macros) {
        records += static_cast<std::int64_t>(list.size());
        use.eventAreaBytes +=
            static_cast<std::int64_t>(blockSize(list.size(), encodeMacroEvents(list).size()));
    }
    use.sizeCheckBytes = sizeCheckBytes(records, static_cast<std::int64_t>(macros.size()));
    return use;
}

std::vector<Event> encodeMacroEvents(std::span<const MacroRecord> records) {
    std::vector<Event> events;
    // Only records that produce an event update this, so an event-less record does not change
    // whether the next record gets a delay.
    bool lastRealEventWasDelay = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MacroRecord& r = records[i];
        const bool isDelay = r.type == kRecordDelay;
        // Down, up, delay 50, down becomes down, 10 ms, up, 50 ms, down. No delay is inserted
        // before the first record or after a delay.
        if (!isDelay && i != 0 && !lastRealEventWasDelay)
            events.push_back(delayEvent(kDefaultEventDelayMs));
        const auto event = recordEvent(r);
        // A record without an event still takes four zero bytes in the block.
        events.push_back(event.value_or(Event{}));
        if (event) lastRealEventWasDelay = isDelay;
    }
    return events;
}

std::optional<MacroTableImage> buildMacroTable(std::span<const std::vector<MacroRecord>> macros) {
    // Checked first because headers are indexed by position and only kMacroHeaderCount exist.
    if (macros.size() > kMacroHeaderCount) return std::nullopt;

    std::vector<std::vector<Event>> encoded;
    encoded.reserve(macros.size());
    std::size_t end = kMacroEventsStart;
    for (const auto& records : macros) {
        encoded.push_back(encodeMacroEvents(records));
        end += blockSize(records.size(), encoded.back().size());
    }
    // Blocks ending at byte 1,000 need ceil(1000/64)+1 = 17 reports, or 1,088 bytes.
    const std::size_t reportCount = reportCountFor(end);
    if (reportCount * kReportSize > kMacroTableCapacity) return std::nullopt;

    MacroTableImage image;
    image.reportCount = reportCount;
    image.bytes.assign(reportCount * kReportSize, 0);
    std::size_t offset = kMacroEventsStart;
    for (std::size_t m = 0; m < macros.size(); ++m) {
        const std::size_t header = m * kMacroHeaderSize;
        // An empty macro gets a header filled with kMacroNoEventsHeaderByte and no block, and
        // offset stays put.
        if (macros[m].empty()) {
            std::fill_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(header), kMacroHeaderSize,
                        kMacroNoEventsHeaderByte);
            continue;
        }
        // The header holds the block's table offset and the block opens with its event count, both
        // 16-bit little-endian.
        putLittleEndian16(image.bytes, header, offset);
        putLittleEndian16(image.bytes, offset, encoded[m].size());
        std::size_t at = offset + kMacroBlockHeaderSize;
        for (const Event& e : encoded[m]) {
            std::copy(e.begin(), e.end(), image.bytes.begin() + static_cast<std::ptrdiff_t>(at));
            at += kMacroEventSize;
        }
        offset = at;
    }
    // The trailer goes at the end of the padded buffer, not right after the last block.
    image.bytes[image.bytes.size() - 2] = kTrailerFirst;
    image.bytes[image.bytes.size() - 1] = kTrailerSecond;
    return image;
}

}  // namespace protocol
