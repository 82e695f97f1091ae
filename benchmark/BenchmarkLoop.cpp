#include "benchmark/BenchmarkLoop.h"

#include "benchmark/BenchmarkRun.h"
#include "variants/ArcCosRTL.h"
#include "variants/ArcCosSlots.h"

float SingleInputs[BenchmarkInputCount];
float SingleResults[BenchmarkInputCount];
double DoubleInputs[BenchmarkInputCount];
double DoubleResults[BenchmarkInputCount];
long double ExtendedInputs[BenchmarkInputCount];
long double ExtendedResults[BenchmarkInputCount];

namespace {

// The variables are named here, not reached through the accessor functions,
// so that the loops address them directly instead of calling for them.
template <class T>
struct TLoopVariables;

template <>
struct TLoopVariables<float> {
    static constexpr auto& Inputs = SingleInputs;
    static constexpr auto& Results = SingleResults;
    static constexpr auto& Slot = ArcCosSingleSlot;
    static constexpr TArcCosFunction<float> Platform = ArcCosRTLSingle;
};
template <>
struct TLoopVariables<double> {
    static constexpr auto& Inputs = DoubleInputs;
    static constexpr auto& Results = DoubleResults;
    static constexpr auto& Slot = ArcCosDoubleSlot;
    static constexpr TArcCosFunction<double> Platform = ArcCosRTLDouble;
};
template <>
struct TLoopVariables<long double> {
    static constexpr auto& Inputs = ExtendedInputs;
    static constexpr auto& Results = ExtendedResults;
    static constexpr auto& Slot = ArcCosExtendedSlot;
    static constexpr TArcCosFunction<long double> Platform = ArcCosRTLExtended;
};

// The routines are opaque to the compiler and may, as far as it knows, read
// or change any of these variables, the slot included; so it has to fetch
// every argument and the slot after the previous call, and to store every
// result before the next one. That is exactly the loop wanted, with nothing
// volatile needed. The seven calls are written out so that no inner counter
// runs between them.
template <class T, class TCall>
inline void TimedPasses(std::uint32_t loopCount, TCall call)
{
    auto& in = TLoopVariables<T>::Inputs;
    auto& out = TLoopVariables<T>::Results;
    for (std::uint32_t pass = 0; pass < loopCount; ++pass) {
        out[0] = call(in[0]);
        out[1] = call(in[1]);
        out[2] = call(in[2]);
        out[3] = call(in[3]);
        out[4] = call(in[4]);
        out[5] = call(in[5]);
        out[6] = call(in[6]);
    }
}

}  // namespace

template <class T>
void PlatformTimedLoop(std::uint32_t loopCount)
{
    TimedPasses<T>(loopCount, [](T x) { return TLoopVariables<T>::Platform(x); });
}

template <class T>
void VariantTimedLoop(std::uint32_t loopCount)
{
    TimedPasses<T>(loopCount, [](T x) { return TLoopVariables<T>::Slot(x); });
}

template void PlatformTimedLoop<float>(std::uint32_t);
template void PlatformTimedLoop<double>(std::uint32_t);
template void PlatformTimedLoop<long double>(std::uint32_t);
template void VariantTimedLoop<float>(std::uint32_t);
template void VariantTimedLoop<double>(std::uint32_t);
template void VariantTimedLoop<long double>(std::uint32_t);
