#include "Core/SchemeModel.h"

#include "Core/KeyboardCore.h"

namespace korvelin {}  // namespace korvelin
