// The accuracy check measures routines from outside as it measures the
// built-ins: its figures for a sequence and a library function over a slice
// of floats are those of a brute force with MPFR written here, and a fault
// one of them raises where the check before loading did not look ends the
// measurement with a message that says which routine and where.
#include "accuracy/AccuracyRoutines.h"
#include "accuracy/AccuracyRun.h"
#include "accuracy/SingleCheck.h"
#include "outside/LibraryFunction.h"
#include "outside/SequenceFile.h"
#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "variants/RoutineRegistry.h"
#include "worker/OutsideMeasurements.h"
#include "worker/WorkerRoutine.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace accuracy;

namespace {

const std::string HalfAngle = std::string(EXAMPLES_FOLDER) + "/HalfAngle.s";
const std::string Planted = std::string(PLANTED_LIBRARY) + ":planted_acosf:single";
const std::string Faulty = std::string(FIXTURES_FOLDER) + "/FaultsAbovePointThree.s";

// The check's order starts with +0 up to 1, so a positive float's index
// is its bits.
std::uint64_t IndexOf(float x) { return std::bit_cast<std::uint32_t>(x); }

// 200,000 floats around 0.25, where the planted function errs, and ordinary
// ones for the sequence: one chunk of the check, so it is quick.
const TSingleRange Slice{IndexOf(0.25f) - 100000, 200000};

// Loaded and called here, as the worker that measures it calls it.
TAccuracyRoutine<float> Measured(const TRoutine& routine)
{
    static std::vector<TRoutine> loaded;
    loaded.push_back(worker::LoadedHere(routine));
    return {AccuracyRoutineName(routine), TRoutineCall<float>(loaded.back())};
}

// arccos of one float with MPFR, and a result's error against it in ulps
// of the binade of the exact value: 2^(e - p) for an exact value in
// [2^(e-1), 2^e), p significant bits; the smallest subnormal at arccos 1 = 0.
class TBruteArcCos {
public:
    TBruteArcCos()
    {
        mpfr_inits2(128, exact_, static_cast<mpfr_ptr>(nullptr));
        mpfr_init2(argument_, 24);
        mpfr_init2(rounded_, 24);
        mpfr_init2(difference_, 256);
    }
    ~TBruteArcCos() { mpfr_clears(exact_, argument_, rounded_, difference_, static_cast<mpfr_ptr>(nullptr)); }
    TBruteArcCos(const TBruteArcCos&) = delete;
    TBruteArcCos& operator=(const TBruteArcCos&) = delete;

    void Set(float x)
    {
        mpfr_set_flt(argument_, x, MPFR_RNDN);
        mpfr_acos(exact_, argument_, MPFR_RNDN);
        // MPFR rounds correctly to the 24 bits of its target.
        mpfr_acos(rounded_, argument_, MPFR_RNDN);
        correctlyRounded_ = mpfr_get_flt(rounded_, MPFR_RNDN);
    }
    float CorrectlyRounded() const { return correctlyRounded_; }
    long double StoredUlps(float stored) { return Ulps(stored, 24, -149); }
    long double UnroundedUlps(long double unrounded) { return Ulps(unrounded, 64, -16445); }

private:
    long double Ulps(long double result, int p, long smallest)
    {
        if (std::isnan(result))
            return std::numeric_limits<long double>::infinity();
        const long exponent = mpfr_zero_p(exact_) ? smallest : std::max(mpfr_get_exp(exact_) - p, smallest);
        mpfr_set_ld(difference_, result, MPFR_RNDN);
        mpfr_sub(difference_, difference_, exact_, MPFR_RNDN);
        mpfr_abs(difference_, difference_, MPFR_RNDN);
        mpfr_mul_2si(difference_, difference_, -exponent, MPFR_RNDN);
        return mpfr_get_ld(difference_, MPFR_RNDN);
    }

