#pragma once
// What the command line of the upgrade tool selects.
#include <QString>
#include <QStringList>

#include "CommandLine.h"

namespace fimbrel {

// The tool's name in its messages, --version and the names of its files outside the package.
inline constexpr auto kProgramName = "fimbrel";

struct LaunchOptions {
    bool silent = false;           // "slient" anywhere in the lower-cased arguments
    bool virtualKeyboard = false;  // --virtual-keyboard
    QString reportLog;             // --report-log FILE; empty for none
    QStringList virtualFaults;     // --virtual-fault FAULTS, each occurrence
};

// The maker's packing tool starts the tool with this word (its spelling) to run it unattended.
bool selectsSilentMode(const QStringList& arguments);

// Reads `arguments` (without the program name) into `options`. Words that are not options are
// taken as they come (the silent word among them); an argument holding the silent word is that
// word even when it starts with a dash.
commandline::Reading readLaunchOptions(const QStringList& arguments, LaunchOptions& options);

// readLaunchOptions without its verdict: what a refused command line still selects.
LaunchOptions parseLaunchOptions(const QStringList& arguments);

}  // namespace fimbrel
