// Puts the whole machine back to its power-on state around each test.
#pragma once

#include <gtest/gtest.h>

#include "support/machine_reset.h"

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetMachine(); }
    void TearDown() override { ResetMachine(); }
};
