#pragma once
// A fixture that leaves the unit as a fresh process has it: the system's
// sources, an unmeasured clock, the real processor, a point as separator.
#include "cpu/CpuProbes.h"
#include "cpu/KestrionCPUID.h"
#include "platform/FormatSettings.h"
#include "sysinfo/SystemInfoSources.h"
#include "sysinfo/SystemInfoUnit.h"

#include <gtest/gtest.h>

class SysinfoTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        sysinfosources::RestoreSystemSources();
        sysinfosources::ResetCpuClock();
        cpuprobes::RestoreHardwareProbes();
        platform::FormatSettings().DecimalSeparator = '.';
        CpuInfo = TCpuInfo{};
        TargetIndex = 0;
    }

    // As if the clock had been measured at hz.
    static void ClockMeasuredAt(double hz)
    {
        CpuClockHzCache = hz;
        CpuClockMeasured = true;
    }

    // n usable processors that can all be pinned to: the first processor
    // this process may use, n times.
    static std::vector<int> PinnableProcessors(std::size_t n)
    {
        return std::vector<int>(n, sysinfosources::SystemProcessorList().at(0));
    }

    // A machine of n processors online, all of them usable, and no kernel
    // record beyond them.
    static void WithProcessors(std::size_t n)
    {
        sysinfosources::SetProcessorCount([n] { return static_cast<std::uint32_t>(n); });
        sysinfosources::SetProcessorList([n] { return PinnableProcessors(n); });
        sysinfosources::SetKernelApicIds([] { return std::map<int, std::uint32_t>{}; });
    }

    static void WithApicIds(std::vector<std::uint32_t> ids)
    {
        WithProcessors(ids.size());
        sysinfosources::SetApicIdReader([ids](std::size_t position) { return ids.at(position); });
    }
};
