/*
 * Sends each kind of report (command, series image, data, pause) through a download plan when one
 * is set, otherwise straight through the device link; the plan always wins, and with neither set
 * nothing is sent.
 */
#include "View/KeyboardVIew/KeyboardViewSendData.h"

#include "Helper/DeviceComm.h"
#include "Helper/DownloadPlan.h"
#include "SQLite/DeviceSQLite.h"

// False when no device database is set, as well as when it is closed.
bool KeyboardLink::storeOpen() const { return deviceDB && deviceDB->isOpen(); }

void ReportSender::command(const protocol::Report& report) {
    if (plan_) {
        plan_->command(report);
    } else if (comm_) {
        comm_->sendDeviceData(report);
    }
}

void ReportSender::series(std::span<const std::uint8_t> image, std::size_t length) {
    if (plan_) {
        plan_->series(image, length);
    } else if (comm_) {
        comm_->sendDeviceData(image, length);
    }
}

void ReportSender::data(const protocol::Report& report) {
    if (plan_) {
        plan_->data(report);
    } else if (comm_) {
        comm_->sendDataReport(report);
    }
}

void ReportSender::pause() {
    if (plan_) {
        plan_->pause();
    } else if (comm_ && comm_->deviceStatus() != 0) {
        // Without a plan, the pause sleeps only while the link's device status is non-zero.
        comm_->hidSleep();
    }
}
