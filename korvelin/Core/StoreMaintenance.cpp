#include "Core/StoreMaintenance.h"

#include "Core/KeyboardCore.h"

namespace korvelin {}  // namespace korvelin
