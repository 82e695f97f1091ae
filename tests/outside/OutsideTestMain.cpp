// The program's own start, as far as these tests need it: the floating-point
// environment, then the check's child mode, since the check runs the test
// program itself as its child, and only then the tests.
#include "worker/WorkerChild.h"
#include "outside/RoutineCheck.h"
#include "platform/FloatingPoint.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    if (outside::IsCheckChild(argc, argv))
        return outside::RunCheckChild(argc, argv);
    // And a worker measuring a routine from outside.
    if (worker::IsWorker(argc, argv))
        return worker::RunWorker(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
