// Every test runs, as every command of the program does, under the program's
// x87 control word with the floating-point error handler installed.
#include "platform/FloatingPoint.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
