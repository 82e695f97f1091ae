#include "benchmark/BenchmarkRun.h"

#include "benchmark/BenchmarkLoop.h"
#include "platform/Colors.h"
#include "platform/LocalTime.h"
#include "platform/NumberFormat.h"
#include "variants/VariantTable.h"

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
    long double sum = results[0];
    for (int k = 1; k < BenchmarkInputCount; ++k)
        sum += results[k];
    return sum / BenchmarkInputCount;
}

std::string BenchmarkReportLine(const std::string& variantName, TPrecision precision,
                                const std::string& runtimeText)
{
    return variantName + '\t' + PrecisionWord(precision) + '\t' + runtimeText;
}

namespace {

enum class TRunKind { Platform, Variant };

template <class T, TRunKind Kind>
void BenchmarkRun(IBenchmarkView& view, std::uint32_t loopCount)
{
    constexpr TPrecision precision = TPrecisionOf<T>::value;
    TBenchmarkValues<T>& inputs = BenchmarkInputs<T>();
    TBenchmarkValues<T>& results = BenchmarkResults<T>();

    view.Repaint();
    for (int k = 0; k < BenchmarkInputCount; ++k)
        inputs[k] = BenchmarkInputValues<T>[k];
    for (int k = 0; k < BenchmarkInputCount; ++k)
        results[k] = static_cast<T>(BenchmarkResultStart);
    view.SetRuntimeText("Running");
    view.SetRuntimeColor(platform::clBlue);
    view.Repaint();

    // Nothing but the loop lies between the two readings.
    const double t0 = platform::TimeOfDayFraction();
    if constexpr (Kind == TRunKind::Variant)
        VariantTimedLoop<T>(loopCount);
    else
        PlatformTimedLoop<T>(loopCount);
    const double t1 = platform::TimeOfDayFraction();

    const double seconds = ElapsedSeconds(t0, t1);
    view.SetResultText(platform::FormatGeneral15(BenchmarkResultMean<T>()));
    view.SetRuntimeText(RuntimeText(seconds));
    view.SetRuntimeColor(platform::clLime);

    const std::string name = Kind == TRunKind::Variant ? view.SelectedVariantName(precision)
                                                       : std::string(ArcCosVariants[0].Name);
    view.AppendReportLine(BenchmarkReportLine(name, precision, RuntimeText(seconds)));
    view.Repaint();
}

}  // namespace

void BenchmarkSingleRTL(IBenchmarkView& view, std::uint32_t loopCount)
{
    BenchmarkRun<float, TRunKind::Platform>(view, loopCount);
}
void BenchmarkSingleVariant(IBenchmarkView& view, std::uint32_t loopCount)
{
    BenchmarkRun<float, TRunKind::Variant>(view, loopCount);
}
void BenchmarkDoubleRTL(IBenchmarkView& view, std::uint32_t loopCount)
{
    BenchmarkRun<double, TRunKind::Platform>(view, loopCount);
}
void BenchmarkDoubleVariant(IBenchmarkView& view, std::uint32_t loopCount)
{
    BenchmarkRun<double, TRunKind::Variant>(view, loopCount);
}
void BenchmarkExtendedRTL(IBenchmarkView& view, std::uint32_t loopCount)
{
    BenchmarkRun<long double, TRunKind::Platform>(view, loopCount);
}
void BenchmarkExtendedVariant(IBenchmarkView& view, std::uint32_t loopCount)
{
    BenchmarkRun<long double, TRunKind::Variant>(view, loopCount);
}

template <class T>
void RunBenchmark(IBenchmarkView& view, int itemIndex, std::uint32_t loopCount)
{
    if (itemIndex == 0)
        BenchmarkRun<T, TRunKind::Platform>(view, loopCount);
    else
        BenchmarkRun<T, TRunKind::Variant>(view, loopCount);
}

void RunSingleBenchmark(IBenchmarkView& view, int itemIndex, std::uint32_t loopCount)
{
    RunBenchmark<float>(view, itemIndex, loopCount);
}
void RunDoubleBenchmark(IBenchmarkView& view, int itemIndex, std::uint32_t loopCount)
{
    RunBenchmark<double>(view, itemIndex, loopCount);
}
void RunExtendedBenchmark(IBenchmarkView& view, int itemIndex, std::uint32_t loopCount)
{
    RunBenchmark<long double>(view, itemIndex, loopCount);
}

template void RunBenchmark<float>(IBenchmarkView&, int, std::uint32_t);
template void RunBenchmark<double>(IBenchmarkView&, int, std::uint32_t);
template void RunBenchmark<long double>(IBenchmarkView&, int, std::uint32_t);
template long double BenchmarkResultMean<float>();
template long double BenchmarkResultMean<double>();
template long double BenchmarkResultMean<long double>();
