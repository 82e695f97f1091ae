#pragma once
// What the unit's functions call: the installed replacement, or else the
// system's source. Private to sysinfo/.
#include "sysinfo/SystemInfoSources.h"

namespace sysinfosources::active {

bool QueryFrequency(std::int64_t& frequency);
bool QueryCounter(std::int64_t& counter);
std::int64_t TimeStampCounter();
std::vector<int> ProcessorList();
std::uint32_t ProcessorCount();
std::map<int, std::uint32_t> KernelApicIds();
// Null when none is installed.
std::shared_ptr<const TApicIdReader> ApicIdReader();
std::chrono::milliseconds ApicIdWait();
TOSVersionInfo OSVersion();

}  // namespace sysinfosources::active
