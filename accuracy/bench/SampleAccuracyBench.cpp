// The MPFR work of the sampled checks per argument, the way the check does
// it now beside the way it did it first, on the same arguments, results and
// threads: the Double and Extended checks' arguments (SampleArguments) with
// every routine's result, measured
// * first: arccos at 256 bits, again at the format's precision for the
//   rounding, and each error by MPFR's subtraction and mpfr_get_ld;
// * then: the second arccos only where mpfr_can_round cannot round the
//   256-bit value, the errors as before;
// * now: TExactArcCos, arccos at its working precision and the errors in
//   integers from its bounds, the 256-bit value only where they cannot tell.
// The three are timed in turn, the order reversed every round, and the
// medians and the median ratios printed, of the wall time and of the
// processor time (which a busy machine disturbs less); every error of the
// ways is compared bit for bit.
// Usage: sample_accuracy_bench [--rounds=N] [--samples=N] [THREADS]
#include "BenchFigures.h"

#include "accuracy/AccuracyRoutines.h"
#include "accuracy/ExactMeasure.h"
#include "accuracy/ParallelChunks.h"
#include "accuracy/SampleArguments.h"
#include "platform/FloatingPoint.h"

#include <mpfr.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t ChunkSize = 1024;

void PrintSpread(const char* what, const std::vector<double>& values, const char* unit)
{
    std::printf("  %-34s median %7.3f%s  (%.3f .. %.3f)\n", what, Median(values), unit,
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

template <class T>
T ToFormat(mpfr_ptr value)
{
    if constexpr (std::is_same_v<T, double>)
        return mpfr_get_d(value, MPFR_RNDN);
    else
        return mpfr_get_ld(value, MPFR_RNDN);
}

// The earlier ways, as the check measured before: one object a chunk.
template <class T, bool CanRound>
class TEarlierWay {
public:
    TEarlierWay()
    {
        mpfr_init2(Argument, 64);
        mpfr_init2(Exact, 256);
        mpfr_init2(Difference, 256 + 64);
        mpfr_init2(RoundedValue, std::numeric_limits<T>::digits);
    }
    ~TEarlierWay() { mpfr_clears(Argument, Exact, Difference, RoundedValue, static_cast<mpfr_ptr>(nullptr)); }

    void SetArgument(T x)
    {
        mpfr_set_ld(Argument, x, MPFR_RNDN);
        mpfr_acos(Exact, Argument, MPFR_RNDN);
        if (CanRound && mpfr_can_round(Exact, 256, MPFR_RNDN, MPFR_RNDZ, std::numeric_limits<T>::digits + 1))
            mpfr_set(RoundedValue, Exact, MPFR_RNDN);
        else
            mpfr_acos(RoundedValue, Argument, MPFR_RNDN);
        Rounded = ToFormat<T>(RoundedValue);
    }

    long double UlpError(long double result, int p, long minExponent)
    {
        if (std::isnan(result))
            return std::numeric_limits<long double>::infinity();
        long ulpExponent = minExponent;
        if (!mpfr_zero_p(Exact))
            ulpExponent = std::max<long>(mpfr_get_exp(Exact) - p, minExponent);
        mpfr_set_ld(Difference, result, MPFR_RNDN);
        mpfr_sub(Difference, Difference, Exact, MPFR_RNDN);
        mpfr_abs(Difference, Difference, MPFR_RNDN);
        mpfr_mul_2si(Difference, Difference, -ulpExponent, MPFR_RNDN);
        return mpfr_get_ld(Difference, MPFR_RNDN);
    }

    accuracy::TExactMeasure Measure(T stored, long double unrounded)
    {
        accuracy::TExactMeasure m;
        m.StoredUlps = UlpError(stored, std::numeric_limits<T>::digits, TPrecisionTraits<T>::MinSubnormalExponent);
        m.UnroundedUlps = UlpError(unrounded, 64, TPrecisionTraits<long double>::MinSubnormalExponent);
        m.CorrectlyRounded = stored == Rounded;
        return m;
    }

    bool ExactComputed() const { return true; }

private:
    mpfr_t Argument, Exact, Difference, RoundedValue;
    T Rounded = 0;
};

struct TOutcome {
    double Wall = 0, Processor = 0;
    std::uint64_t Exact = 0;  // arguments that needed the 256-bit value
};

// Every argument's errors of every routine into `errors`, in the check's
// chunks on the threads of control.
template <class TWay, class T>
TOutcome Measure(const std::vector<T>& arguments, const std::vector<long double>& results, std::size_t routines,
                 std::vector<accuracy::TExactMeasure>& errors, const accuracy::TRunControl& control)
{
    std::atomic<std::uint64_t> exact{0};
    const auto from = Clock::now();
    const double fromProcessor = ProcessorSeconds();
    accuracy::RunChunks((arguments.size() + ChunkSize - 1) / ChunkSize, control, [&](std::size_t chunk) {
        TWay way;
        std::uint64_t needed = 0;
        const std::size_t end = std::min(arguments.size(), (chunk + 1) * ChunkSize);
        for (std::size_t i = chunk * ChunkSize; i < end; ++i) {
            way.SetArgument(arguments[i]);
            for (std::size_t k = 0; k < routines; ++k) {
                const long double y = results[i * routines + k];
                errors[i * routines + k] = way.Measure(static_cast<T>(y), y);
            }
            needed += way.ExactComputed() ? 1 : 0;
        }
        exact.fetch_add(needed);
    });
    TOutcome outcome;
    outcome.Wall = std::chrono::duration<double>(Clock::now() - from).count();
    outcome.Processor = ProcessorSeconds() - fromProcessor;
    outcome.Exact = exact.load();
    return outcome;
}

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

template <class T>
bool Run(int rounds, std::uint64_t samples, const accuracy::TRunControl& control, int threads)
{
    const auto routines = accuracy::AccuracyRoutines<T>();
    const std::vector<T> arguments = accuracy::SampleArguments<T>(samples);
    std::vector<long double> results(arguments.size() * routines.size());
    for (std::size_t i = 0; i < arguments.size(); ++i)
        for (std::size_t k = 0; k < routines.size(); ++k)
            results[i * routines.size() + k] = routines[k].Routine(arguments[i]);
    // The ways in the order first, then, now; their errors, times and ratios.
    std::vector<std::vector<accuracy::TExactMeasure>> errors(3, std::vector<accuracy::TExactMeasure>(results.size()));
    std::vector<double> wall[3], cpu[3], wallRatio[2], cpuRatio[2];
    std::uint64_t exact = 0;
    for (int round = 0; round < rounds; ++round) {
        TOutcome outcome[3];
        for (int turn = 0; turn < 3; ++turn) {
            const int way = round % 2 == 0 ? turn : 2 - turn;
            const std::size_t n = routines.size();
            outcome[way] = way == 0   ? Measure<TEarlierWay<T, false>>(arguments, results, n, errors[0], control)
                           : way == 1 ? Measure<TEarlierWay<T, true>>(arguments, results, n, errors[1], control)
                                      : Measure<accuracy::TExactArcCos<T>>(arguments, results, n, errors[2], control);
        }
        for (int way = 0; way < 3; ++way) {
            wall[way].push_back(outcome[way].Wall);
            cpu[way].push_back(outcome[way].Processor);
        }
        for (int way = 0; way < 2; ++way) {
            wallRatio[way].push_back(outcome[2].Wall / outcome[way].Wall);
            cpuRatio[way].push_back(outcome[2].Processor / outcome[way].Processor);
        }
        exact = outcome[2].Exact;
    }
    std::size_t differ = 0;
    for (int way = 0; way < 2; ++way)
        for (std::size_t i = 0; i < results.size(); ++i) {
            const accuracy::TExactMeasure& a = errors[way][i];
            const accuracy::TExactMeasure& b = errors[2][i];
            differ += SameBits(a.StoredUlps, b.StoredUlps) && SameBits(a.UnroundedUlps, b.UnroundedUlps) &&
                              a.CorrectlyRounded == b.CorrectlyRounded
                          ? 0
                          : 1;
        }
    const std::vector<double>& nowCpu = cpu[2];
    const double perArgument = Median(nowCpu) * 1e6 / static_cast<double>(arguments.size());
    std::printf("%s: %zu arguments (--samples %llu) and %zu routines, %d %s, %d rounds, each order in turn:\n",
                TPrecisionTraits<T>::Word, arguments.size(), static_cast<unsigned long long>(samples), routines.size(),
                threads, threads == 1 ? "thread" : "threads", rounds);
    PrintSpread("first (two arccos, MPFR errors)", wall[0], " s");
    PrintSpread("then (one where it can round)", wall[1], " s");
    PrintSpread("now", wall[2], " s");
    PrintSpread("now / first", wallRatio[0], "  ");
    PrintSpread("now / then", wallRatio[1], "  ");
    PrintSpread("first, processor time", cpu[0], " s");
    PrintSpread("then, processor time", cpu[1], " s");
    PrintSpread("now, processor time", cpu[2], " s");
    PrintSpread("now / first, processor", cpuRatio[0], "  ");
    PrintSpread("now / then, processor", cpuRatio[1], "  ");
    std::printf(
        "  now %.2f us of processor time an argument; %.3f %% of the arguments needed arccos at 256 bits; "
        "%zu of %zu errors differ from the earlier ways' bit for bit\n",
        perArgument, 100.0 * static_cast<double>(exact) / static_cast<double>(arguments.size()), differ,
        2 * results.size());
    return differ == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::InitFloatingPoint();
    accuracy::TRunControl control;
    int rounds = 5;
    std::uint64_t samples = 100000;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            std::size_t used = 0;
            if (argument.rfind("--rounds=", 0) == 0) {
                rounds = std::stoi(argument.substr(9), &used);
                if (used != argument.size() - 9 || rounds < 1)
                    throw std::invalid_argument(argument);
            } else if (argument.rfind("--samples=", 0) == 0) {
                samples = std::stoull(argument.substr(10), &used);
                if (used != argument.size() - 10 || samples > accuracy::MaxSamples)
                    throw std::invalid_argument(argument);
            } else if (i == argc - 1 && argument[0] != '-') {
                control.Threads = std::stoi(argument, &used);
                if (used != argument.size() || control.Threads < 1)
                    throw std::invalid_argument(argument);
            } else {
                throw std::invalid_argument(argument);
            }
        }
    } catch (const std::exception&) {
        std::fprintf(stderr, "usage: %s [--rounds=N] [--samples=N] [THREADS]\n", argv[0]);
        return 2;
    }
    const int threads = control.Threads > 0 ? control.Threads : accuracy::UsableProcessorCount();
    std::printf("The sampled checks' MPFR work, the way it is done now beside the first way:\n");
    const bool same =
        Run<double>(rounds, samples, control, threads) & Run<long double>(rounds, samples, control, threads);
    std::printf("  the goal: now at most 0.85 times the first way, in the whole check of --samples 10000000\n");
    return same ? 0 : 1;
}
