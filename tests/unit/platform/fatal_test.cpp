// The fatal stop: the routine's name and a line end on standard error, exit status 1.
#include <gtest/gtest.h>

#include "platform/fatal.h"

TEST(FatalDeathTest, WritesTheRoutineAndExitsWithOne) {
    EXPECT_EXIT(fatalStop("malloc"), testing::ExitedWithCode(1), "^malloc\n$");
    EXPECT_EXIT(fatalStop("realloc"), testing::ExitedWithCode(1), "^realloc\n$");
}
