/*
 * Builds the benchmark's rows, each pairing a step that resets the inputs and results with a loop
 * that makes a given number of passes in one of two modes. BenchmarkRows walks the registry by
 * precision, RoutineRow turns a routine's run-time precision into a C++ type, and RowOf picks the
 * factory for the way the routine is called. The factories differ only in the pair of loops they
 * bind; the mode is tested once per call of Loop, before the passes begin.
 */
#include "statistics/BenchmarkRows.h"

#include "benchmark/BenchmarkLoop.h"
#include "benchmark/BenchmarkVariables.h"
#include "benchmark/ChainedLoop.h"
#include "variants/RoutineRegistry.h"
#include "variants/VariantTable.h"

const char* BenchmarkModeWord(TBenchmarkMode mode)
{
    return mode == TBenchmarkMode::Latency ? "latency" : "throughput";
}

namespace {

// The start of every run, as the benchmark run makes it.
template <class T>
void SetBenchmarkVariables()
{
    // Results are reset along with the inputs, so that what an earlier row left behind does not
    // carry into the next run.
    for (int k = 0; k < BenchmarkInputCount; ++k) {
        BenchmarkInputs<T>()[k] = BenchmarkInputValues<T>[k];
        BenchmarkResults<T>()[k] = static_cast<T>(BenchmarkResultStart);
    }
}

}  // namespace

template <class T>
TBenchmarkRow PlatformRow()
{
    // The lambda captures nothing: the loops take no routine, since they call the platform's
    // directly. The row's name therefore comes from the first entry of the variant table, not from
    // an argument.
    return {ArcCosVariants[0].Name, TPrecisionOf<T>::value, SetBenchmarkVariables<T>,
            [](TBenchmarkMode mode, std::uint32_t passes) {
                if (mode == TBenchmarkMode::Latency)
                    PlatformChainedLoop<T>(passes);
                else
                    PlatformTimedLoop<T>(passes);
            }};
}

template <class T>
TBenchmarkRow VariantRow(const std::string& name, TArcCosFunction<T> routine)
{
    // The function pointer is captured by value, so the row stays usable after this call's
    // arguments are gone.
    return {name, TPrecisionOf<T>::value, SetBenchmarkVariables<T>,
            [routine](TBenchmarkMode mode, std::uint32_t passes) {
                if (mode == TBenchmarkMode::Latency)
                    VariantChainedLoop<T>(routine, passes);
                else
                    VariantTimedLoop<T>(routine, passes);
            }};
}

template <class T>
TBenchmarkRow LibraryRow(const std::string& name, TLibraryFunction<T> routine)
{
    return {name, TPrecisionOf<T>::value, SetBenchmarkVariables<T>,
            [routine](TBenchmarkMode mode, std::uint32_t passes) {
                if (mode == TBenchmarkMode::Latency)
                    LibraryChainedLoop<T>(routine, passes);
                else
                    LibraryTimedLoop<T>(routine, passes);
            }};
}

template <class T>
TBenchmarkRow StatefulRow(const std::string& name, std::shared_ptr<const TStatefulCall<T>> routine)
{
    // Capturing the shared_ptr by value keeps the state alive as long as any copy of the row
    // exists. The loops get a plain reference, so no reference count is touched while they run.
    return {name, TPrecisionOf<T>::value, SetBenchmarkVariables<T>,
            [routine](TBenchmarkMode mode, std::uint32_t passes) {
                if (mode == TBenchmarkMode::Latency)
                    StatefulChainedLoop<T>(*routine, passes);
                else
                    StatefulTimedLoop<T>(*routine, passes);
            }};
}

namespace {

template <class T>
TBenchmarkRow RowOf(const TRoutine& routine)
{
    // The x87 form is asked for first, and the platform routine is picked out by its address, not
    // its name. Without that comparison it would be timed through a pointer like the other
    // variants, and its figures would include the indirect call.
    if (const TArcCosFunction<T> x87 = routine.X87<T>())
        return x87 == PlatformRoutine<T> ? PlatformRow<T>() : VariantRow<T>(routine.Name, x87);
    if (const TLibraryFunction<T> c = routine.C<T>())
        return LibraryRow<T>(routine.Name, c);
    // Reached only when the routine has neither pointer form for T; it must then hold a callable
    // of this precision, as the result of Of is dereferenced without a test.
    return StatefulRow<T>(routine.Name, routine.Callable.Of<T>()->State);
}

}  // namespace

TBenchmarkRow RoutineRow(const TRoutine& routine)
{
    // Only the type of `zero` matters: it selects the T that RowOf is instantiated with.
    return ForPrecisionType(routine.Precision(), [&](auto zero) { return RowOf<decltype(zero)>(routine); });
}

std::vector<TBenchmarkRow> BenchmarkRows(const std::function<bool(const std::string&)>& keep,
                                         const std::function<TBenchmarkRow(const TRoutine&)>& rowOf)
{
    std::vector<TBenchmarkRow> rows;
    // The precisions are listed here so that the rows' order does not hang on the enumeration's;
    // an empty `keep` takes every routine.
    for (const TPrecision precision : {TPrecision::Single, TPrecision::Double, TPrecision::Extended})
        for (const TRoutine& routine : ArcCosRoutines().OfPrecision(precision))
            if (!keep || keep(routine.Name))
                rows.push_back(rowOf ? rowOf(routine) : RoutineRow(routine));
    return rows;
}

// The factories' bodies are in this file alone, so other files can link only to the instantiations
// listed here; a further type needs its own four lines.
template TBenchmarkRow PlatformRow<float>();
template TBenchmarkRow PlatformRow<double>();
template TBenchmarkRow PlatformRow<long double>();
template TBenchmarkRow VariantRow<float>(const std::string&, TArcCosFunction<float>);
template TBenchmarkRow VariantRow<double>(const std::string&, TArcCosFunction<double>);
template TBenchmarkRow VariantRow<long double>(const std::string&, TArcCosFunction<long double>);
template TBenchmarkRow LibraryRow<float>(const std::string&, TLibraryFunction<float>);
template TBenchmarkRow LibraryRow<double>(const std::string&, TLibraryFunction<double>);
template TBenchmarkRow LibraryRow<long double>(const std::string&, TLibraryFunction<long double>);
template TBenchmarkRow StatefulRow<float>(const std::string&, std::shared_ptr<const TStatefulCall<float>>);
template TBenchmarkRow StatefulRow<double>(const std::string&, std::shared_ptr<const TStatefulCall<double>>);
template TBenchmarkRow StatefulRow<long double>(const std::string&, std::shared_ptr<const TStatefulCall<long double>>);
