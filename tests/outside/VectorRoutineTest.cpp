// Vector functions as routines: added by name or by --library, checked to
// run on this processor, and measured in a worker with every lane its own
// argument, which gives the figures of the same function called with one
// argument broadcast to every lane; a result that depends on its lane ends
// the measurement naming the lane and the argument.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/AccuracyRun.h"
#include "accuracy/SingleCheck.h"
#include "outside/LibraryFunction.h"
#include "outside/OutsideErrors.h"
#include "outside/VectorNames.h"
#include "variants/RoutineRegistry.h"
#include "worker/OutsideMeasurements.h"
#include "worker/WorkerRoutine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

using namespace accuracy;

namespace {

const std::string Library = PLANTED_VECTOR_LIBRARY;

std::uint64_t IndexOf(float x) { return std::bit_cast<std::uint32_t>(x); }

bool RunsAvx512()
{
    return !outside::MissingSet(outside::SetBit(outside::TInstructionSet::AVX512F), outside::ThisProcessor());
}

TEST(VectorRoutine, LibraryAddsExactlyItsArcCosFunctionsEachOnce)
{
    std::string warning;
    const std::vector<TRoutine> routines =
        outside::LoadLibraryArcCos(Library, {}, outside::DefaultCallTimeLimit, &warning);
    struct TExpected {
        const char* Name;
        TPrecision Precision;
        int Lanes;
        TRoutineKind Kind;
    };
    std::vector<TExpected> expected = {
        {"_ZGVbN2v_planted_acos", TPrecision::Double, 2, TRoutineKind::VectorFunction},
        {"_ZGVbN4v_lanebound_acosf", TPrecision::Single, 4, TRoutineKind::VectorFunction},
        {"_ZGVbN4v_planted_acosf", TPrecision::Single, 4, TRoutineKind::VectorFunction},
        {"_ZGVdN8v_planted_acosf", TPrecision::Single, 8, TRoutineKind::VectorFunction},
        {"_ZGVeN16v_planted_acosf", TPrecision::Single, 16, TRoutineKind::VectorFunction},
        {"planted_acosf", TPrecision::Single, 1, TRoutineKind::LibraryFunction},
    };
    if (!RunsAvx512()) {
        expected.erase(expected.begin() + 4);
        EXPECT_NE(warning.find("_ZGVeN16v_planted_acosf"), std::string::npos) << warning;
    }
    ASSERT_EQ(routines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(routines[i].Name, expected[i].Name);
        EXPECT_EQ(routines[i].Precision(), expected[i].Precision);
        EXPECT_EQ(routines[i].Lanes, expected[i].Lanes);
        EXPECT_EQ(routines[i].Kind, expected[i].Kind);
        EXPECT_EQ(routines[i].Source, Library + ":" + expected[i].Name);
    }
    // The alias is the same function, named once.
    EXPECT_EQ(routines.back().Aliases, std::vector<std::string>{"planted_acosf32"});

    // A name the registry holds is prefixed with the library's stem.
    const std::vector<TRoutine> again =
        outside::LoadLibraryArcCos(Library, {"planted_acosf"}, outside::DefaultCallTimeLimit);
    EXPECT_EQ(again.back().Name, "libplanted_vector_planted_acosf");
}

TEST(VectorRoutine, FunctionGivesItsLanesByNameOrByLanesGiven)
{
    const TRoutine byName = outside::LoadLibraryFunction(Library + ":_ZGVdN8v_planted_acosf:single");
    EXPECT_EQ(byName.Kind, TRoutineKind::VectorFunction);
    EXPECT_EQ(byName.Lanes, 8);
    const TRoutine named = outside::LoadLibraryFunction("mine=" + Library + ":_ZGVbN4v_planted_acosf:single:4");
    EXPECT_EQ(named.Name, "mine");
    EXPECT_EQ(named.Lanes, 4);
    // The lanes and the precision the name says cannot be given otherwise.
    EXPECT_THROW(outside::LoadLibraryFunction(Library + ":_ZGVbN4v_planted_acosf:single:8"), outside::EUsageError);
    EXPECT_THROW(outside::LoadLibraryFunction(Library + ":_ZGVbN2v_planted_acos:single"), outside::EUsageError);
    EXPECT_THROW(outside::LoadLibraryFunction(Library + ":_ZGVbM4v_planted_acosf:single"), outside::EUsageError);
    EXPECT_THROW(outside::LoadLibraryFunction(Library + ":planted_acosf:extended:4"), outside::EUsageError);
}

TEST(VectorRoutine, AFunctionOfASetTheProcessorLacksIsRefusedNamingIt)
{
    // This processor as one with AVX but neither AVX2 nor AVX-512 would be.
    outside::TProcessorFeatures avxOnly = outside::ThisProcessor();
    avxOnly.Leaf7Ebx &= ~((1u << 5) | (1u << 16));
    outside::FakeProcessor(&avxOnly);
    std::string message;
    try {
        (void)outside::LoadLibraryFunction(Library + ":_ZGVdN8v_planted_acosf:single");
    } catch (const outside::ERefused& e) {
        message = e.what();
    }
    std::string warning;
    const std::vector<TRoutine> routines =
        outside::LoadLibraryArcCos(Library, {}, outside::DefaultCallTimeLimit, &warning);
    outside::FakeProcessor(nullptr);
    EXPECT_EQ(message,
              "routine _ZGVdN8v_planted_acosf (Single) refused: it needs AVX2, which this processor does "
              "not have");
    EXPECT_EQ(routines.size(), 4u);
    for (const TRoutine& routine : routines)
        EXPECT_LE(routine.Lanes, 4) << routine.Name;
    EXPECT_NE(warning.find("2 arccos functions need an instruction set this processor lacks and are left out: "
                           "_ZGVdN8v_planted_acosf, _ZGVeN16v_planted_acosf"),
              std::string::npos)
        << warning;
}

// 200,000 floats around 0.25, where the 8-lane function errs: a multiple of
// every lane count.
const TSingleRange Slice{IndexOf(0.25f) - 100000, 200000};

TEST(VectorRoutine, WorkerMeasuresEveryLaneAsTheBroadcastCallAndFindsThePlant)
{
    const TRoutine planted = outside::LoadLibraryFunction(Library + ":_ZGVdN8v_planted_acosf:single");
    const TRoutine exact = outside::LoadLibraryFunction(Library + ":_ZGVbN4v_planted_acosf:single");
    TRoutineRegistry inWorkers({planted, exact});
    TAccuracyOptions options;
    options.Precisions.Set(TPrecision::Double, false);
    options.Precisions.Set(TPrecision::Extended, false);
    options.SingleRange = Slice;
    options.Routines = &inWorkers;
    options.CheckOutside = worker::CheckOutside;
    const std::vector<TAccuracyRow> measured = RunAccuracy(options, {});
    ASSERT_EQ(measured.size(), 2u);

    // The same code called here one argument at a time, broadcast to every
    // lane, lane 0 read: no Block.
    const TRoutine plantedHere = worker::LoadedHere(planted);
    const TRoutine exactHere = worker::LoadedHere(exact);
    const std::vector<TAccuracyRoutine<float>> broadcast = {{"planted", TRoutineCall<float>(plantedHere), {}},
                                                            {"exact", TRoutineCall<float>(exactHere), {}}};
    const std::vector<TAccuracyRow> expected = CheckSingle(broadcast, Slice, TRunControl{});
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(measured[k].Failed()) << measured[k].Error;
        EXPECT_EQ(measured[k].Arguments, Slice.Count);
        EXPECT_EQ(measured[k].NotCorrectlyRounded, expected[k].NotCorrectlyRounded);
        EXPECT_EQ(measured[k].MaxStoredUlps, expected[k].MaxStoredUlps);
        EXPECT_EQ(measured[k].MaxStoredArgument, expected[k].MaxStoredArgument);
    }
    // One wrong float more than the exact lanes', and the largest error at
    // the plant's argument.
    EXPECT_EQ(measured[0].NotCorrectlyRounded, measured[1].NotCorrectlyRounded + 1);
    EXPECT_EQ(measured[0].MaxStoredArgument, 0.25L);
    EXPECT_GT(measured[0].MaxStoredUlps, 0.5L);
    EXPECT_GT(measured[0].MaxStoredUlps, measured[1].MaxStoredUlps);
}