    mpfr_t exact_, argument_, rounded_, difference_;
    float correctlyRounded_ = 0;
};

struct TBruteRow {
    std::uint64_t NotCorrectlyRounded = 0;
    long double MaxStoredUlps = -1;
    float MaxStoredArgument = NAN;  // the first, in the check's order
    long double MaxUnroundedUlps = -1;
};

// Every argument of the slice, for every routine, MPFR's arccos computed
// once per argument.
std::vector<TBruteRow> BruteForce(const std::vector<TAccuracyRoutine<float>>& routines, TSingleRange range)
{
    std::vector<TBruteRow> rows(routines.size());
    TBruteArcCos exact;
    for (std::uint64_t i = range.First; i < range.First + range.Count; ++i) {
        const float x = SingleArgument(i);
        exact.Set(x);
        for (std::size_t k = 0; k < routines.size(); ++k) {
            TBruteRow& row = rows[k];
            const long double y = routines[k].Routine(x);
            const float stored = static_cast<float>(y);
            row.NotCorrectlyRounded += stored != exact.CorrectlyRounded() ? 1 : 0;
            const long double storedUlps = exact.StoredUlps(stored);
            if (storedUlps > row.MaxStoredUlps) {
                row.MaxStoredUlps = storedUlps;
                row.MaxStoredArgument = x;
            }
            row.MaxUnroundedUlps = std::max(row.MaxUnroundedUlps, exact.UnroundedUlps(y));
        }
    }
    return rows;
}

// The check's figures are MPFR's rounded to long double; the brute force
// rounds its own, from an exact value of other precision, so the two may
// differ in the last bits.
void ExpectSameUlps(long double checked, long double brute)
{
    EXPECT_LE(fabsl(checked - brute), 0x1p-58L * std::max(1.0L, brute)) << checked << " against " << brute;
}

TEST(OutsideAccuracy, FiguresOfASequenceAndALibraryFunctionAreThoseOfMpfr)
{
    const std::vector<TRoutine> halfAngle = outside::LoadSequence(HalfAngle);
    ASSERT_EQ(halfAngle.size(), 3u);
    const TRoutine planted = outside::LoadLibraryFunction(Planted);
    // The C library's acosf as the program has it, which the planted
    // function calls: what it adds to that is the plant alone.
    const std::vector<TRoutine> single = TRoutineRegistry().OfPrecision(TPrecision::Single);
    const auto cLibrary =
        std::find_if(single.begin(), single.end(), [](const TRoutine& r) { return r.Kind == TRoutineKind::CLibrary; });
    ASSERT_NE(cLibrary, single.end());
    const std::vector<TAccuracyRoutine<float>> routines = {Measured(halfAngle[0]), Measured(planted),
                                                           Measured(*cLibrary)};

    const std::vector<TAccuracyRow> rows = CheckSingle(routines, Slice, TRunControl{});
    const std::vector<TBruteRow> brute = BruteForce(routines, Slice);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TAccuracyRow& row = rows[k];
        SCOPED_TRACE(routines[k].Name);
        EXPECT_EQ(row.Routine, routines[k].Name);
        EXPECT_EQ(row.Precision, TPrecision::Single);
        EXPECT_TRUE(row.Complete);
        EXPECT_EQ(row.Arguments, Slice.Count);
        EXPECT_EQ(row.NotCorrectlyRounded, brute[k].NotCorrectlyRounded);
        ExpectSameUlps(row.MaxStoredUlps, brute[k].MaxStoredUlps);
        ExpectSameUlps(row.MaxUnroundedUlps, brute[k].MaxUnroundedUlps);
        // Among equal errors the check may name any argument; the one it
        // names must have the largest error, and lie in the slice.
        for (const long double at : {row.MaxStoredArgument, row.MaxUnroundedArgument}) {
            const float x = static_cast<float>(at);
            EXPECT_EQ(static_cast<long double>(x), at);
            EXPECT_GE(IndexOf(x), Slice.First);
            EXPECT_LT(IndexOf(x), Slice.First + Slice.Count);
        }
        TBruteArcCos exact;
        const float storedAt = static_cast<float>(row.MaxStoredArgument);
        exact.Set(storedAt);
        ExpectSameUlps(exact.StoredUlps(static_cast<float>(routines[k].Routine(storedAt))), brute[k].MaxStoredUlps);
        const float unroundedAt = static_cast<float>(row.MaxUnroundedArgument);
        exact.Set(unroundedAt);
        ExpectSameUlps(exact.UnroundedUlps(routines[k].Routine(unroundedAt)), brute[k].MaxUnroundedUlps);
    }
    // The sequence computes in extended and its result is rounded once:
    // within a hair of half an ulp, as the brute force sees it too.
    EXPECT_LT(brute[0].MaxStoredUlps, 0.501L);

