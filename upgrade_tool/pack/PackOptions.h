#pragma once
// What fimbrel-pack's command line selects.
#include <QStringList>

#include <string>

#include "CommandLine.h"

struct PackOptions {
    enum class Task { Pack, HexToBin };
    Task task = Task::Pack;
    // Pack: the upgrade tool, the folder whose files make the package, and the packed tool.
    std::string tool;
    std::string from;
    std::string out;
    // HexToBin: the Intel HEX file and the binary written from it.
    std::string hexIn;
    std::string binOut;
};

// Reads `arguments` (program name first) into `options`: either the three options of packing,
// or the word "hex2bin" with its two files.
commandline::Reading readPackOptions(const QStringList& arguments, PackOptions& options);
