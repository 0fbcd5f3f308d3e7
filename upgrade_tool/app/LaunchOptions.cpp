/*
 * Parses the tool's command line with QCommandLineParser, treating any argument that contains the
 * silent word as that word rather than as an option. Silent mode is decided by a plain text search
 * over all arguments, whether or not the parser accepts the rest.
 */
#include "LaunchOptions.h"

#include <QCommandLineParser>

namespace fimbrel {

namespace {
constexpr auto kSilentWord = "slient";
constexpr auto kVirtualKeyboard = "virtual-keyboard";
constexpr auto kReportLog = "report-log";
constexpr auto kVirtualFault = "virtual-fault";

// The match is case-insensitive, so "/SLIENT" and "-Slient" both count.
bool holdsSilentWord(const QString& argument) {
    return argument.contains(QLatin1String(kSilentWord), Qt::CaseInsensitive);
}

void addOptions(QCommandLineParser& parser) {
    commandline::addStandardOptions(
        parser, QStringLiteral("Writes the firmware carried in this tool into the keyboard."));
    parser.addOptions({
        {QLatin1String(kVirtualKeyboard),
         QStringLiteral("Upgrade the built-in model of the keyboard instead of USB.")},
        {QLatin1String(kReportLog),
         QStringLiteral("Append one line per feature report set or got to FILE."),
         QStringLiteral("FILE")},
        {QLatin1String(kVirtualFault),
         QStringLiteral(
             "Make the virtual keyboard show these faults, separated by commas (repeatable)."),
         QStringLiteral("FAULTS")},
    });
    // The word is registered as a positional argument only so that the help text lists it; silent
    // mode never depends on where the word stands.
    parser.addPositionalArgument(
        QLatin1String(kSilentWord),
        QStringLiteral("Upgrade at once, unattended, and exit with the run's result code (any "
                       "argument holding the word, in any case, e.g. /SLIENT)."),
        QStringLiteral("[slient]"));
}

}  // namespace

bool selectsSilentMode(const QStringList& arguments) {
    // Example: {"/SLIENT", "--virtual-keyboard"} joins to "/slient --virtual-keyboard", which
    // contains the word.
    return arguments.join(' ').toLower().contains(QLatin1String(kSilentWord));
}

commandline::Reading readLaunchOptions(const QStringList& arguments, LaunchOptions& options) {
    // This is set before parsing, so it holds even when the command line is refused.
    options.silent = selectsSilentMode(arguments);
    // The parser expects the program name first, as in argv.
    QStringList words = QStringList{QLatin1String(kProgramName)} + arguments;
    for (;;) {
        // A fresh parser is made for each attempt, so no state from a refused reading carries
        // over.
        QCommandLineParser parser;
        addOptions(parser);
        const commandline::Reading reading = commandline::readCommandLine(parser, words, true);
        if (reading.action == commandline::Action::Refuse) {
            // The silent word dressed as an option ("-slient") is still the word: read again
            // without it.
            const QStringList unknown = commandline::typedOptions(words, parser.unknownOptionNames());
            qsizetype removed = 0;
            for (const QString& argument : unknown) {
                if (holdsSilentWord(argument) && words.removeOne(argument)) ++removed;
            }
            // Each retry has removed at least one word, so the loop ends. If no unknown option
            // held the word, the refusal is returned as it is.
            if (removed > 0) continue;
        }
        if (reading.action == commandline::Action::Run) {
            // The other options are read only from an accepted command line; otherwise they keep
            // their defaults.
            options.virtualKeyboard = parser.isSet(QLatin1String(kVirtualKeyboard));
            options.reportLog = parser.value(QLatin1String(kReportLog));
            options.virtualFaults = parser.values(QLatin1String(kVirtualFault));
        }
        return reading;
    }
}

LaunchOptions parseLaunchOptions(const QStringList& arguments) {
    LaunchOptions options;
    readLaunchOptions(arguments, options);
    return options;
}

}  // namespace fimbrel
