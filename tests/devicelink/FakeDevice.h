/*
 * Supplies test doubles for the HID transport: FakeDevice answers property lookups from a map and
 * feature transfers under scripted rules, and CountingSleeper records requested pauses instead of
 * sleeping. Every set and get is appended to `transfers` before it is judged, so failed transfers
 * are logged too, and setCount and getCount are both derived from that one log.
 */
#pragma once

// A scripted HID interface for transport and monitor tests: records every transfer, answers
// gets from a queue of replies and fails chosen transfers.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Helper/HIDDevice.h"
#include "Helper/Sleeper.h"

// One logged transfer; gets are logged with no bytes.
struct Transfer {
    bool isSet;
    std::vector<std::uint8_t> bytes;
};

class FakeDevice : public HIDDeviceHandle {
public:
    std::map<std::string, HIDPropertyValue, std::less<>> properties;
    std::vector<Transfer> transfers;
    std::vector<std::uint8_t> replyStatus;   // byte 3 of successive replies (then 0)
    std::optional<std::size_t> replyLength;  // shortens every reply
    std::set<std::size_t> failingSets;       // 0-based numbers of sets that fail
    bool failGets = false;

    std::optional<HIDPropertyValue> property(std::string_view key) const override {
        const auto it = properties.find(key);
        return it == properties.end() ? std::nullopt : std::optional<HIDPropertyValue>(it->second);
    }

    bool setFeatureReport(std::uint8_t reportId, std::span<const std::uint8_t> payload) override {
        // Numbered by the sets already logged, so the first set is 0 and failingSets matches sets
        // in call order.
        const std::size_t number = setCount();
        transfers.push_back({true, {payload.begin(), payload.end()}});
        // Only report ID 4 succeeds; a set with any other ID fails but is still logged.
        return reportId == 4 && !failingSets.count(number);
    }

    std::optional<std::size_t> getFeatureReport(std::uint8_t reportId,
                                                std::span<std::uint8_t> payload) override {
        transfers.push_back({false, {}});
        if (failGets || reportId != 4) return std::nullopt;
        std::fill(payload.begin(), payload.end(), 0);
        // The buffer must hold at least four bytes; each reply is zeroed, then byte 3 takes the
        // next queued status, or 0 once the queue is empty.
        payload[3] = replyStatus.empty() ? 0 : replyStatus.front();
        if (!replyStatus.empty()) replyStatus.erase(replyStatus.begin());
        // The full buffer is reported as read unless replyLength overrides it.
        return replyLength.value_or(payload.size());
    }

    std::size_t setCount() const {
        return static_cast<std::size_t>(std::count_if(transfers.begin(), transfers.end(),
                                                      [](const Transfer& t) { return t.isSet; }));
    }
    std::size_t getCount() const { return transfers.size() - setCount(); }
};

class CountingSleeper : public Sleeper {
public:
    std::vector<std::chrono::nanoseconds> pauses;
    // Records each requested duration and returns at once.
    void pause(std::chrono::nanoseconds d) override { pauses.push_back(d); }
};
