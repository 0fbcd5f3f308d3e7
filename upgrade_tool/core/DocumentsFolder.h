#pragma once

#include <string>

namespace fimbrel {

// The user's documents folder without a trailing separator: $XDG_DOCUMENTS_DIR when set,
// else XDG_DOCUMENTS_DIR from user-dirs.dirs ($XDG_CONFIG_HOME or ~/.config), else
// $HOME/Documents.
std::string DocumentsFolder();

}  // namespace fimbrel
