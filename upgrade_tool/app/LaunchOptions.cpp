#include "LaunchOptions.h"

namespace fimbrel {

namespace {
constexpr auto kSilentWord = "slient";
constexpr auto kVirtualKeyboard = "--virtual-keyboard";
constexpr auto kReportLog = "--report-log";
constexpr auto kVirtualFault = "--virtual-fault";
}  // namespace

bool selectsSilentMode(const QStringList& arguments) {
    return arguments.join(' ').toLower().contains(QLatin1String(kSilentWord));
}

LaunchOptions parseLaunchOptions(const QStringList& arguments) {
    LaunchOptions options;
    options.silent = selectsSilentMode(arguments);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String(kVirtualKeyboard)) {
            options.virtualKeyboard = true;
        } else if (arguments[i] == QLatin1String(kReportLog) && i + 1 < arguments.size()) {
            options.reportLog = arguments[++i];
        } else if (arguments[i].startsWith(QLatin1String(kReportLog) + '=')) {
            options.reportLog =
                arguments[i].mid(qsizetype(std::char_traits<char>::length(kReportLog)) + 1);
        } else if (arguments[i] == QLatin1String(kVirtualFault) && i + 1 < arguments.size()) {
            options.virtualFaults.append(arguments[++i]);
        } else if (arguments[i].startsWith(QLatin1String(kVirtualFault) + '=')) {
            options.virtualFaults.append(
                arguments[i].mid(qsizetype(std::char_traits<char>::length(kVirtualFault)) + 1));
        }
    }
    return options;
}

}  // namespace fimbrel