TEST(VectorRoutine, AResultThatDependsOnItsLaneIsARowOfItsOwnNamingLaneAndArgument)
{
    const TRoutine laneBound = outside::LoadLibraryFunction(Library + ":_ZGVbN4v_lanebound_acosf:single");
    const TRoutine exact = outside::LoadLibraryFunction(Library + ":_ZGVbN4v_planted_acosf:single");
    TRoutineRegistry inWorkers({laneBound, exact});
    TAccuracyOptions options;
    options.Precisions.Set(TPrecision::Double, false);
    options.Precisions.Set(TPrecision::Extended, false);
    // Above 0.5, where lane 3 errs.
    options.SingleRange = {IndexOf(0.5f), 200000};
    options.Routines = &inWorkers;
    options.CheckOutside = worker::CheckOutside;
    const std::vector<TAccuracyRow> rows = RunAccuracy(options, {});
    ASSERT_EQ(rows.size(), 3u);
    // Its figures, measured to the end: lane 3's errors among them.
    EXPECT_EQ(rows[0].Routine, "_ZGVbN4v_lanebound_acosf (4 lanes)");
    EXPECT_FALSE(rows[0].Failed()) << rows[0].Error;
    EXPECT_EQ(rows[0].Arguments, 200000u);
    EXPECT_GT(rows[0].NotCorrectlyRounded, rows[2].NotCorrectlyRounded);
    // The fault beside them, at the lowest argument a rotated call found it.
    EXPECT_EQ(rows[1].Routine, "_ZGVbN4v_lanebound_acosf (4 lanes) lane fault");
    ASSERT_TRUE(rows[1].Failed());
    const std::string& error = rows[1].Error;
    EXPECT_EQ(error.rfind("routine _ZGVbN4v_lanebound_acosf (Single): its result depends on the lane: at x = ", 0), 0u)
        << error;
    EXPECT_NE(error.find("lane 3 gave"), std::string::npos) << error;
    // A function whose lanes agree has no such row.
    EXPECT_EQ(rows[2].Routine, "_ZGVbN4v_planted_acosf (4 lanes)");
    EXPECT_FALSE(rows[2].Failed());
}

}  // namespace
