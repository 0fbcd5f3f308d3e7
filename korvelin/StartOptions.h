#pragma once
// What Korvelin's command line selects.
#include <QStringList>

#include <string>
#include <vector>

#include "CommandLine.h"

struct StartOptions {
    bool virtualKeyboard = false;            // --virtual-keyboard: the built-in model instead of USB
    bool verbose = false;                    // --verbose: also the per-report diagnostic
    bool quitAfterConnect = false;           // end once the first connection's loading is done
    bool quitAfterShow = false;              // end once the main window is shown
    std::string reportLog;                   // --report-log FILE; empty for none
    std::vector<std::string> virtualFaults;  // --virtual-fault FAULTS, each occurrence
};

// Reads `arguments` (program name first) into `options`. Korvelin takes no positional words.
commandline::Reading readStartOptions(const QStringList& arguments, StartOptions& options);
