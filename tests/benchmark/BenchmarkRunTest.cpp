#include "X87Bits.h"
#include "benchmark/BenchmarkRun.h"
#include "platform/LocalTime.h"
#include "platform/NumberFormat.h"
#include "variants/ArcCosRTL.h"
#include "variants/RoutineRegistry.h"
#include "variants/VariantTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Records every event of a run, in order.
class TRecordingView : public IBenchmarkView {
public:
    void RunStarted() override { events.push_back("RunStarted"); }
    void RunFinished(const std::string& result, const std::string& runtime, const std::string& line) override
    {
        events.push_back("RunFinished " + runtime);
        resultText = result;
        runtimeText = runtime;
        reportLines.push_back(line);
    }

    std::vector<std::string> events;
    std::string runtimeText;
    std::string resultText;
    std::vector<std::string> reportLines;
};

// The bit pattern of a value, in the notation of the input table: Extended
// as the sign-and-exponent word, a blank, then the significand.
std::string Hex(float v)
{
    char t[32];
    std::snprintf(t, sizeof t, "%08X", testbits::Bits(v));
    return t;
}
std::string Hex(double v)
{
    char t[32];
    std::snprintf(t, sizeof t, "%016llX", static_cast<unsigned long long>(testbits::Bits(v)));
    return t;
}
std::string Hex(long double v)
{
    const testbits::Extended e = testbits::Bits(v);
    char t[48];
    std::snprintf(t, sizeof t, "%04X %016llX", e.signExponent, static_cast<unsigned long long>(e.significand));
    return t;
}

template <class T>
struct TPatterns;
template <>
struct TPatterns<float> {
    static inline const std::vector<std::string> Inputs = {"BDCCCCCD", "BE4CCCCD", "BE99999A", "3ECCCCCD",
                                                           "3F000000", "3F19999A", "3F333333"};
    static inline const std::string Start = "497423F0";
};
template <>
struct TPatterns<double> {
    static inline const std::vector<std::string> Inputs = {"BFB999999999999A", "BFC999999999999A", "BFD3333333333333",
                                                           "3FD999999999999A", "3FE0000000000000", "3FE3333333333333",
                                                           "3FE6666666666666"};
    static inline const std::string Start = "412E847E00000000";
};
template <>
struct TPatterns<long double> {
    static inline const std::vector<std::string> Inputs = {
        "BFFB CCCCCCCCCCCCCCCD", "BFFC CCCCCCCCCCCCCCCD", "BFFD 999999999999999A", "3FFD CCCCCCCCCCCCCCCD",
        "3FFE 8000000000000000", "3FFE 999999999999999A", "3FFE B333333333333333"};
    static inline const std::string Start = "4012 F423F00000000000";
};

// A stand-in routine that the tests hand to a run: it records what it
// receives and returns x + 10, which no arccos gives, so a result shows
// which routine produced it. Its hook runs inside the timed loop. It has
// both forms, the x87 one (Call) and the C one (CallC).
template <class T>
struct TFakeRoutine {
    static inline std::vector<T> arguments;
    static inline long calls = 0;
    static inline bool record = true;
    static inline void (*hook)(long call) = nullptr;

    static void Reset()
    {
        arguments.clear();
        calls = 0;
        record = true;
        hook = nullptr;
    }
    static long double Call(T x)
    {
        if (hook)
            hook(calls);
        ++calls;
        if (record)
            arguments.push_back(x);
        return static_cast<long double>(x) + 10;
    }
    static T CallC(T x) { return static_cast<T>(Call(x)); }

    static TRoutine Routine(std::string name = "ArcCos_HRB_IA32_1")
    {
        return {std::move(name), TRoutineKind::Sequence, "", X87Callable<T>(Call), nullptr};
    }
    static TRoutine RoutineC(std::string name = "fake_acos")
    {
        return {std::move(name), TRoutineKind::LibraryFunction, "", CCallable<T>(CallC), nullptr};
    }
};

// The built-in routine of T at its radio-group row, as the program lists it.
template <class T>
TRoutine BuiltIn(int index)
{
    return TRoutineRegistry().BuiltIns(TPrecisionOf<T>::value).at(static_cast<std::size_t>(index));
}

template <class T>
class BenchmarkRunTest : public testing::Test {
protected:
    void SetUp() override { TFakeRoutine<T>::Reset(); }
    void TearDown() override { TFakeRoutine<T>::Reset(); }
    static constexpr TPrecision Precision = TPrecisionOf<T>::value;
};

