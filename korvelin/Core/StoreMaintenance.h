#pragma once

#include "Core/EditResult.h"

namespace korvelin {

class KeyboardCore;

class StoreMaintenance {
public:
    explicit StoreMaintenance(KeyboardCore& core) : core_(core) {}

private:
    [[maybe_unused]] KeyboardCore& core_;
};

}  // namespace korvelin
