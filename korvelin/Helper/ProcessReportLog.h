#pragma once

// The report log of the process (--report-log): every DeviceComm without a log of its own
// writes its transfers to it.

#include <memory>
#include <string>

#include "hidshared/ReportLog.h"

// The process-wide log; nullptr when none is open.
std::shared_ptr<hidshared::ReportLog> processReportLog();

// Opens `path` for appending as the process-wide log, replacing any earlier one. On failure
// there is no process-wide log and `error` holds one line naming the path and the reason.
bool openProcessReportLog(const std::string& path, std::string& error);

void closeProcessReportLog();
