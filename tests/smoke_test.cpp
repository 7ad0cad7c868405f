/*
 * Builds the engine header into a test and checks StatusOk is 11.
 */
#include <gtest/gtest.h>

#include "engine/calc_state.h"

TEST(Build, Links) { EXPECT_EQ(StatusOk, 11); }
