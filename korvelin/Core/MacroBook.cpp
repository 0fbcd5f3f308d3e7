#include "Core/MacroBook.h"

#include "Core/KeyboardCore.h"

namespace korvelin {}  // namespace korvelin
