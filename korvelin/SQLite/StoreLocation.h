#pragma once

#include <chrono>
#include <string>

// Directory that holds the configuration database, ending in '/':
// the user's data directory ($XDG_DATA_HOME when set and absolute, else $HOME/.local/share)
// followed by "/com.tessaro.korvelin/db/". Returns "" when neither variable gives an
// absolute path. The directory is not created here.
std::string storeDirectory();

// Moves a store file that cannot be used out of the way without deleting it.
// `path` becomes "<stem>.<YYYYMMDD-HHMMSS><extension>" in the same directory (local time of
// `when`), or "<stem>.<YYYYMMDD-HHMMSS>-<n><extension>" with n = 2, 3, ... when that name is
// taken. SQLite's side files of `path` ("-journal", "-wal", "-shm"), when present, follow
// under the new name with the same endings: the moved file stays readable with its journal, and
// a new store at `path` cannot pick up a journal that belongs to the old one.
// No existing file is replaced (names are checked before the move). Returns the new path of
// the main file, or "" when nothing was moved: `path` is not a regular file, no free name was
// found, or a rename failed (side files already moved are then moved back).
[[nodiscard]] std::string moveStoreAside(const std::string& path,
                                         std::chrono::system_clock::time_point when);
