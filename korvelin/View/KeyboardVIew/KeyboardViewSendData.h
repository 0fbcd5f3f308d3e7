#pragma once

// What every download needs: the store it reads and where its reports go. Either may be missing:
// without a transport or plan (no keyboard connected in this run) every transfer is skipped; a
// store that is missing or not open is treated as each download says.

#include <span>

#include "Protocol/ReportFormat.h"

class DeviceSQLite;
class DeviceComm;
struct DownloadPlan;

struct KeyboardLink {
    DeviceSQLite* deviceDB = nullptr;
    // Sent at once, on the calling thread, when there is no plan.
    DeviceComm* deviceComm = nullptr;
    // When set, the reports are recorded into it in order, to be sent later
    // (sendDownloadPlan); nothing is sent.
    DownloadPlan* plan = nullptr;

    // True when a store is there and open.
    bool storeOpen() const;
};

// Sends, or records, the reports of one download.
class ReportSender {
public:
    explicit ReportSender(const KeyboardLink& link) : comm_(link.deviceComm), plan_(link.plan) {}
    // A command report with its reply check.
    void command(const protocol::Report& report);
    // Data reports: the first length/64 - 1 slices of `image`.
    void series(std::span<const std::uint8_t> image, std::size_t length);
    // One data report without reply.
    void data(const protocol::Report& report);
    // The protocol pause between steps of a sequence (none while nothing can be sent).
    void pause();

private:
    DeviceComm* comm_;
    DownloadPlan* plan_;
};
