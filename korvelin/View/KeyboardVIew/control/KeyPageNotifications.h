#pragma once

// Transitional: the names moved to NotificationNames.h.
#include "View/KeyboardVIew/control/NotificationNames.h"

namespace keypage {
using namespace notify;
}
