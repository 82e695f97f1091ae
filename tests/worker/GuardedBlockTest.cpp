// The exhaustive check in a worker calls a routine a block of arguments at a
// time through one guarded entry: a floating-point fault raised by a call in
// the middle of a block is named at that call's argument, as in this
// process, and what the guard finds between the calls is what it finds
// call by call.
#include "accuracy/AccuracyRun.h"
#include "accuracy/SingleCheck.h"
#include "outside/OutsideRoutines.h"
#include "platform/Exceptions.h"
#include "worker/OutsideMeasurements.h"
#include "worker/WorkerRoutine.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

// What the check raises for the routine: here, or in its worker.
std::string FaultMessage(const TRoutine& routine, bool inWorker, accuracy::TSingleRange range, int threads)
{
    try {
        if (inWorker) {
            accuracy::TOutsideCheck check;
            check.SingleRange = range;
            check.Threads = threads;
            (void)worker::CheckOutside(routine, check);
        } else {
            const TRoutine here = worker::LoadedHere(routine);
            accuracy::TRunControl control;
            control.Threads = threads;
            (void)accuracy::CheckSingle({{routine.Name, TRoutineCall<float>(here)}}, range, control);
        }
    } catch (const platform::EMathError& fault) {
        return fault.what();
    }
    return "no fault";
}

// FaultsAbovePointThree's Single routine raises an invalid operation from
// the float after 0.3 upwards; ranges that put it at different places of
// its block of 64 (first, in the middle, last) and at the range's first.
TEST(GuardedBlock, FaultInsideABlockIsNamedAtItsArgumentAsInThisProcess)
{
    const std::vector<TRoutine> faulty = outside::LoadSequence(FAULTS_ABOVE_POINT_THREE);
    ASSERT_FALSE(faulty.empty());
    ASSERT_EQ(faulty[0].Precision(), TPrecision::Single);
    const std::uint64_t first = std::bit_cast<std::uint32_t>(0.3f) + 1;
    const std::string expected =
        "Invalid floating point operation in FaultsAbovePointThree (Single) at x = 0.300000042";
    for (const std::uint64_t before : {0u, 1u, 33u, 63u, 64u, 20001u}) {
        SCOPED_TRACE(before);
        const accuracy::TSingleRange range{first - before, before + 200};
        EXPECT_EQ(FaultMessage(faulty[0], false, range, 1), expected);
        EXPECT_EQ(FaultMessage(faulty[0], true, range, 1), expected);
    }
    EXPECT_EQ(FaultMessage(faulty[0], true, {first - 20001, 40000}, 4), expected);
}

}  // namespace
