#pragma once
// What the command line of the upgrade tool selects.
#include <QString>
#include <QStringList>

namespace fimbrel {

struct LaunchOptions {
    bool silent = false;           // "slient" anywhere in the lower-cased arguments
    bool virtualKeyboard = false;  // --virtual-keyboard
    QString reportLog;             // --report-log FILE; empty for none
    QStringList virtualFaults;     // --virtual-fault SPEC, each occurrence
};

// The maker's packing tool starts the tool with this word (its spelling) to run it unattended.
bool selectsSilentMode(const QStringList& arguments);

// arguments excludes the program name.
LaunchOptions parseLaunchOptions(const QStringList& arguments);

}  // namespace fimbrel
