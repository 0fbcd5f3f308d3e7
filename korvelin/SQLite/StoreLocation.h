#pragma once

#include <string>

// Directory that holds the configuration database, ending in '/':
// the user's data directory ($XDG_DATA_HOME when set and absolute, else $HOME/.local/share)
// followed by "/com.tessaro.korvelin/db/". Returns "" when neither variable gives an
// absolute path. The directory is not created here.
std::string storeDirectory();
