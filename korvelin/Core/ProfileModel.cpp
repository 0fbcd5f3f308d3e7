#include "Core/ProfileModel.h"

#include "Core/KeyboardCore.h"

namespace korvelin {}  // namespace korvelin