    // The planted function is the C library's acosf but one float too high
    // at 0.25, where acosf itself rounds correctly. The C library's acosf
    // need not round correctly elsewhere (Debian 12's glibc 2.36 misses
    // about one float in seven around 0.25), so what the plant must do is
    // add exactly one wrong argument to acosf's count.
    TBruteArcCos exact;
    exact.Set(0.25f);
    ASSERT_EQ(static_cast<float>(routines[2].Routine(0.25f)), exact.CorrectlyRounded());
    const float wrong = std::nextafter(exact.CorrectlyRounded(), 4.0f);
    ASSERT_EQ(static_cast<float>(routines[1].Routine(0.25f)), wrong);
    EXPECT_EQ(brute[1].NotCorrectlyRounded, brute[2].NotCorrectlyRounded + 1);
    EXPECT_EQ(rows[1].NotCorrectlyRounded, rows[2].NotCorrectlyRounded + 1);
    // One ulp less the correct rounding's own error: the largest error in
    // the slice, as the brute force finds.
    const long double plantedUlps = exact.StoredUlps(wrong);
    EXPECT_GT(plantedUlps, 0.5L);
    EXPECT_LT(plantedUlps, 1.5L);
    EXPECT_EQ(brute[1].MaxStoredArgument, 0.25f);
    EXPECT_LT(brute[2].MaxStoredUlps, plantedUlps);
    const TAccuracyRow& row = rows[1];
    EXPECT_EQ(row.MaxStoredArgument, 0.25L);
    ExpectSameUlps(row.MaxStoredUlps, plantedUlps);
    // A float function's result is its stored one: the same error unrounded.
    EXPECT_EQ(row.MaxUnroundedArgument, 0.25L);
    ExpectSameUlps(row.MaxUnroundedUlps, exact.UnroundedUlps(wrong));
}

