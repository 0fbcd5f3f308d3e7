#include "Core/LightingModel.h"

#include "Core/KeyboardCore.h"

namespace korvelin {}  // namespace korvelin
