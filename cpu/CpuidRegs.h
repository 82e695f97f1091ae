#pragma once
// The four registers one CPUID leaf answers: what the probes return and the
// probing reads, so that neither needs the other's header for it.
#include <cstdint>

struct TCpuidRegs {
    std::uint32_t EAX = 0;
    std::uint32_t EBX = 0;
    std::uint32_t ECX = 0;
    std::uint32_t EDX = 0;

    friend constexpr bool operator==(const TCpuidRegs&, const TCpuidRegs&) = default;
};