// Measured in a worker process, a routine's row is the row of the same code
// checked in this process, to the last bit and count; the Double samples as
// well as the Single slice.
TEST(OutsideAccuracy, WorkerGivesTheRowOfTheSameCodeCheckedHere)
{
    const std::vector<TRoutine> halfAngle = outside::LoadSequence(HalfAngle);
    const TRoutine planted = outside::LoadLibraryFunction(Planted);
    const TRoutine plantedDouble = outside::LoadLibraryFunction(std::string(PLANTED_LIBRARY) + ":planted_acos:double");
    TRoutineRegistry inWorkers({halfAngle[0], planted, halfAngle[1], plantedDouble});
    std::vector<TRoutine> here;
    for (const TRoutine& routine : inWorkers.Routines())
        here.push_back(worker::LoadedHere(routine));
    TRoutineRegistry inThisProcess(here);

    TAccuracyOptions options;
    options.Precisions.Set(TPrecision::Extended, false);
    options.Samples = 2000;
    options.SingleRange = Slice;
    options.Routines = &inWorkers;
    options.CheckOutside = worker::CheckOutside;
    const std::vector<TAccuracyRow> measured = RunAccuracy(options, {});
    options.Routines = &inThisProcess;
    options.CheckOutside = {};
    const std::vector<TAccuracyRow> expected = RunAccuracy(options, {});
    ASSERT_EQ(measured.size(), 4u);
    ASSERT_EQ(expected.size(), 4u);
    for (std::size_t k = 0; k < measured.size(); ++k) {
        const TAccuracyRow& a = measured[k];
        const TAccuracyRow& b = expected[k];
        SCOPED_TRACE(b.Routine);
        EXPECT_EQ(a.Error, "");
        EXPECT_EQ(a.Routine, b.Routine);
        EXPECT_EQ(a.Precision, b.Precision);
        EXPECT_EQ(a.Unrounded, b.Unrounded);
        EXPECT_EQ(a.Arguments, b.Arguments);
        EXPECT_EQ(a.MaxStoredUlps, b.MaxStoredUlps);
        EXPECT_EQ(a.MaxStoredArgument, b.MaxStoredArgument);
        EXPECT_EQ(a.NotCorrectlyRounded, b.NotCorrectlyRounded);
        EXPECT_EQ(a.MaxUnroundedUlps, b.MaxUnroundedUlps);
        EXPECT_EQ(a.MaxUnroundedArgument, b.MaxUnroundedArgument);
        EXPECT_EQ(a.ExactEvaluations, b.ExactEvaluations);
        EXPECT_EQ(a.Classes.size(), b.Classes.size());
        EXPECT_EQ(a.Profile.MaxUlps, b.Profile.MaxUlps);
        EXPECT_EQ(a.Method, b.Method);
        EXPECT_TRUE(a.Complete);
    }
}

// In each rounding mode, measured in workers, a sequence and a library
// function of Single and of Double give the rows of the same code checked here (the workers run
// them in the mode and take its control word and MXCSR for theirs), and
// the library function that rounds the wrong way rounding down, at 0.25
// and the float after it, is found there, in that mode only.
TEST(OutsideAccuracy, WrongWayInOneDirectedModeFoundThereOnlyInWorkers)
{
    const std::vector<TRoutine> halfAngle = outside::LoadSequence(HalfAngle);
    const TRoutine plantedDown =
        outside::LoadLibraryFunction(std::string(PLANTED_LIBRARY) + ":planted_wrong_way_down:single");
    const TRoutine plantedDouble = outside::LoadLibraryFunction(std::string(PLANTED_LIBRARY) + ":planted_acos:double");
    TRoutineRegistry inWorkers({halfAngle[0], plantedDown, halfAngle[1], plantedDouble});
    std::vector<TRoutine> here;
    for (const TRoutine& routine : inWorkers.Routines())
        here.push_back(worker::LoadedHere(routine));
    TRoutineRegistry inThisProcess(here);

    TAccuracyOptions options;
    options.Precisions.Set(TPrecision::Extended, false);
    options.Samples = 2000;
    options.SingleRange = Slice;
    options.Roundings = {TRounding::Nearest, TRounding::Down, TRounding::Up, TRounding::Zero};
    options.Routines = &inWorkers;
    options.CheckOutside = worker::CheckOutside;
    const std::vector<TAccuracyRow> measured = RunAccuracy(options, {});
    options.Routines = &inThisProcess;
    options.CheckOutside = {};
    const std::vector<TAccuracyRow> expected = RunAccuracy(options, {});
    // Each mode's block: the two Single rows, then the two Double ones.
    ASSERT_EQ(measured.size(), 16u);
    ASSERT_EQ(expected.size(), 16u);
    for (std::size_t k = 0; k < measured.size(); ++k) {
        const TAccuracyRow& a = measured[k];
        const TAccuracyRow& b = expected[k];
        SCOPED_TRACE(b.Routine + " " + RoundingName(b.Rounding));
        EXPECT_EQ(a.Error, "");
        EXPECT_EQ(a.Routine, b.Routine);
        EXPECT_EQ(a.Rounding, options.Roundings[k / 4]);
        EXPECT_EQ(a.Rounding, b.Rounding);
        EXPECT_EQ(a.NotCorrectlyRounded, b.NotCorrectlyRounded);
        EXPECT_EQ(a.WrongSide, b.WrongSide);
        EXPECT_EQ(a.MaxStoredUlps, b.MaxStoredUlps);
        EXPECT_EQ(a.MaxStoredArgument, b.MaxStoredArgument);
        EXPECT_EQ(a.MaxUnroundedUlps, b.MaxUnroundedUlps);
        EXPECT_EQ(a.Profile.MaxUlps, b.Profile.MaxUlps);
        EXPECT_TRUE(a.Complete);
        EXPECT_EQ(a.Classes.size(), b.Classes.size());
        if (a.Routine != plantedDown.Name)
            continue;
        if (a.Rounding == TRounding::Down) {
            EXPECT_EQ(a.NotCorrectlyRounded, 2u);
            EXPECT_EQ(a.WrongSide, 2u);
            // Both of them at the two arguments: the float above the
            // exact value, less than an ulp from it.
            const TAccuracyRow two =
                CheckSingle({{b.Routine, TRoutineCall<float>(inThisProcess.Routines()[1])}}, {IndexOf(0.25f), 2},
                            TRunControl{}, TSingleBookkeeping::Fast, TSingleProfile::Kept, TRounding::Down)
                    .at(0);
            EXPECT_EQ(two.NotCorrectlyRounded, 2u);
            EXPECT_EQ(two.WrongSide, 2u);
            EXPECT_LT(a.MaxStoredUlps, 1.0L);
        } else {
            EXPECT_EQ(a.NotCorrectlyRounded, 0u);
            EXPECT_EQ(a.WrongSide, 0u);
            EXPECT_LT(a.MaxStoredUlps, a.Rounding == TRounding::Nearest ? 0.5L : 1.0L);
        }
    }
}

