/*
 * Builds the rows of the command-line benchmark, each a routine's name and precision with two
 * closures, Prepare and Loop. Prepare fills the shared variables of T and, except for the platform
 * row, stores the row's routine in T's slot; Loop does neither, so Prepare has to run before it.
 * Rows of one precision share these variables and slots, so they can't be prepared together and
 * then run in turn. ResetBenchmarkSlots undoes what the Prepare calls left in the slots.
 */
#include "benchmark/BenchmarkRows.h"

#include "benchmark/BenchmarkLoop.h"
#include "benchmark/BenchmarkVariables.h"
#include "benchmark/ChainedLoop.h"
#include "variants/ArcCosSlots.h"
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
    for (int k = 0; k < BenchmarkInputCount; ++k) {
        BenchmarkInputs<T>()[k] = BenchmarkInputValues<T>[k];
        // The start value matters to the latency loop too: its first argument takes in result 7
        // before any call has stored one. 999999 is exact even in float.
        BenchmarkResults<T>()[k] = static_cast<T>(BenchmarkResultStart);
    }
}

}  // namespace

template <class T>
TBenchmarkRow PlatformRow()
{
    // No slot to set here: T alone fixes the routine, so Prepare is the plain function and neither
    // closure captures anything.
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
    // The routine is captured by value, so the row stays usable after the caller's pointer
    // variable is gone.
    return {name, TPrecisionOf<T>::value,
            [routine] {
                SetBenchmarkVariables<T>();
                ArcCosSlot<T>() = routine;
            },
            [](TBenchmarkMode mode, std::uint32_t passes) {
                if (mode == TBenchmarkMode::Latency)
                    VariantChainedLoop<T>(passes);
                else
                    VariantTimedLoop<T>(passes);
            }};
}

template <class T>
TBenchmarkRow LibraryRow(const std::string& name, TLibraryFunction<T> routine)
{
    return {name, TPrecisionOf<T>::value,
            [routine] {
                SetBenchmarkVariables<T>();
                LibrarySlot<T>() = routine;
            },
            [](TBenchmarkMode mode, std::uint32_t passes) {
                if (mode == TBenchmarkMode::Latency)
                    LibraryChainedLoop<T>(passes);
                else
                    LibraryTimedLoop<T>(passes);
            }};
}

namespace {

template <class T>
void AddPrecisionRows(std::vector<TBenchmarkRow>& rows)
{
    rows.push_back(PlatformRow<T>());
    // Starts at 1 because variant 0 is the platform routine, already added above as a direct call.
    for (int i = 1; i < ArcCosVariantCount; ++i)
        rows.push_back(VariantRow<T>(ArcCosVariants[i].Name, VariantRoutine<T>(i)));
    rows.push_back(LibraryRow<T>(LibraryArcCosName<T>(), LibraryArcCos<T>()));
}

}  // namespace

std::vector<TBenchmarkRow> BenchmarkRows()
{
    std::vector<TBenchmarkRow> rows;
    AddPrecisionRows<float>(rows);
    AddPrecisionRows<double>(rows);
    AddPrecisionRows<long double>(rows);
    return rows;
}

void ResetBenchmarkSlots()
{
    SetArcCosSlotsToStartValues();
    LibrarySlot<float>() = LibraryArcCos<float>();
    LibrarySlot<double>() = LibraryArcCos<double>();
    LibrarySlot<long double>() = LibraryArcCos<long double>();
}

// The templates are defined in this file, so other files can link only to the instantiations
// listed here; a further type needs its own lines.
template TBenchmarkRow PlatformRow<float>();
template TBenchmarkRow PlatformRow<double>();
template TBenchmarkRow PlatformRow<long double>();
template TBenchmarkRow VariantRow<float>(const std::string&, TArcCosFunction<float>);
template TBenchmarkRow VariantRow<double>(const std::string&, TArcCosFunction<double>);
template TBenchmarkRow VariantRow<long double>(const std::string&, TArcCosFunction<long double>);
template TBenchmarkRow LibraryRow<float>(const std::string&, TLibraryFunction<float>);
template TBenchmarkRow LibraryRow<double>(const std::string&, TLibraryFunction<double>);
template TBenchmarkRow LibraryRow<long double>(const std::string&, TLibraryFunction<long double>);
