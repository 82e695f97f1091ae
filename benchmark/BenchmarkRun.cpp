/*
 * Carries out one timed run and reports it to the view. RunBenchmark turns the routine's precision
 * into a type, RunBenchmarkOf picks the platform or the variant run, and both end in TimedRun with
 * a closure that holds the loop. The loop leaves its results in the shared variables of T, from
 * which BenchmarkResultMean reads them afterwards, so two runs of one precision must not overlap.
 */
#include "benchmark/BenchmarkRun.h"

#include "benchmark/BenchmarkLoop.h"
#include "platform/LocalTime.h"
#include "platform/NumberFormat.h"
#include "variants/VariantTable.h"

// From 0.999 to 0.001 the difference is -0.998; one day added makes 0.002, or 172.8 s. Whole days
// can't be seen in the readings, so a run has to be shorter than a day.
double ElapsedSeconds(double t0, double t1)
{
    double elapsed = t1 - t0;
    if (t1 < t0)
        elapsed += 1.0;
    const double seconds = 86400.0 * elapsed;
    return seconds;
}

std::string RuntimeText(double seconds)
{
    // The product is formed at extended precision, as the x87 evaluates it.
    return platform::FormatFixed0(static_cast<long double>(RuntimeScale) * seconds);
}

template <class T>
long double BenchmarkResultMean()
{
    const TBenchmarkValues<T>& results = BenchmarkResults<T>();
    // Starting from a long double keeps every addition at extended precision, even for float
    // results. The order of the terms is part of the result, since each sum may round.
    long double sum = results[0];
    for (int k = 1; k < BenchmarkInputCount; ++k)
        sum += results[k];
    return sum / BenchmarkInputCount;
}

std::string BenchmarkReportLine(const std::string& variantName, TPrecision precision, const std::string& runtimeText)
{
    return variantName + '\t' + PrecisionWord(precision) + '\t' + runtimeText;
}

namespace {

template <class T>
void SetRunStart(IBenchmarkView& view)
{
    TBenchmarkValues<T>& inputs = BenchmarkInputs<T>();
    TBenchmarkValues<T>& results = BenchmarkResults<T>();

    for (int k = 0; k < BenchmarkInputCount; ++k)
        inputs[k] = BenchmarkInputValues<T>[k];
    // A result the loop never stores adds 999999 / 7 = 142857 to the mean; with a loop count of 0
    // the mean is 999999 itself.
    for (int k = 0; k < BenchmarkInputCount; ++k)
        results[k] = static_cast<T>(BenchmarkResultStart);
    // Told before the first clock reading, so the view's work on the screen isn't timed.
    view.RunStarted();
}

// Times the loop, shows its results and appends its report line.
template <class T, class TLoop>
void TimedRun(IBenchmarkView& view, const std::string& name, TLoop loop)
{
    SetRunStart<T>(view);

    // Nothing but the loop lies between the two readings.
    const double t0 = platform::TimeOfDayFraction();
    loop();
    const double t1 = platform::TimeOfDayFraction();

    const double seconds = ElapsedSeconds(t0, t1);
    const std::string runtimeText = RuntimeText(seconds);
    view.RunFinished(platform::FormatGeneral15(BenchmarkResultMean<T>()), runtimeText,
                     BenchmarkReportLine(name, TPrecisionOf<T>::value, runtimeText));
}

}  // namespace

template <class T>
void BenchmarkPlatform(IBenchmarkView& view, std::uint32_t loopCount)
{
    TimedRun<T>(view, ArcCosVariants[0].Name, [loopCount] { PlatformTimedLoop<T>(loopCount); });
}

template <class T>
void BenchmarkVariant(IBenchmarkView& view, const TRoutine& routine, std::uint32_t loopCount)
{
    // The forms are tried in turn: x87 pointer, C pointer, then state. The state is dereferenced
    // unchecked, so a routine with neither pointer must have one for T.
    if (const TArcCosFunction<T> x87 = routine.X87<T>())
        TimedRun<T>(view, routine.Name, [x87, loopCount] { VariantTimedLoop<T>(x87, loopCount); });
    else if (const TLibraryFunction<T> c = routine.C<T>())
        TimedRun<T>(view, routine.Name, [c, loopCount] { LibraryTimedLoop<T>(c, loopCount); });
    else
        TimedRun<T>(view, routine.Name,
                    [state = routine.State<T>(), loopCount] { StatefulTimedLoop<T>(*state, loopCount); });
}

namespace {

template <class T>
void RunBenchmarkOf(IBenchmarkView& view, const TRoutine& routine, std::uint32_t loopCount)
{
    // A routine without an x87 form gives a null pointer here, which differs from the platform
    // routine and so leads to the variant run.
    if (routine.X87<T>() == PlatformRoutine<T>)
        BenchmarkPlatform<T>(view, loopCount);
    else
        BenchmarkVariant<T>(view, routine, loopCount);
}

}  // namespace

void RunBenchmark(IBenchmarkView& view, const TRoutine& routine, std::uint32_t loopCount)
{
    // Only the type of zero is used, never its value.
    ForPrecisionType(routine.Precision(), [&](auto zero) { RunBenchmarkOf<decltype(zero)>(view, routine, loopCount); });
}

template void BenchmarkPlatform<float>(IBenchmarkView&, std::uint32_t);
template void BenchmarkPlatform<double>(IBenchmarkView&, std::uint32_t);
template void BenchmarkPlatform<long double>(IBenchmarkView&, std::uint32_t);
template void BenchmarkVariant<float>(IBenchmarkView&, const TRoutine&, std::uint32_t);
template void BenchmarkVariant<double>(IBenchmarkView&, const TRoutine&, std::uint32_t);
template void BenchmarkVariant<long double>(IBenchmarkView&, const TRoutine&, std::uint32_t);
template long double BenchmarkResultMean<float>();
template long double BenchmarkResultMean<double>();
template long double BenchmarkResultMean<long double>();