using TPrecisionTypes = testing::Types<float, double, long double>;
class TPrecisionNames {
public:
    template <class T>
    static std::string GetName(int)
    {
        return PrecisionWord(TPrecisionOf<T>::value);
    }
};
TYPED_TEST_SUITE(BenchmarkRunTest, TPrecisionTypes, TPrecisionNames);

TYPED_TEST(BenchmarkRunTest, StoresTheInputsAndTheStartValueBeforeTheLoop)
{
    using T = TypeParam;
    for (int k = 0; k < BenchmarkInputCount; ++k) {
        BenchmarkInputs<T>()[k] = T(0.25);
        BenchmarkResults<T>()[k] = T(0.75);
    }
    // No pass at all: what the variables hold is what the run stored first.
    TRecordingView view;
    BenchmarkPlatform<T>(view, 0);
    for (int k = 0; k < BenchmarkInputCount; ++k) {
        EXPECT_EQ(Hex(BenchmarkInputs<T>()[k]), TPatterns<T>::Inputs[k]) << "input " << k + 1;
        EXPECT_EQ(Hex(BenchmarkResults<T>()[k]), TPatterns<T>::Start) << "result " << k + 1;
        EXPECT_EQ(Hex(BenchmarkInputValues<T>[k]), TPatterns<T>::Inputs[k]) << "value " << k + 1;
    }
    ASSERT_EQ(view.reportLines.size(), 1u);
}

TYPED_TEST(BenchmarkRunTest, VariantRunCallsTheRoutineAtFullWidth)
{
    using T = TypeParam;
    using Fake = TFakeRoutine<T>;
    TRecordingView view;
    BenchmarkVariant<T>(view, Fake::Routine(), 3);

    // Three passes of the seven arguments in position order, each exactly the
    // stored input (a conversion on the way would change the bits).
    ASSERT_EQ(Fake::arguments.size(), 21u);
    for (std::size_t i = 0; i < Fake::arguments.size(); ++i)
        EXPECT_EQ(Hex(Fake::arguments[i]), TPatterns<T>::Inputs[i % 7]) << "call " << i;
    for (int k = 0; k < BenchmarkInputCount; ++k)
        EXPECT_EQ(BenchmarkResults<T>()[k], static_cast<T>(BenchmarkInputValues<T>[k] + 10.0L)) << "result " << k + 1;

    ASSERT_EQ(view.reportLines.size(), 1u);
    EXPECT_EQ(view.reportLines[0],
              "ArcCos_HRB_IA32_1\t" + std::string(PrecisionWord(this->Precision)) + "\t" + view.runtimeText);
}

TYPED_TEST(BenchmarkRunTest, PlatformRunCallsThePlatformRoutineDirectly)
{
    using T = TypeParam;
    TRecordingView view;
    BenchmarkPlatform<T>(view, 2);

    TArcCosFunction<T> platformRoutine = BuiltInRoutine<T>(0);
    for (int k = 0; k < BenchmarkInputCount; ++k)
        EXPECT_EQ(Hex(BenchmarkResults<T>()[k]), Hex(static_cast<T>(platformRoutine(BenchmarkInputValues<T>[k]))))
            << "result " << k + 1;

    ASSERT_EQ(view.reportLines.size(), 1u);
    EXPECT_EQ(view.reportLines[0],
              "ArcCos_RTL_IA32_1\t" + std::string(PrecisionWord(this->Precision)) + "\t" + view.runtimeText);
}

