/*
 * Declares Korvelin's own options on a QCommandLineParser that commandline::addStandardOptions has
 * given the help text, lets commandline::readCommandLine parse the arguments, and only when the
 * reading says to run copies the parsed values into StartOptions.
 */
#include "StartOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

namespace {
constexpr auto kVirtualKeyboard = "virtual-keyboard";
constexpr auto kReportLog = "report-log";
constexpr auto kVerbose = "verbose";
constexpr auto kQuitAfterConnect = "quit-after-connect";
constexpr auto kQuitAfterShow = "quit-after-show";
constexpr auto kVirtualFault = "virtual-fault";
}  // namespace

commandline::Reading readStartOptions(const QStringList& arguments, StartOptions& options) {
    QCommandLineParser parser;
    commandline::addStandardOptions(
        parser, QStringLiteral("Configures the keys, macros and lighting of the 81-key keyboard.\n"
                               "One window at a time: a later start brings the running window "
                               "forward. A start while korvelinctl changes the settings without "
                               "a window waits for it, at most 45 s, and then starts (or ends with "
                               "status 1 when it is still at work)."));
    // Entries with a value name (FILE, FAULTS) take a value; the others are plain switches.
    parser.addOptions({
        {QLatin1String(kVirtualKeyboard),
         QStringLiteral("Talk to the built-in model of the keyboard instead of USB.")},
        {QLatin1String(kReportLog),
         QStringLiteral("Append one line per feature report set or got to FILE."),
         QStringLiteral("FILE")},
        {QLatin1String(kVerbose), QStringLiteral("Also print the per-report diagnostic.")},
        {QLatin1String(kQuitAfterConnect),
         QStringLiteral("Quit once the first connection's downloads are done.")},
        {QLatin1String(kQuitAfterShow), QStringLiteral("Quit once the main window is shown.")},
        {QLatin1String(kVirtualFault),
         QStringLiteral(
             "Make the virtual keyboard show these faults, separated by commas (repeatable)."),
         QStringLiteral("FAULTS")},
    });
    const commandline::Reading reading = commandline::readCommandLine(parser, arguments, false);
    // Any other reading is returned before `options` is touched, so it keeps its previous
    // contents.
    if (reading.action != commandline::Action::Run) return reading;
    options.virtualKeyboard = parser.isSet(QLatin1String(kVirtualKeyboard));
    options.verbose = parser.isSet(QLatin1String(kVerbose));
    options.quitAfterConnect = parser.isSet(QLatin1String(kQuitAfterConnect));
    options.quitAfterShow = parser.isSet(QLatin1String(kQuitAfterShow));
    // Converted to the local file-name encoding so the path can be opened through std APIs; an
    // absent option gives an empty string.
    options.reportLog = QFile::encodeName(parser.value(QLatin1String(kReportLog))).toStdString();
    // Cleared so a second call does not add to earlier faults; each occurrence stays one string,
    // and its commas are not split here.
    options.virtualFaults.clear();
    for (const QString& faults : parser.values(QLatin1String(kVirtualFault)))
        options.virtualFaults.push_back(faults.toStdString());
    return reading;
}
