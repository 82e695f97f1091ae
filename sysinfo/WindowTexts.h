#pragma once
// The main window's caption and the names of the files the program writes:
// made once when the window is created, from the processor's target class
// and the program's version.
#include "cpu/KestrionCPUID.h"

#include <cstdint>
#include <string>

// "<design caption>   (<compiler> with <settings>) (<target> : <vendor and extensions>)"
std::string MakeCaption(const std::string& designCaption, const std::string& compilerId,
                        const std::string& compilerSettings, const std::string& targetName,
                        const std::string& cpuFeatureText);
// The same from the environment texts, TargetNames[TargetIndex] and CpuInfo.
std::string MakeMainWindowCaption(const std::string& designCaption);

// The generic classes (below FirstSpecificTarget) name vendor, family and
// model as well, e.g. Blended_SSE2_Intel_F6_M15; the processor-specific ones
// are the class name alone. An index outside TargetNames raises std::out_of_range.
std::string MakeTargetSuffix(std::uint8_t targetIndex, const TCpuInfo& info);
std::string MakeTargetSuffix();  // of TargetIndex and CpuInfo

// Without a folder: the logs live in the working directory of the moment.
struct TLogFileNames {
    std::string ValidationFileName;  // ArcCos_<version>_Validation_<suffix>.txt
    std::string BenchmarkFileName;   // ArcCos_<version>_Benchmark_<suffix>.txt
    std::string ResultsFileName;     // ArcCos_<version>_Results_<suffix>.txt
};

TLogFileNames MakeLogFileNames(const std::string& versionText, const std::string& targetSuffix);
// The same from GetProgramVersionText and MakeTargetSuffix().
TLogFileNames MakeLogFileNames();
