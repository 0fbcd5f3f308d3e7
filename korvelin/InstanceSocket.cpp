/*
 * Works out where the single-instance socket lives: an environment variable can name it, otherwise
 * each keyboard kind gets its own default name in the runtime folder.
 */
#include "InstanceSocket.h"

#include <QLatin1String>
#include <QtGlobal>

#include "SingleInstance.h"

namespace {

constexpr auto kInstanceSocketVariable = "KORVELIN_INSTANCE_SOCKET";
constexpr auto kInstanceName = "korvelin";
constexpr auto kVirtualInstanceName = "korvelin-virtual";

}  // namespace

namespace instancesocket {

QString path(bool virtualKeyboard) {
    // An empty variable counts as unset. A set value is used for both the real and the virtual
    // keyboard, so virtualKeyboard is ignored.
    if (const QString path = qEnvironmentVariable(kInstanceSocketVariable); !path.isEmpty()) {
        return SingleInstance::absolutePath(path);
    }
    return SingleInstance::runtimePath(
        QLatin1String(virtualKeyboard ? kVirtualInstanceName : kInstanceName));
}

}  // namespace instancesocket
