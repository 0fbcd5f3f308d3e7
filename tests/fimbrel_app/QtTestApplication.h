#pragma once
// One QApplication for a whole test program, created before the first test and destroyed after
// the last one (before static destruction, which Qt does not survive).
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

class QtTestApplication : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "fimbrel_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};
