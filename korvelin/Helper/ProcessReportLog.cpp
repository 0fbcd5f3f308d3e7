/*
 * Holds the process-wide hidshared::ReportLog in a static shared pointer guarded by a static
 * mutex. Readers get a shared copy, so a log they hold stays alive after it is replaced or closed.
 */
#include "Helper/ProcessReportLog.h"

#include <mutex>

namespace {

std::mutex& processLogMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<hidshared::ReportLog>& processLogSlot() {
    static std::shared_ptr<hidshared::ReportLog> log;
    return log;
}

}  // namespace

std::shared_ptr<hidshared::ReportLog> processReportLog() {
    std::lock_guard lock(processLogMutex());
    return processLogSlot();
}

bool openProcessReportLog(const std::string& path, std::string& error) {
    // The file is opened before the lock is taken; on failure the null result still replaces any
    // earlier log.
    std::shared_ptr<hidshared::ReportLog> log = hidshared::ReportLog::open(path, error);
    std::lock_guard lock(processLogMutex());
    processLogSlot() = log;
    return log != nullptr;
}

void closeProcessReportLog() {
    std::lock_guard lock(processLogMutex());
    processLogSlot().reset();
}
