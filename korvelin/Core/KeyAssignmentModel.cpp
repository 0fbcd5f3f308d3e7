#include "Core/KeyAssignmentModel.h"

#include "Core/KeyboardCore.h"

namespace korvelin {}  // namespace korvelin
