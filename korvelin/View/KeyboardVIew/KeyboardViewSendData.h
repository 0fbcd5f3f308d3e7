#pragma once

// What every download needs from the controller: the store it reads and the transport it
// sends through. Either may be missing: without a transport (no keyboard connected in this
// run) every transfer is skipped; a store that is missing or not open is treated as below.

#include <span>

#include "Protocol/ReportFormat.h"

class DeviceSQLite;
class DeviceComm;

struct KeyboardLink {
    DeviceSQLite* deviceDB = nullptr;
    DeviceComm* deviceComm = nullptr;

    // True when a store is there and open.
    bool storeOpen() const;
};

// Sends the reports of one download, skipping every transfer when there is no transport.
class ReportSender {
public:
    explicit ReportSender(DeviceComm* comm) : comm_(comm) {}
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
};
