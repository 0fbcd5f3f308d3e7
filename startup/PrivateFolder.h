#pragma once

#include <QString>

// The folders where a program keeps what only its own user may reach: the one-instance lock
// and socket. POSIX; Qt Core for the paths.
namespace private_folder {

// The longest path a local socket can be bound to (the socket address's path, less its ending
// zero).
qsizetype maxSocketPathLength();

// True when `folder` is an absolute path to a directory, not a symbolic link, owned by this
// user and closed to everyone else (no permission bits for group or others).
bool isPrivate(const QString& folder);

// This user's own folder for sockets and locks, "keyboard-host-runtime" in the user's cache
// folder ($XDG_CACHE_HOME when absolute, else .cache in the home folder), made with mode 700
// when missing. Empty when it cannot be made private.
QString ownFolder();

// $XDG_RUNTIME_DIR when it is private, else ownFolder(). A relative, foreign or open runtime
// folder is never used, and neither is a shared name in the temporary folder.
QString runtimeFolder();

}  // namespace private_folder
