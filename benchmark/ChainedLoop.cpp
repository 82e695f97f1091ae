#include "benchmark/ChainedLoop.h"

#include "benchmark/BenchmarkVariables.h"
#include "benchmark/LatencyChain.h"
#include "variants/VariantTable.h"

#include <type_traits>

namespace {

// As in the throughput loop, every argument is read from its variable after
// the previous call and every result stored before the next one; here the
// argument also takes in the stored result before it.
template <class T, class TCall>
inline void ChainedPasses(std::uint32_t loopCount, TCall call)
{
    auto& in = BenchmarkInputs<T>();
    auto& out = BenchmarkResults<T>();
    const std::uint64_t zero = OpaqueZero();
    for (std::uint32_t pass = 0; pass < loopCount; ++pass) {
        out[0] = call(ChainedArgument(in[0], out[6], zero));
        out[1] = call(ChainedArgument(in[1], out[0], zero));
        out[2] = call(ChainedArgument(in[2], out[1], zero));
        out[3] = call(ChainedArgument(in[3], out[2], zero));
        out[4] = call(ChainedArgument(in[4], out[3], zero));
        out[5] = call(ChainedArgument(in[5], out[4], zero));
        out[6] = call(ChainedArgument(in[6], out[5], zero));
    }
}

}  // namespace

// Extended's loops are the hand-written ones of ExtendedChainedLoop.S:
// compiled, each long double argument would be copied into place once more.
template <class T>
void PlatformChainedLoop(std::uint32_t loopCount)
{
    if constexpr (std::is_same_v<T, long double>)
        ExtendedChainedPlatformPasses(loopCount, OpaqueZero());
    else
        ChainedPasses<T>(loopCount, [](T x) { return PlatformRoutine<T>(x); });
}

template <class T>
void VariantChainedLoop(TArcCosFunction<T> routine, std::uint32_t loopCount)
{
    if constexpr (std::is_same_v<T, long double>)
        ExtendedChainedPasses(routine, loopCount, OpaqueZero());
    else
        ChainedPasses<T>(loopCount, routine);
}

// long double f(long double) returns in ST(0) as the x87 form does, so the
// same loop calls it.
template <class T>
void LibraryChainedLoop(TLibraryFunction<T> routine, std::uint32_t loopCount)
{
    if constexpr (std::is_same_v<T, long double>)
        ExtendedChainedPasses(routine, loopCount, OpaqueZero());
    else
        ChainedPasses<T>(loopCount, routine);
}

template <class T>
void StatefulChainedLoop(const TStatefulCall<T>& routine, std::uint32_t loopCount)
{
    ChainedPasses<T>(loopCount, [&routine](T x) { return static_cast<T>(routine(x)); });
}

template void PlatformChainedLoop<float>(std::uint32_t);
template void PlatformChainedLoop<double>(std::uint32_t);
template void PlatformChainedLoop<long double>(std::uint32_t);
template void VariantChainedLoop<float>(TArcCosFunction<float>, std::uint32_t);
template void VariantChainedLoop<double>(TArcCosFunction<double>, std::uint32_t);
template void VariantChainedLoop<long double>(TArcCosFunction<long double>, std::uint32_t);
template void LibraryChainedLoop<float>(TLibraryFunction<float>, std::uint32_t);
template void LibraryChainedLoop<double>(TLibraryFunction<double>, std::uint32_t);
template void LibraryChainedLoop<long double>(TLibraryFunction<long double>, std::uint32_t);
template void StatefulChainedLoop<float>(const TStatefulCall<float>&, std::uint32_t);
template void StatefulChainedLoop<double>(const TStatefulCall<double>&, std::uint32_t);
template void StatefulChainedLoop<long double>(const TStatefulCall<long double>&, std::uint32_t);
