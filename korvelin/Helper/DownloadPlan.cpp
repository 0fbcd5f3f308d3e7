/*
 * Records the reports of a download as owned copies and replays them through a DeviceComm. Each
 * recorder appends one DownloadStep and copies the caller's bytes, so the plan outlives the buffer
 * it was built from. sendDownloadPlan notes the transport's lost-transfer and connection-change
 * counters first and judges the run by whether either moved.
 */
#include "Helper/DownloadPlan.h"

#include "Helper/DeviceComm.h"

void DownloadPlan::command(std::span<const std::uint8_t> report) {
    steps.push_back({DownloadStep::Kind::Command, {report.begin(), report.end()}, 0});
}

void DownloadPlan::series(std::span<const std::uint8_t> image, std::size_t length) {
    steps.push_back({DownloadStep::Kind::Series, {image.begin(), image.end()}, length});
}

void DownloadPlan::data(std::span<const std::uint8_t> report) {
    steps.push_back({DownloadStep::Kind::Data, {report.begin(), report.end()}, 0});
}

void DownloadPlan::pause() { steps.push_back({DownloadStep::Kind::Pause, {}, 0}); }

bool sendDownloadPlan(DeviceComm& comm, const DownloadPlan& plan, const std::function<bool()>& stop) {
    // The return values of the sends are ignored; a refused or failed transfer shows only as
    // growth of this counter, e.g. 7 before and 8 after means one transfer was lost.
    const std::uint64_t lostBefore = comm.lostTransfers();
    const std::uint64_t connection = comm.connectionChanges();
    for (const DownloadStep& step : plan.steps) {
        // The rest of a download cut by a removal would reach a keyboard that lacks its start.
        if ((stop && stop()) || comm.connectionChanges() != connection) {
            return false;
        }
        switch (step.kind) {
        case DownloadStep::Kind::Command: comm.sendDeviceData(step.bytes); break;
        case DownloadStep::Kind::Series: comm.sendDeviceData(step.bytes, step.length); break;
        case DownloadStep::Kind::Data: comm.sendDataReport(step.bytes); break;
        case DownloadStep::Kind::Pause:
            if (comm.deviceStatus() != 0) {
                comm.hidSleep();
            }
            break;
        }
    }
    // Checked again because a removal during the last step is not caught by the check at the top
    // of the loop.
    return comm.lostTransfers() == lostBefore && comm.connectionChanges() == connection;
}
