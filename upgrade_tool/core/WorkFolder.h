#pragma once

#include <string>

namespace fimbrel {

// The tool's working folder: the documents folder followed by "/TessaroTemp/" (trailing
// separator included; file names are appended directly). Empty when there is no documents
// folder (no usable home folder): the tool must then not run.
std::string WorkFolder();

// Deletes the folder with everything in it, read-only files and folders included. Symbolic
// links are removed, never followed. Failures are ignored.
void RemoveFolderTree(const std::string& folder);

}  // namespace fimbrel