// The loop must not keep an argument or a result in a register across
// calls: each stand-in call below changes what the next call must see.
TYPED_TEST(BenchmarkRunTest, LoopReadsTheInputsAfreshAndStoresEachResult)
{
    using T = TypeParam;
    using Fake = TFakeRoutine<T>;
    static bool resultsSeenInTime;
    resultsSeenInTime = true;
    Fake::hook = [](long call) {
        const int position = static_cast<int>(call % 7);
        // The previous call's result is already in its variable.
        if (call > 0) {
            const int previous = (position + 6) % 7;
            const T expected = static_cast<T>(BenchmarkInputs<T>()[previous] + 10.0L);
            if (BenchmarkResults<T>()[previous] != expected)
                resultsSeenInTime = false;
        }
        if (call == 2) {
            // Input 7 reads 0.25 from the seventh call on.
            BenchmarkInputs<T>()[6] = T(0.25);
        }
        if (call == 9) {
            // Input 1 reads -0.5 from the fifteenth call on.
            BenchmarkInputs<T>()[0] = T(-0.5);
        }
    };
    TRecordingView view;
    BenchmarkVariant<T>(view, Fake::Routine(), 3);

    EXPECT_TRUE(resultsSeenInTime);
    EXPECT_EQ(Fake::calls, 21);
    ASSERT_EQ(Fake::arguments.size(), 21u);
    EXPECT_EQ(Fake::arguments[0], BenchmarkInputValues<T>[0]);
    EXPECT_EQ(Fake::arguments[7], BenchmarkInputValues<T>[0]);  // before the change in the tenth call
    EXPECT_EQ(Fake::arguments[14], T(-0.5));
    EXPECT_EQ(Fake::arguments[6], T(0.25));  // stored during the third call
    EXPECT_EQ(Fake::arguments[13], T(0.25));
    EXPECT_EQ(BenchmarkResults<T>()[6], static_cast<T>(T(0.25) + 10.0L));
    EXPECT_EQ(BenchmarkResults<T>()[0], static_cast<T>(T(-0.5) + 10.0L));
}

TYPED_TEST(BenchmarkRunTest, TwoRunsAddTwoLinesAndStartFromTheSameState)
{
    using T = TypeParam;
    using Fake = TFakeRoutine<T>;
    static std::vector<std::string> stateAtFirstCall;
    stateAtFirstCall.clear();
    Fake::hook = [](long call) {
        if (call % 14 == 0) {
            // The first call of each run: what the variables hold then.
            std::string state;
            for (int k = 0; k < BenchmarkInputCount; ++k)
                state += Hex(BenchmarkInputs<T>()[k]) + " " + Hex(BenchmarkResults<T>()[k]) + ";";
            stateAtFirstCall.push_back(state);
        }
        // Spoil an input for whatever follows in this run.
        BenchmarkInputs<T>()[3] = T(-0.875);
    };
    TRecordingView view;
    BenchmarkVariant<T>(view, Fake::Routine(), 2);
    BenchmarkVariant<T>(view, Fake::Routine(), 2);

    ASSERT_EQ(stateAtFirstCall.size(), 2u);
    std::string expected;
    for (int k = 0; k < BenchmarkInputCount; ++k)
        expected += TPatterns<T>::Inputs[k] + " " + TPatterns<T>::Start + ";";
    EXPECT_EQ(stateAtFirstCall[0], expected);
    EXPECT_EQ(stateAtFirstCall[1], expected);
    ASSERT_EQ(view.reportLines.size(), 2u);
    for (const std::string& line : view.reportLines)
        EXPECT_EQ(line.rfind("ArcCos_HRB_IA32_1\t" + std::string(PrecisionWord(this->Precision)) + "\t", 0), 0u)
            << line;
}

TYPED_TEST(BenchmarkRunTest, ReportsTheStartBeforeTheLoopAndTheRunTimeAfter)
{
    using T = TypeParam;
    using Fake = TFakeRoutine<T>;
    static TRecordingView* current;
    static std::vector<std::string> eventsAtFirstCall;
    TRecordingView view;
    current = &view;
    eventsAtFirstCall.clear();
    Fake::hook = [](long call) {
        if (call == 0)
            eventsAtFirstCall = current->events;
    };
    BenchmarkVariant<T>(view, Fake::Routine(), 1);

    EXPECT_EQ(eventsAtFirstCall, std::vector<std::string>{"RunStarted"});
    EXPECT_EQ(view.events, (std::vector<std::string>{"RunStarted", "RunFinished " + view.runtimeText}));
    EXPECT_FALSE(view.runtimeText.empty());
    EXPECT_EQ(view.reportLines,
              std::vector<std::string>{BenchmarkReportLine("ArcCos_HRB_IA32_1", this->Precision, view.runtimeText)});
}

