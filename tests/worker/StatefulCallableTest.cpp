// A routine whose callable carries state of its own, measured wherever a
// routine is: the accuracy check of each precision, the validation passes,
// the command line's benchmark rows and the window's benchmark run. Its
// state is a plain routine it wraps, a planted error (ulps added at one
// argument) and a count of its calls, which shows that every measurement
// called it through its state.
#include "ValidationRecord.h"

#include "accuracy/AccuracyRun.h"
#include "benchmark/BenchmarkRun.h"
#include "benchmark/BenchmarkVariables.h"
#include "statistics/BenchmarkRows.h"
#include "validation/PrecisionValidation.h"
#include "variants/ArcCosUnit.h"
#include "variants/RoutineRegistry.h"
#include "worker/WorkerRoutine.h"

#include <gtest/gtest.h>

#include <math.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

template <class T>
class TPlantedCall : public TStatefulCall<T> {
public:
    TPlantedCall(const TRoutine& plain, T at, int ulps)
        : TStatefulCall<T>(plain.Form()), plain_(plain), at_(at), ulps_(ulps)
    {
    }

    long double operator()(T x) const override
    {
        Calls.fetch_add(1, std::memory_order_relaxed);
        long double y = plain_(x);
        if (x == at_)
            for (int k = 0; k < ulps_; ++k)
                y = std::nextafter(static_cast<T>(y), std::numeric_limits<T>::infinity());
        return y;
    }

    mutable std::atomic<std::uint64_t> Calls{0};

private:
    TRoutineCall<T> plain_;
    T at_;
    int ulps_;
};

template <class T>
struct TWrapped {
    TRoutine Routine;
    const TPlantedCall<T>* State = nullptr;
};

// The plain routine wrapped under a name of its own, as a library function
// of this process (no code of its own, so it is called here).
template <class T>
TWrapped<T> Wrapped(const TRoutine& plain, const std::string& name, T at = 0, int ulps = 0)
{
    TWrapped<T> wrapped;
    wrapped.Routine.Name = name;
    wrapped.Routine.Kind = TRoutineKind::LibraryFunction;
    wrapped.Routine.Source = "test:" + name;
    wrapped.Routine.Callable = StatefulCallable<T, TPlantedCall<T>>(plain, at, ulps);
    wrapped.State = static_cast<const TPlantedCall<T>*>(wrapped.Routine.template State<T>());
    return wrapped;
}

// The C library's routine of T and the QV variant of T (the x87 form).
template <class T>
TRoutine CLibrary()
{
    return TRoutineRegistry().OfPrecision(TPrecisionOf<T>::value).at(4);
}
template <class T>
TRoutine X87()
{
    return TRoutineRegistry().BuiltIns(TPrecisionOf<T>::value).at(1);
}

TEST(StatefulCallable, TellsItsPrecisionAndFormAndHasNoPlainPointer)
{
    const TWrapped<double> c = Wrapped<double>(CLibrary<double>(), "c");
    EXPECT_EQ(c.Routine.Precision(), TPrecision::Double);
    EXPECT_EQ(c.Routine.Form(), TRoutineForm::C);
    EXPECT_EQ(c.Routine.C<double>(), nullptr);
    EXPECT_EQ(c.Routine.X87<double>(), nullptr);
    EXPECT_EQ(c.Routine.State<float>(), nullptr);
    EXPECT_FALSE(TRoutineCall<double>(c.Routine).ReturnsUnrounded());

    const TWrapped<long double> x87 = Wrapped<long double>(X87<long double>(), "x87");
    EXPECT_EQ(x87.Routine.Precision(), TPrecision::Extended);
    EXPECT_EQ(x87.Routine.Form(), TRoutineForm::X87);
    EXPECT_TRUE(TRoutineCall<long double>(x87.Routine).ReturnsUnrounded());
    EXPECT_EQ(TRoutineCall<long double>(x87.Routine)(0.1L), ArcCosQVExtended(0.1L));

    // Copies share the state: the counter of one counts the calls of both.
    const TRoutine copy = x87.Routine;
    (void)TRoutineCall<long double>(copy)(0.25L);
    EXPECT_EQ(x87.State->Calls.load(), 2u);
}

// The rows of one routine, by name.
const accuracy::TAccuracyRow& RowNamed(const std::vector<accuracy::TAccuracyRow>& rows, const std::string& name,
                                       TPrecision precision)
{
    for (const accuracy::TAccuracyRow& row : rows)
        if (row.Routine == name && row.Precision == precision)
            return row;
    throw std::runtime_error("no row " + name);
}

