#pragma once
// The standard part of a command line: --help, --version, and the refusal of an unknown option
// or a stray argument. Each program adds its own options to a QCommandLineParser, reads it
// with readCommandLine and, unless it is to run, ends with finishCommandLine's status.
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace commandline {

// Exit status of a start refused for its command line.
inline constexpr int kUsageStatus = 2;

// What a program does once its command line is read.
enum class Action { Run, ShowHelp, ShowVersion, Refuse };

struct Reading {
    Action action = Action::Run;
    QString error;  // with Refuse: one line naming the fault, without program name or newline
    QString usage;  // the help text: the usage line and every option with its meaning
};

// The version of the programs, as the build names it ("1.0.0").
QString projectVersion();

// Sets up `parser` for a program: its description, --help (-h) and --version (-v), and long
// options that may also be written with one dash.
void addStandardOptions(QCommandLineParser& parser, const QString& description);

// Parses `arguments` (program name first). Arguments that do not start with a dash are left to
// the caller in parser.positionalArguments() when `positionalWords` is true and refused
// otherwise. --help and --version win over every other fault but an unknown option.
Reading readCommandLine(QCommandLineParser& parser, const QStringList& arguments, bool positionalWords);

// The options in `arguments` (program name first, up to a lone "--") whose name is one of
// `names` (as QCommandLineParser::unknownOptionNames gives them), as they were typed: "-bogus",
// "--bogus=1".
QStringList typedOptions(const QStringList& arguments, const QStringList& names);

// Whether `argv` asks for --help or --version (either spelling, up to a lone "--"). Such a
// command line is read before the window system is opened, so that it is answered on a machine
// without a display too.
bool asksForHelpOrVersion(int argc, const char* const* argv);

// Answers a reading that is not Run: the help text on stdout (status 0), "<program> <version>"
// on stdout (status 0), or "<program>: <error>" then the usage on stderr (kUsageStatus).
// Returns the exit status.
int finishCommandLine(const Reading& reading, const QString& program);

}  // namespace commandline