TYPED_TEST(BenchmarkRunTest, MeanIsNearTheMeanOfTheSevenArcCosinesForEveryVariant)
{
    using T = TypeParam;
    // The reference: the mean of the arccosines of the inputs as T holds them.
    long double reference = 0;
    for (int k = 0; k < BenchmarkInputCount; ++k)
        reference += std::acos(static_cast<long double>(BenchmarkInputValues<T>[k]));
    reference /= 7;
    ASSERT_NEAR(static_cast<double>(reference), 1.3211111, 1e-7);
    // Stored as T, each result is off by half a unit in its last place at
    // most; the sum adds its own roundings. Eight units of 1 bound them all.
    const long double tolerance = std::ldexp(1.0L, 4 - std::numeric_limits<T>::digits);

    for (int index = 0; index < ArcCosVariantCount; ++index) {
        TRecordingView view;
        RunBenchmark(view, BuiltIn<T>(index), 2);

        TArcCosFunction<T> routine = BuiltInRoutine<T>(index);
        long double sum = 0;
        for (int k = 0; k < BenchmarkInputCount; ++k) {
            const T expected = static_cast<T>(routine(BenchmarkInputValues<T>[k]));
            EXPECT_EQ(Hex(BenchmarkResults<T>()[k]), Hex(expected)) << index << " result " << k + 1;
            sum += BenchmarkResults<T>()[k];
        }
        EXPECT_EQ(view.resultText, platform::FormatGeneral15(sum / 7)) << index;
        EXPECT_EQ(BenchmarkResultMean<T>(), sum / 7);
        const long double shown = std::strtold(view.resultText.c_str(), nullptr);
        EXPECT_NEAR(static_cast<double>(shown), 1.3211111, 1e-6) << view.resultText;
        EXPECT_LE(std::fabs(BenchmarkResultMean<T>() - reference), tolerance)
            << ArcCosVariants[index].Name << " " << view.resultText;
        ASSERT_EQ(view.reportLines.size(), 1u);
        EXPECT_EQ(view.reportLines[0].substr(0, view.reportLines[0].find('\t')), ArcCosVariants[index].Name);
    }
}

// What a run of a routine must show: its line's name, and how many calls
// reached the stand-in.
template <class T>
struct TChoice {
    const char* what;
    TRoutine routine;
    const char* name;
    long fakeCalls;
};

TYPED_TEST(BenchmarkRunTest, ChoosesThePlatformRunOnlyForThePlatformRoutine)
{
    using T = TypeParam;
    using Fake = TFakeRoutine<T>;
    const std::string word = PrecisionWord(this->Precision);
    TRoutine platformNamedFake = Fake::Routine("ArcCos_RTL_IA32_1");
    const TChoice<T> choices[] = {
        {"platform routine", BuiltIn<T>(0), "ArcCos_RTL_IA32_1", 0},
        {"another built-in", BuiltIn<T>(3), "ArcCos_PLW_IA32_1", 0},
        {"an x87 routine", Fake::Routine("selected"), "selected", 7},
        {"a C routine", Fake::RoutineC("selected"), "selected", 7},
        // The platform's run is chosen by the routine's code, not its name.
        {"a stand-in named as the platform", platformNamedFake, "ArcCos_RTL_IA32_1", 7},
    };
    for (const TChoice<T>& choice : choices) {
        SCOPED_TRACE(choice.what);
        Fake::Reset();
        TRecordingView view;
        RunBenchmark(view, choice.routine, 1);
        EXPECT_EQ(Fake::calls, choice.fakeCalls);
        ASSERT_EQ(view.reportLines.size(), 1u);
        EXPECT_EQ(view.reportLines[0], choice.name + ("\t" + word) + "\t" + view.runtimeText);
        // The results are the routine's own: the stand-in's x + 10, or the
        // built-in's arccos.
        const TRoutineCall<T> call(choice.routine);
        Fake::record = false;
        for (int k = 0; k < BenchmarkInputCount; ++k)
            EXPECT_EQ(Hex(BenchmarkResults<T>()[k]), Hex(static_cast<T>(call(BenchmarkInputValues<T>[k]))))
                << "result " << k + 1;
    }
}