void ExpectSameFigures(const accuracy::TAccuracyRow& a, const accuracy::TAccuracyRow& b)
{
    EXPECT_EQ(a.Unrounded, b.Unrounded) << a.Routine;
    EXPECT_EQ(a.Arguments, b.Arguments) << a.Routine;
    EXPECT_EQ(a.MaxStoredUlps, b.MaxStoredUlps) << a.Routine;
    EXPECT_EQ(a.MaxStoredArgument, b.MaxStoredArgument) << a.Routine;
    EXPECT_EQ(a.NotCorrectlyRounded, b.NotCorrectlyRounded) << a.Routine;
    EXPECT_EQ(a.MaxUnroundedUlps, b.MaxUnroundedUlps) << a.Routine;
    EXPECT_EQ(a.MaxUnroundedArgument, b.MaxUnroundedArgument) << a.Routine;
    EXPECT_TRUE(a.Error.empty()) << a.Error;
}

TEST(StatefulCallable, AccuracyOfEachPrecisionIsThatOfTheCodeItCalls)
{
    // Each precision: the C form and the x87 form wrapped as they are, and
    // the C form with two ulps planted at 0.5.
    TRoutineRegistry registry;
    const TWrapped<float> singleC = Wrapped<float>(CLibrary<float>(), "single_c");
    const TWrapped<float> singleX87 = Wrapped<float>(X87<float>(), "single_x87");
    const TWrapped<float> singlePlanted = Wrapped<float>(CLibrary<float>(), "single_planted", 0.5f, 2);
    const TWrapped<double> doubleC = Wrapped<double>(CLibrary<double>(), "double_c");
    const TWrapped<double> doubleX87 = Wrapped<double>(X87<double>(), "double_x87");
    const TWrapped<long double> extendedC = Wrapped<long double>(CLibrary<long double>(), "extended_c");
    const TWrapped<long double> extendedX87 = Wrapped<long double>(X87<long double>(), "extended_x87");
    for (const TRoutine* routine : {&singleC.Routine, &singleX87.Routine, &singlePlanted.Routine, &doubleC.Routine,
                                    &doubleX87.Routine, &extendedC.Routine, &extendedX87.Routine})
        registry.Add(*routine);

    accuracy::TAccuracyOptions options;
    options.Routines = &registry;
    options.Samples = 2000;
    // The floats around 0.5, on two threads.
    options.SingleRange = {std::bit_cast<std::uint32_t>(0.5f) - 3000, 6000};
    options.Threads = 2;
    const std::vector<accuracy::TAccuracyRow> rows = accuracy::RunAccuracy(options, {});

    using enum TPrecision;
    ExpectSameFigures(RowNamed(rows, "single_c", Single), RowNamed(rows, "acosf (C library)", Single));
    ExpectSameFigures(RowNamed(rows, "single_x87", Single), RowNamed(rows, "ArcCos_QV_IA32_1", Single));
    ExpectSameFigures(RowNamed(rows, "double_c", Double), RowNamed(rows, "acos (C library)", Double));
    ExpectSameFigures(RowNamed(rows, "double_x87", Double), RowNamed(rows, "ArcCos_QV_IA32_1", Double));
    ExpectSameFigures(RowNamed(rows, "extended_c", Extended), RowNamed(rows, "acosl (C library)", Extended));
    ExpectSameFigures(RowNamed(rows, "extended_x87", Extended), RowNamed(rows, "ArcCos_QV_IA32_1", Extended));

    // Every float of the range was called through the state, and the
    // planted error is found where it was planted.
    EXPECT_GE(singleC.State->Calls.load(), 6000u);
    EXPECT_GE(doubleX87.State->Calls.load(), 2000u);
    EXPECT_GE(extendedC.State->Calls.load(), 2000u);
    const accuracy::TAccuracyRow& planted = RowNamed(rows, "single_planted", Single);
    const accuracy::TAccuracyRow& plain = RowNamed(rows, "acosf (C library)", Single);
    EXPECT_EQ(planted.MaxStoredArgument, 0.5L);
    EXPECT_GE(planted.MaxStoredUlps, 1.5L);
    EXPECT_LT(plain.MaxStoredUlps, 1.0L);
    EXPECT_GE(planted.NotCorrectlyRounded, plain.NotCorrectlyRounded);
    EXPECT_LE(planted.NotCorrectlyRounded, plain.NotCorrectlyRounded + 1);
}

template <class T>
class StatefulCallableOf : public ::testing::Test {
};
using Precisions = ::testing::Types<float, double, long double>;
TYPED_TEST_SUITE(StatefulCallableOf, Precisions);