TEST(OutsideAccuracy, FaultOfAnAddedRoutineEndsTheMeasurementNamingItAndTheArgument)
{
    // The check before loading tried none of the floats where it faults.
    std::vector<TRoutine> faulty;
    ASSERT_NO_THROW(faulty = outside::LoadSequence(Faulty));
    ASSERT_EQ(faulty.size(), 3u);
    const std::vector<TRoutine> halfAngle = outside::LoadSequence(HalfAngle);
    // A correct routine before it, so that the message must name the right one.
    const std::vector<TAccuracyRoutine<float>> routines = {Measured(halfAngle[0]), Measured(faulty[0])};

    // Its first faulting argument in the check's order (upwards from +0):
    // the float after 0.3f, where (x - 0.3f)(x - 0.30001f) turns negative.
    const float first = std::nextafter(0.3f, 1.0f);
    const TSingleRange across{IndexOf(0.3f) - 20000, 40000};
    std::string message;
    try {
        CheckSingle(routines, across, TRunControl{});
        ADD_FAILURE() << "the measurement ended without the fault";
    } catch (const platform::EMathError& e) {
        message = e.what();
    }
    const std::string expected = "Invalid floating point operation in FaultsAbovePointThree (Single) at x = ";
    ASSERT_EQ(message.substr(0, expected.size()), expected) << message;
    const std::string argument = message.substr(expected.size());
    char* end = nullptr;
    const float at = std::strtof(argument.c_str(), &end);
    EXPECT_EQ(*end, '\0') << message;
    EXPECT_EQ(at, first) << message;

    // The program's environment is as it was, and the same routine measures
    // below the range where it faults.
    EXPECT_TRUE(platform::DefaultControlWordInForce());
    const std::vector<TAccuracyRow> below = CheckSingle(routines, {IndexOf(0.3f) - 20000, 20001}, TRunControl{});
    ASSERT_EQ(below.size(), 2u);
    EXPECT_TRUE(below[1].Complete);
    EXPECT_EQ(below[1].Arguments, 20001u);
    EXPECT_LT(below[1].MaxStoredUlps, 0.501L);
}

}  // namespace
