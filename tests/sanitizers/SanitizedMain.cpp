// The main of the sanitized tests: the program's floating-point environment
// first, as in every other test, from the sanitized build of its source.
#include "platform/FloatingPoint.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
