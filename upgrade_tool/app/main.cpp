// fimbrel: the firmware upgrade tool. Its settings, skin and firmware travel in a package
// appended to this executable.
#include "AppIcon.h"
#include "CFimbrelApp.h"
#include "CommandLine.h"
#include "LaunchOptions.h"

#include <QApplication>

namespace {
// Linux's link to the running executable; it names the file itself however the program was
// started, unlike argv[0].
constexpr const char* kOwnExecutable = "/proc/self/exe";
}  // namespace

int main(int argc, char** argv) {
    if (commandline::asksForHelpOrVersion(argc, argv)) {
        // A QCoreApplication needs no window system, so help and version text works without a
        // display; it is destroyed at the end of this block, before the QApplication below is
        // made, since Qt allows one application object at a time.
        const QCoreApplication textOnly(argc, argv);
        QStringList arguments = QCoreApplication::arguments();
        if (!arguments.isEmpty()) arguments.removeFirst();
        fimbrel::LaunchOptions options;
        if (const commandline::Reading reading = fimbrel::readLaunchOptions(arguments, options);
            reading.action != commandline::Action::Run) {
            return commandline::finishCommandLine(reading, QLatin1String(fimbrel::kProgramName));
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QLatin1String(fimbrel::kProgramName));
    QApplication::setApplicationVersion(commandline::projectVersion());
    QApplication::setWindowIcon(fimbrel::appIcon());
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    fimbrel::LaunchOptions options;
    if (const commandline::Reading reading = fimbrel::readLaunchOptions(arguments, options);
        reading.action != commandline::Action::Run) {
        return commandline::finishCommandLine(reading, QLatin1String(fimbrel::kProgramName));
    }
    CFimbrelApp fimbrelApp(arguments, kOwnExecutable);
    // InitInstance's result becomes the process exit code.
    return fimbrelApp.InitInstance();
}
