// The program's own start, as far as the tests of routines from outside
// need it: the floating-point environment, then the internal modes, since
// the check and the workers run the test program itself as their child,
// and only then the tests.
#include "platform/FloatingPoint.h"
#include "worker/WorkerChild.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    if (const std::optional<int> status = worker::RunInternalMode(argc, argv))
        return *status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
