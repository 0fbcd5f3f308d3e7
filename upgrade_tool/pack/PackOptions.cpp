/*
 * Turns fimbrel-pack's arguments into PackOptions with QCommandLineParser: the shared standard
 * options are read first, then the positional words choose between the hex2bin conversion and
 * packing, and each broken rule returns the reading marked Refuse with a message instead of
 * filling options.
 */
#include "PackOptions.h"

#include <QCommandLineParser>
#include <QFile>

namespace {

constexpr auto kTool = "tool";
constexpr auto kFrom = "from";
constexpr auto kOut = "out";
constexpr auto kHexToBin = "hex2bin";
constexpr qsizetype kHexToBinWords = 3;  // the word and its two files

// QFile::encodeName gives the argument in the local 8-bit file-name encoding used by the standard
// library calls.
std::string fileName(const QString& argument) { return QFile::encodeName(argument).toStdString(); }

// Keeps the rest of the reading and marks it Refuse with the given message.
commandline::Reading refused(commandline::Reading reading, const QString& error) {
    reading.action = commandline::Action::Refuse;
    reading.error = error;
    return reading;
}

}  // namespace

commandline::Reading readPackOptions(const QStringList& arguments, PackOptions& options) {
    QCommandLineParser parser;
    commandline::addStandardOptions(
        parser, QStringLiteral("Appends an upgrade package to the upgrade tool, or converts "
                               "Intel HEX.\n"
                               "  fimbrel-pack --tool FIMBREL --from FOLDER --out PACKED\n"
                               "  fimbrel-pack hex2bin IN.hex OUT.bin   (prints the conversion "
                               "code; the exit status is that code)"));
    parser.addOptions({
        {QLatin1String(kTool), QStringLiteral("The upgrade tool to pack."), QStringLiteral("FIMBREL")},
        {QLatin1String(kFrom), QStringLiteral("The folder whose files make the package."),
         QStringLiteral("FOLDER")},
        {QLatin1String(kOut), QStringLiteral("The packed tool to write."), QStringLiteral("PACKED")},
    });
    parser.addPositionalArgument(QLatin1String(kHexToBin),
                                 QStringLiteral("Convert IN.hex into the binary OUT.bin."),
                                 QStringLiteral("[hex2bin IN.hex OUT.bin]"));
    const commandline::Reading reading = commandline::readCommandLine(parser, arguments, true);
    // Any reading other than Run is passed back unchanged, with options left untouched.
    if (reading.action != commandline::Action::Run) return reading;

    const QStringList words = parser.positionalArguments();
    const QStringList packing = {QLatin1String(kTool), QLatin1String(kFrom), QLatin1String(kOut)};
    if (!words.isEmpty() && words.first() == QLatin1String(kHexToBin)) {
        // The word counts itself: "hex2bin a.hex" is two words and is refused.
        if (words.size() != kHexToBinWords)
            return refused(reading, QStringLiteral("hex2bin takes IN.hex and OUT.bin"));
        // Packing options are refused here instead of being ignored.
        for (const QString& option : packing) {
            if (parser.isSet(option))
                return refused(reading, QStringLiteral("hex2bin takes no --") + option);
        }
        options.task = PackOptions::Task::HexToBin;
        options.hexIn = fileName(words[1]);
        options.binOut = fileName(words[2]);
        return reading;
    }
    // Any other positional word is refused, whatever options come with it.
    if (!words.isEmpty())
        return refused(reading, QStringLiteral("unexpected argument '") + words.first() + '\'');
    QStringList missing;
    for (const QString& option : packing) {
        // An option that is absent or given an empty value counts as missing; all missing ones are
        // named at once, e.g. "packing needs --from, --out".
        if (parser.value(option).isEmpty()) missing << QStringLiteral("--") + option;
    }
    if (!missing.isEmpty())
        return refused(reading, QStringLiteral("packing needs ") + missing.join(QStringLiteral(", ")));
    options.task = PackOptions::Task::Pack;
    options.tool = fileName(parser.value(QLatin1String(kTool)));
    options.from = fileName(parser.value(QLatin1String(kFrom)));
    options.out = fileName(parser.value(QLatin1String(kOut)));
    return reading;
}
