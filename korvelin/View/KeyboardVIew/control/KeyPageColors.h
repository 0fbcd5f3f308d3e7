#pragma once

// Transitional: the colours moved to Palette.h.
#include "View/KeyboardVIew/control/Palette.h"

namespace keypage {
using namespace palette;
}
