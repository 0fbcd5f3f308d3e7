/*
 * Reads and answers the part of a command line that every program shares. asksForHelpOrVersion
 * scans raw argv before Qt is set up. readCommandLine runs the program's parser and reduces the
 * outcome to one Action with its error line. finishCommandLine prints what that action calls for
 * and returns the exit status.
 */
#include "CommandLine.h"

#include <QCommandLineOption>

#include <cstdio>

namespace commandline {

namespace {

constexpr auto kHelpName = "help";
constexpr auto kVersionName = "version";
constexpr auto kEndOfOptions = "--";

// Qt's own error texts are sentences; ours are lines that follow "<program>: ".
QString asLine(QString text) {
    // For example "Missing value after '-f'." becomes "missing value after '-f'".
    if (text.endsWith('.')) text.chop(1);
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text;
}

QString quotedList(const QStringList& items) {
    QStringList quoted;
    // The list a, b gives 'a', 'b'.
    for (const QString& item : items) quoted << '\'' + item + '\'';
    return quoted.join(QStringLiteral(", "));
}

void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    // Flushed at once so that the text is out before the caller exits with its status.
    std::fflush(stream);
}

}  // namespace

// KEYBOARD_HOST_VERSION is a string macro the build defines.
QString projectVersion() { return QStringLiteral(KEYBOARD_HOST_VERSION); }

void addStandardOptions(QCommandLineParser& parser, const QString& description) {
    parser.setApplicationDescription(description);
    // In this mode -help and -version read as --help and --version rather than as bundles of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QLatin1String(kHelpName)},
                                        QStringLiteral("Show this help and exit.")));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QLatin1String(kVersionName)},
                                        QStringLiteral("Show the program's version and exit.")));
}

bool asksForHelpOrVersion(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String(kEndOfOptions)) break;
        QString name = argument;
        while (name.startsWith('-')) name.remove(0, 1);
        if (name.size() == argument.size()) continue;
        if (name == QLatin1String(kHelpName) || name == QLatin1String(kVersionName) ||
            name == QLatin1String("h") || name == QLatin1String("v")) {
            return true;
        }
    }
    return false;
}

QStringList typedOptions(const QStringList& arguments, const QStringList& names) {
    QStringList typed;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String(kEndOfOptions)) break;
        if (!argument.startsWith('-') || argument.size() < 2) continue;
        // Strips one or two dashes and any =value: --bogus=1 and -bogus both give bogus.
        QString name = argument.mid(argument.startsWith(QLatin1String(kEndOfOptions)) ? 2 : 1);
        name = name.section('=', 0, 0);
        if (names.contains(name)) typed << argument;
    }
    return typed;
}

Reading readCommandLine(QCommandLineParser& parser, const QStringList& arguments, bool positionalWords) {
    Reading reading;
    reading.usage = parser.helpText();
    const bool parsed = parser.parse(arguments);
    // Unknown options are refused before anything else, even --help. They are quoted as typed, or
    // by the parser's bare names when no typed argument matches.
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
        QStringList typed = typedOptions(arguments, unknown);
        if (typed.isEmpty()) typed = unknown;
        reading.action = Action::Refuse;
        reading.error = (typed.size() == 1 ? QStringLiteral("unknown option ")
                                           : QStringLiteral("unknown options ")) +
                        quotedList(typed);
        return reading;
    }
    // Order decides: help, then version, then a parse error, then stray words.
    if (parser.isSet(QLatin1String(kHelpName))) {
        reading.action = Action::ShowHelp;
    } else if (parser.isSet(QLatin1String(kVersionName))) {
        reading.action = Action::ShowVersion;
    } else if (!parsed) {
        reading.action = Action::Refuse;
        reading.error = asLine(parser.errorText());
    } else if (!positionalWords && !parser.positionalArguments().isEmpty()) {
        const QStringList words = parser.positionalArguments();
        reading.action = Action::Refuse;
        reading.error = (words.size() == 1 ? QStringLiteral("unexpected argument ")
                                           : QStringLiteral("unexpected arguments ")) +
                        quotedList(words);
    }
    return reading;
}

int finishCommandLine(const Reading& reading, const QString& program) {
    switch (reading.action) {
    case Action::ShowHelp: write(stdout, reading.usage); return 0;
    case Action::ShowVersion: write(stdout, program + ' ' + projectVersion() + '\n'); return 0;
    case Action::Refuse:
        write(stderr, program + QStringLiteral(": ") + reading.error + '\n' + reading.usage);
        return kUsageStatus;
    // Run prints nothing and gives 0, and the caller goes on to run.
    case Action::Run: break;
    }
    return 0;
}

}  // namespace commandline
