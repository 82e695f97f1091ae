#include "worker/VectorCallables.h"

#include "outside/RoutineTexts.h"
#include "outside/VectorCall.h"
#include "platform/FloatingPoint.h"
#include "worker/GuardedCall.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

namespace worker {

namespace {

template <class T>
class TVectorCall final : public TStatefulCall<T> {
public:
    TVectorCall(const void* function, int lanes, bool guarded)
        : TStatefulCall<T>(TRoutineForm::C),
          function_(function),
          lanes_(lanes),
          mode_(outside::VectorCallMode(lanes * static_cast<int>(sizeof(T)) * 8)),
          guarded_(guarded)
    {
    }

    long double operator()(T x) const override
    {
        if (!guarded_) {
            // What the timed loops call: nothing between the loop and the
            // function but the broadcast and the ABI's own demands.
            if constexpr (std::is_same_v<T, float>)
                return ArcCosVectorBroadcastF(x, function_, mode_ & ~2u);
            else
                return ArcCosVectorBroadcastD(x, function_, (mode_ & ~2u) | outside::VectorDoubleMode);
        }
        T in[16], out[16];
        std::fill(in, in + lanes_, x);
        Call(in, out);
        // The same argument in every lane: a measurement's calls (the
        // validation passes, the Double and Extended samples) see a lane
        // that differs at once.
        if (guarded_)
            for (int l = 1; l < lanes_; ++l)
                if (Bits(out[l]) != Bits(out[0]))
                    Record(Bits(x), "its result depends on the lane: at x = " + outside::ShortestText(x) +
                                        " in every lane, lane 0 gave " + outside::ShortestText(out[0]) + " and lane " +
                                        std::to_string(l) + " gave " + outside::ShortestText(out[l]));
        return out[0];
    }

    int Lanes() const override { return lanes_; }

    void Calls(const T* x, long double* results, std::size_t count, std::size_t* done) const override
    {
        const auto lanes = static_cast<std::size_t>(lanes_);
        for (std::size_t i = 0; i < count; i += lanes) {
            const std::size_t n = std::min(lanes, count - i);
            T in[16], out[16];
            // A short last call repeats its last argument in the lanes left.
            for (std::size_t l = 0; l < lanes; ++l)
                in[l] = x[i + std::min(l, n - 1)];
            Call(in, out);
            if (n == lanes && LanesChecked(Bits(in[0]), lanes_, in[0]))
                CheckRotated(in, out);
            for (std::size_t l = 0; l < n; ++l, ++*done)
                results[i + l] = out[l];
        }
    }

private:
    static std::uint64_t Bits(T x)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof x);
        return bits;
    }

    // The same arguments one lane further on: each result must be where its
    // argument went, bit for bit.
    void CheckRotated(const T* in, const T* out) const
    {
        T rotated[16], again[16];
        for (int l = 0; l < lanes_; ++l)
            rotated[(l + 1) % lanes_] = in[l];
        Call(rotated, again);
        for (int l = 0; l < lanes_; ++l) {
            const int moved = (l + 1) % lanes_;
            if (Bits(again[moved]) != Bits(out[l]))
                Record(Bits(in[l]), "its result depends on the lane: at x = " + outside::ShortestText(in[l]) +
                                        " lane " + std::to_string(l) + " gave " + outside::ShortestText(out[l]) +
                                        " and lane " + std::to_string(moved) + " gave " +
                                        outside::ShortestText(again[moved]));
        }
    }

    // A lane fault of the exhaustive check, which goes on: its figures are
    // the lanes' as first called, the fault a row of its own. Of the
    // faults its threads find, the one at the lowest argument bits is kept,
    // so that a run says the same whatever its threads' pace.
    void Record(std::uint64_t key, const std::string& fault) const
    {
        const std::lock_guard<std::mutex> lock(faultLock_);
        if (fault_.empty() || key < faultKey_) {
            fault_ = fault;
            faultKey_ = key;
        }
    }

public:
    std::string Fault() const override
    {
        const std::lock_guard<std::mutex> lock(faultLock_);
        return fault_;
    }

private:
    void Call(const T* in, T* out) const
    {
        outside::TLanes lanesIn, lanesOut;
        const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(lanes_);
        std::memcpy(lanesIn.Bytes, in, bytes);
        if (!guarded_) {
            ArcCosVectorCall(function_, lanesIn.Bytes, lanesOut.Bytes, mode_);
            std::memcpy(out, lanesOut.Bytes, bytes);
            return;
        }
        TGuardSlot* slot = ArcCosThreadSlot != nullptr ? ArcCosThreadSlot : ArcCosClaimSlot();
        // Lane 0's argument is what a message names; the rest of the first
        // 16 bytes go along.
        std::memcpy(slot->Arguments[slot->Calls % GuardBlock], lanesIn.Bytes, 16);
        slot->InCall = 1;
        ArcCosVectorCall(function_, lanesIn.Bytes, lanesOut.Bytes, mode_);
        std::uint16_t controlWord;
        std::uint32_t mxcsr;
        asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(controlWord), "=m"(mxcsr));
        slot->ControlWordAfter = controlWord;
        slot->MxcsrAfter = mxcsr;
        if ((controlWord & platform::FpuControlWordMask) != slot->ControlWord)
            ArcCosVectorGuardFault(slot, static_cast<std::uint32_t>(TGuardBreach::ControlWord));
        if ((mxcsr & platform::MxcsrControlMask) != slot->Mxcsr)
            ArcCosVectorGuardFault(slot, static_cast<std::uint32_t>(TGuardBreach::Mxcsr));
        slot->InCall = 0;
        ++slot->Calls;
        std::memcpy(out, lanesOut.Bytes, bytes);
    }

    const void* function_;
    int lanes_;
    std::uint32_t mode_;
    bool guarded_;
    mutable std::mutex faultLock_;
    mutable std::string fault_;
    mutable std::uint64_t faultKey_ = 0;
};

TRoutineCallable VectorCallable(TPrecision precision, int lanes, const void* address, bool guarded)
{
    if (precision == TPrecision::Double)
        return StatefulCallable<double, TVectorCall<double>>(address, lanes, guarded);
    return StatefulCallable<float, TVectorCall<float>>(address, lanes, guarded);
}

}  // namespace

TRoutineCallable VectorDirect(TPrecision precision, int lanes, const void* address)
{
    return VectorCallable(precision, lanes, address, false);
}

TRoutineCallable VectorGuarded(TPrecision precision, int lanes, const void* address)
{
    return VectorCallable(precision, lanes, address, true);
}

bool LanesChecked(std::uint64_t argumentBits, int lanes, long double x)
{
    const std::uint64_t call = argumentBits / static_cast<std::uint64_t>(lanes);
    const long double a = std::fabs(x);
    const bool hard = a >= 0.9375L || a <= 0x1p-12L || (a >= 0.4375L && a <= 0.5625L);
    return call % 1021 == 0 || (hard && call % 64 == 0);
}

}  // namespace worker
