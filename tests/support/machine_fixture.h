// Puts the whole machine back to its power-on state around each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/machine.h"

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override { MachineReset(); }
    void TearDown() override { MachineReset(); }
};
