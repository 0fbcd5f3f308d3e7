#include "QtTestApplication.h"

// gtest owns registered environments.
[[maybe_unused]] static ::testing::Environment* const kQtApplication =
    ::testing::AddGlobalTestEnvironment(new QtTestApplication);
