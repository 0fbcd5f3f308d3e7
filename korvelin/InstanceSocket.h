#pragma once
// Where Korvelin's one-instance socket lives: the window listens there, and the command line
// looks there for a running window before it touches the store.
#include <QString>

namespace instancesocket {

// The socket path of the Korvelin instance on the virtual keyboard or on the real one. When
// KORVELIN_INSTANCE_SOCKET is set and not empty it names the socket (an absolute path, or a name
// placed in the private runtime folder) in place of "korvelin-<user id>" or, on the virtual
// keyboard, "korvelin-virtual-<user id>" in the runtime folder; tests use it to keep apart from
// each other and from a real instance.
QString path(bool virtualKeyboard);

}  // namespace instancesocket
