#pragma once

// The reports of one download, recorded in the order they are to go out, so that a download can
// be built from the store on one thread and sent on another. Sending a plan makes exactly the
// transfers and pauses the download would have made had it been sent at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class DeviceComm;

struct DownloadStep {
    enum class Kind {
        Command,  // a command report with its reply check (DeviceComm::sendDeviceData(report))
        Series,   // data reports cut from an image (DeviceComm::sendDeviceData(image, length))
        Data,     // one data report without reply (DeviceComm::sendDataReport)
        Pause,    // the protocol pause between steps, skipped while the keyboard is absent
    };
    Kind kind = Kind::Pause;
    std::vector<std::uint8_t> bytes;  // the report, or the image of a series
    std::size_t length = 0;           // series only: the length DeviceComm cuts the image by
    bool operator==(const DownloadStep&) const = default;
};

struct DownloadPlan {
    std::vector<DownloadStep> steps;

    bool empty() const { return steps.empty(); }
    void command(std::span<const std::uint8_t> report);
    void series(std::span<const std::uint8_t> image, std::size_t length);
    void data(std::span<const std::uint8_t> report);
    void pause();
    bool operator==(const DownloadPlan&) const = default;
};

// Sends every step of `plan` through `comm`, in order. A failed transfer does not stop the later
// steps (the transport refuses each while the keyboard is absent), as when the download was sent
// at once. `stop` (may be empty) is asked before each step: once it answers true the remaining
// steps are skipped, as they are once the keyboard was removed or the transport re-pointed
// (DeviceComm::connectionChanges). True when no transfer was lost (DeviceComm::lostTransfers),
// none was skipped and the connection stayed the same.
bool sendDownloadPlan(DeviceComm& comm, const DownloadPlan& plan,
                      const std::function<bool()>& stop = {});
