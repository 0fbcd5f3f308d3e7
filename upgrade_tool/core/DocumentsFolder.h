#pragma once

#include <string>

namespace fimbrel {

// The user's documents folder without a trailing separator: $XDG_DOCUMENTS_DIR when set,
// else XDG_DOCUMENTS_DIR from user-dirs.dirs ($XDG_CONFIG_HOME or ~/.config), else
// $HOME/Documents. Only absolute paths count; empty when there is none (HOME unset, empty or
// relative and nothing else names the folder).
std::string DocumentsFolder();

}  // namespace fimbrel
