// `make bench`: what the benchmark's harness costs a vector function per
// call. For one libmvec function of each width, the worker's timed loop
// (StatefulTimedLoop over the function's direct callable: x broadcast, the
// call under the vector ABI, lane 0 back) beside an independent loop
// written here that calls the function on seven vectors held in registers,
// in rounds that take the two in turn (A B A B ...); the medians per call
// and their difference, the harness's own cost per call.
#include "benchmark/BenchmarkLoop.h"
#include "benchmark/BenchmarkVariables.h"
#include "outside/VectorNames.h"
#include "worker/WorkerRoutine.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t Passes = 200000;
constexpr int Rounds = 9;

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seven independent calls a pass, as the benchmark's throughput loop makes
// them, on vectors of the benchmark's seven arguments; written once for
// each width, as the target attribute must reach every intrinsic.
#define INDEPENDENT_LOOP(name, isa, vector, set, add)                                  \
    __attribute__((target(isa), noinline)) double name(const void* address)            \
    {                                                                                  \
        using TFunction = vector (*)(vector);                                          \
        const auto function = reinterpret_cast<TFunction>(const_cast<void*>(address)); \
        const float* in = BenchmarkInputs<float>();                                    \
        vector x[7];                                                                   \
        for (int i = 0; i < 7; ++i)                                                    \
            x[i] = set(in[i]);                                                         \
        vector sum = set(0.0f);                                                        \
        const double start = Seconds();                                                \
        for (std::uint32_t pass = 0; pass < Passes; ++pass)                            \
            for (int i = 0; i < 7; ++i)                                                \
                sum = add(sum, function(x[i]));                                        \
        const double ns = (Seconds() - start) * 1e9 / (7.0 * Passes);                  \
        float lanes[16];                                                               \
        std::memcpy(lanes, &sum, sizeof sum);                                          \
        volatile float sink = lanes[0];                                                \
        (void)sink;                                                                    \
        return ns;                                                                     \
    }

INDEPENDENT_LOOP(Loop128, "sse2", __m128, _mm_set1_ps, _mm_add_ps)
INDEPENDENT_LOOP(Loop256, "avx2", __m256, _mm256_set1_ps, _mm256_add_ps)
INDEPENDENT_LOOP(Loop512, "avx512f", __m512, _mm512_set1_ps, _mm512_add_ps)

}  // namespace

int main()
{
    const struct {
        const char* Symbol;
        double (*Independent)(const void*);
    } functions[] = {{"_ZGVbN4v_acosf", Loop128}, {"_ZGVdN8v_acosf", Loop256}, {"_ZGVeN16v_acosf", Loop512}};
    std::printf("%-18s %6s %12s %12s %12s\n", "function", "lanes", "harness ns", "own loop ns", "harness cost");
    for (const auto& f : functions) {
        const auto name = outside::VectorName(f.Symbol);
        if (!outside::MissingSetText(name->Needs, outside::ThisProcessor()).empty()) {
            std::printf("%-18s needs %s, which this processor lacks\n", f.Symbol, name->IsaText.c_str());
            continue;
        }
        const void* address = nullptr;
        const std::string error = worker::LoadCode("libmvec.so.1", f.Symbol, address);
        if (!error.empty()) {
            std::printf("%-18s %s\n", f.Symbol, error.c_str());
            continue;
        }
        worker::TWorkerRoutine description;
        description.Name = f.Symbol;
        description.Kind = TRoutineKind::VectorFunction;
        description.Precision = TPrecision::Single;
        description.Form = TRoutineForm::C;
        description.Lanes = name->Lanes;
        const TRoutine direct = worker::DirectRoutine(description, address);
        const TStatefulCall<float>& state = *direct.State<float>();
        for (int k = 0; k < BenchmarkInputCount; ++k)
            BenchmarkInputs<float>()[k] = BenchmarkInputValues<float>[k];
        std::vector<double> harness, own;
        for (int round = 0; round < Rounds; ++round) {
            const double start = Seconds();
            StatefulTimedLoop<float>(state, Passes);
            harness.push_back((Seconds() - start) * 1e9 / (7.0 * Passes));
            own.push_back(f.Independent(address));
        }
        const double h = Median(harness), o = Median(own);
        std::printf("%-18s %6d %12.3f %12.3f %12.3f\n", f.Symbol, name->Lanes, h, o, h - o);
    }
    std::printf("medians of %d rounds of %u passes of seven calls, the two loops in turn\n", Rounds, Passes);
}
