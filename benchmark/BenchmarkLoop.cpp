#include "benchmark/BenchmarkLoop.h"

#include "benchmark/BenchmarkVariables.h"
#include "variants/VariantTable.h"

namespace {

// The routines are opaque to the compiler and may, as far as it knows, read
// or change any of these variables; so it has to fetch every argument after
// the previous call, and to store every result before the next one. The
// routine's address stays in a register the calls must keep. That is exactly the loop wanted, with nothing
// volatile needed. The seven calls are written out so that no inner counter
// runs between them.
template <class T, class TCall>
inline void TimedPasses(std::uint32_t loopCount, TCall call)
{
    auto& in = BenchmarkInputs<T>();
    auto& out = BenchmarkResults<T>();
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
    TimedPasses<T>(loopCount, [](T x) { return PlatformRoutine<T>(x); });
}

template <class T>
void VariantTimedLoop(TArcCosFunction<T> routine, std::uint32_t loopCount)
{
    TimedPasses<T>(loopCount, routine);
}

template <class T>
void LibraryTimedLoop(TLibraryFunction<T> routine, std::uint32_t loopCount)
{
    TimedPasses<T>(loopCount, routine);
}

template <class T>
void StatefulTimedLoop(const TStatefulCall<T>& routine, std::uint32_t loopCount)
{
    TimedPasses<T>(loopCount, [&routine](T x) { return static_cast<T>(routine(x)); });
}

template void PlatformTimedLoop<float>(std::uint32_t);
template void PlatformTimedLoop<double>(std::uint32_t);
template void PlatformTimedLoop<long double>(std::uint32_t);
template void VariantTimedLoop<float>(TArcCosFunction<float>, std::uint32_t);
template void VariantTimedLoop<double>(TArcCosFunction<double>, std::uint32_t);
template void VariantTimedLoop<long double>(TArcCosFunction<long double>, std::uint32_t);
template void LibraryTimedLoop<float>(TLibraryFunction<float>, std::uint32_t);
template void LibraryTimedLoop<double>(TLibraryFunction<double>, std::uint32_t);
template void LibraryTimedLoop<long double>(TLibraryFunction<long double>, std::uint32_t);
template void StatefulTimedLoop<float>(const TStatefulCall<float>&, std::uint32_t);
template void StatefulTimedLoop<double>(const TStatefulCall<double>&, std::uint32_t);
template void StatefulTimedLoop<long double>(const TStatefulCall<long double>&, std::uint32_t);
