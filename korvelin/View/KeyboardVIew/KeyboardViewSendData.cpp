#include "View/KeyboardVIew/KeyboardViewSendData.h"

#include "Helper/DeviceComm.h"
#include "SQLite/DeviceSQLite.h"

bool KeyboardLink::storeOpen() const { return deviceDB && deviceDB->isOpen(); }

void ReportSender::command(const protocol::Report& report) {
    if (comm_) comm_->sendDeviceData(report);
}

void ReportSender::series(std::span<const std::uint8_t> image, std::size_t length) {
    if (comm_) comm_->sendDeviceData(image, length);
}

void ReportSender::data(const protocol::Report& report) {
    if (comm_) comm_->sendDataReport(report);
}

void ReportSender::pause() {
    if (comm_ && comm_->deviceStatus() != 0) comm_->hidSleep();
}
