#pragma once

#include "Core/EditResult.h"

namespace korvelin {

class KeyboardCore;

class LightingModel {
public:
    explicit LightingModel(KeyboardCore& core) : core_(core) {}

private:
    [[maybe_unused]] KeyboardCore& core_;
};

}  // namespace korvelin