TYPED_TEST(StatefulCallableOf, ValidationPassesAreThoseOfTheCodeItCalls)
{
    using T = TypeParam;
    // Named as the plain routine is, so that the lines are the same.
    const TRoutine plain = X87<T>();
    const TWrapped<T> wrapped = Wrapped<T>(plain, plain.Name);
    TValidationRecord plainRecord, wrappedRecord;
    ValidatePrecision(plainRecord, plain);
    ValidatePrecision(wrappedRecord, wrapped.Routine);
    EXPECT_EQ(wrappedRecord.Events, plainRecord.Events);
    EXPECT_GT(plainRecord.Events.size(), 3u);
    EXPECT_GT(wrapped.State->Calls.load(), 0u);

    // An error planted at a point of the special points' pass changes a
    // verdict or a point: the passes do use what the state returns.
    const TWrapped<T> planted = Wrapped<T>(CLibrary<T>(), plain.Name, static_cast<T>(0.5), 1000);
    TValidationRecord plantedRecord, cRecord;
    ValidatePrecision(plantedRecord, planted.Routine);
    ValidatePrecision(cRecord, Wrapped<T>(CLibrary<T>(), plain.Name).Routine);
    EXPECT_NE(plantedRecord.Events, cRecord.Events);
}

// Runs a benchmark row's loop as the command line does and gives what the
// seven result variables then hold.
template <class T>
std::vector<T> LoopResults(const TBenchmarkRow& row, TBenchmarkMode mode, std::uint32_t passes)
{
    row.Prepare();
    row.Loop(mode, passes);
    return std::vector<T>(std::begin(BenchmarkResults<T>()), std::end(BenchmarkResults<T>()));
}

TYPED_TEST(StatefulCallableOf, BenchmarkRowsCallThroughTheStateInBothModes)
{
    using T = TypeParam;
    for (const TRoutine& plain : {X87<T>(), CLibrary<T>()}) {
        const TWrapped<T> wrapped = Wrapped<T>(plain, "wrapped");
        const TBenchmarkRow row = RoutineRow(wrapped.Routine);
        EXPECT_EQ(row.Routine, "wrapped");
        EXPECT_EQ(row.Precision, TPrecisionOf<T>::value);
        for (const TBenchmarkMode mode : {TBenchmarkMode::Throughput, TBenchmarkMode::Latency}) {
            const std::uint64_t before = wrapped.State->Calls.load();
            const std::vector<T> results = LoopResults<T>(row, mode, 3);
            EXPECT_EQ(wrapped.State->Calls.load() - before, 3u * BenchmarkInputCount) << plain.Name;
            EXPECT_EQ(results, LoopResults<T>(RoutineRow(plain), mode, 3)) << plain.Name;
        }
    }
}

class TBenchmarkRecord : public IBenchmarkView {
public:
    void RunStarted() override {}
    void RunFinished(const std::string& result, const std::string&, const std::string& line) override
    {
        Result = result;
        Line = line;
    }
    std::string Result, Line;
};

TYPED_TEST(StatefulCallableOf, WindowBenchmarkRunCallsThroughTheState)
{
    using T = TypeParam;
    const TRoutine plain = CLibrary<T>();
    const TWrapped<T> wrapped = Wrapped<T>(plain, "wrapped");
    TBenchmarkRecord plainRecord, wrappedRecord;
    RunBenchmark(plainRecord, plain, 5);
    RunBenchmark(wrappedRecord, wrapped.Routine, 5);
    EXPECT_EQ(wrapped.State->Calls.load(), 5u * BenchmarkInputCount);
    EXPECT_EQ(wrappedRecord.Result, plainRecord.Result);
    EXPECT_NE(wrappedRecord.Line.find("wrapped"), std::string::npos) << wrappedRecord.Line;
}

TEST(WorkerLoader, RoutinesOfAKindNoWorkerLoadsAreRefused)
{
    for (const TRoutineKind kind : {TRoutineKind::BuiltIn, TRoutineKind::CLibrary}) {
        worker::TWorkerRoutine routine;
        routine.Kind = kind;
        worker::TWriter out;
        worker::Encode(out, routine);
        worker::TReader in(out.Bytes());
        EXPECT_THROW(worker::DecodeWorkerRoutine(in), worker::EMalformedFrame) << RoutineKindWord(kind);
    }
    // A library function's callable is the symbol's address itself, the
    // plain pointer the timed loops call directly.
    worker::TWorkerRoutine function;
    function.Kind = TRoutineKind::LibraryFunction;
    function.Precision = TPrecision::Double;
    function.Form = TRoutineForm::C;
    const TLibraryFunction<double> acosC = ::acos;
    const TRoutine direct = worker::DirectRoutine(function, reinterpret_cast<const void*>(acosC));
    EXPECT_EQ(direct.C<double>(), acosC);
    EXPECT_EQ(direct.State<double>(), nullptr);
}

}  // namespace