TEST(BenchmarkRun, ARunIsOfTheRoutinesPrecision)
{
    TFakeRoutine<float>::Reset();
    TFakeRoutine<double>::Reset();
    TFakeRoutine<long double>::Reset();
    const long& singleCalls = TFakeRoutine<float>::calls;
    const long& doubleCalls = TFakeRoutine<double>::calls;
    const long& extendedCalls = TFakeRoutine<long double>::calls;
    struct TRun {
        TRoutine routine;
        const char* line;
        const long& calls;
        long expectedCalls;
    };
    // Each row runs after the ones above it, so the counts add up.
    const TRun runs[] = {
        {BuiltIn<float>(0), "ArcCos_RTL_IA32_1\tSingle\t", singleCalls, 0},
        {TFakeRoutine<float>::Routine("selected"), "selected\tSingle\t", singleCalls, 7},
        {BuiltIn<double>(0), "ArcCos_RTL_IA32_1\tDouble\t", doubleCalls, 0},
        {TFakeRoutine<double>::Routine("selected"), "selected\tDouble\t", doubleCalls, 7},
        {BuiltIn<long double>(0), "ArcCos_RTL_IA32_1\tExtended\t", extendedCalls, 0},
        {TFakeRoutine<long double>::Routine("selected"), "selected\tExtended\t", extendedCalls, 7},
    };
    for (const TRun& run : runs) {
        TRecordingView view;
        RunBenchmark(view, run.routine, 1);
        EXPECT_EQ(run.calls, run.expectedCalls) << run.line;
        ASSERT_EQ(view.reportLines.size(), 1u);
        EXPECT_EQ(view.reportLines[0], run.line + view.runtimeText);
    }
    EXPECT_EQ(singleCalls + doubleCalls + extendedCalls, 21);
    TFakeRoutine<float>::Reset();
    TFakeRoutine<double>::Reset();
    TFakeRoutine<long double>::Reset();
}

// The run time from two readings of the time of day, as the run derives it.
TEST(BenchmarkRun, RuntimeTextFromTwoClockReadings)
{
    struct TCase {
        int h0, m0, s0, ms0;
        int h1, m1, s1, ms1;
        const char* text;
    };
    const TCase cases[] = {
        {10, 0, 0, 0, 10, 0, 1, 234, "123"},
        {10, 0, 0, 0, 10, 0, 1, 530, "153"},
        {10, 0, 0, 0, 10, 0, 0, 4, "0"},
        {17, 30, 59, 998, 17, 31, 0, 2, "0"},
        {8, 0, 0, 0, 8, 0, 0, 0, "0"},
        {8, 0, 0, 0, 8, 0, 0, 6, "1"},
        {0, 0, 0, 0, 0, 1, 0, 0, "6000"},
        {12, 0, 0, 0, 13, 0, 0, 0, "360000"},
        // Past midnight: the second reading is the smaller one.
        {23, 59, 59, 500, 0, 0, 1, 0, "150"},
        {23, 59, 59, 999, 0, 0, 0, 0, "0"},
    };
    for (const TCase& c : cases) {
        const double t0 = platform::TimeOfDayFraction(c.h0, c.m0, c.s0, c.ms0);
        const double t1 = platform::TimeOfDayFraction(c.h1, c.m1, c.s1, c.ms1);
        EXPECT_EQ(RuntimeText(ElapsedSeconds(t0, t1)), c.text)
            << c.h0 << ":" << c.m0 << ":" << c.s0 << "." << c.ms0 << " to " << c.h1 << ":" << c.m1 << ":" << c.s1 << "."
            << c.ms1;
    }
}

TEST(BenchmarkRun, ReportLineIsNameTabPrecisionTabRuntime)
{
    EXPECT_EQ(BenchmarkReportLine("ArcCos_PLW_IA32_1", TPrecision::Double, "153"), "ArcCos_PLW_IA32_1\tDouble\t153");
    EXPECT_EQ(BenchmarkReportLine("ArcCos_QV_IA32_1", TPrecision::Extended, "0"), "ArcCos_QV_IA32_1\tExtended\t0");
}

// The one run of the full length in this suite: a cheap stand-in counts
// that the run makes BenchmarkLoopCount passes of seven calls.
TEST(BenchmarkRun, FullRunMakesFiveMillionPassesOfSevenCalls)
{
    using Fake = TFakeRoutine<float>;
    Fake::Reset();
    Fake::record = false;
    TRecordingView view;
    BenchmarkVariant<float>(view, Fake::Routine());
    EXPECT_EQ(Fake::calls, 35000000);
    ASSERT_EQ(view.reportLines.size(), 1u);
    const std::string line = view.reportLines[0];
    const std::string field = line.substr(line.rfind('\t') + 1);
    EXPECT_FALSE(field.empty());
    EXPECT_EQ(field.find_first_not_of("0123456789"), std::string::npos) << line;
    EXPECT_EQ(field, view.runtimeText);
    Fake::Reset();
}

}  // namespace
