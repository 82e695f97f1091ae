/*
 * Assembles the window caption and log file names by plain concatenation. Each text has a form
 * that takes all its parts as arguments and one that fetches them from the running program and
 * calls the first. Target and vendor indices are checked before they select a name.
 */
#include "sysinfo/WindowTexts.h"

#include "sysinfo/SystemInfoUnit.h"

#include <stdexcept>

namespace {

// Initialised at program start, so MakeLogFileNames must not be called from another file's static
// initialisers.
const std::string FileNameStem = "ArcCos";

std::string TargetName(std::uint8_t targetIndex)
{
    if (targetIndex >= TargetNames.size())
        throw std::out_of_range("target index " + std::to_string(targetIndex) + " has no name");
    return std::string(TargetNames[targetIndex]);
}

}  // namespace

std::string MakeCaption(const std::string& designCaption, const std::string& compilerId,
                        const std::string& compilerSettings, const std::string& targetName,
                        const std::string& cpuFeatureText)
{
    return designCaption + "   (" + compilerId + " with " + compilerSettings + ") (" + targetName + " : " +
           cpuFeatureText + ")";
}

std::string MakeMainWindowCaption(const std::string& designCaption)
{
    return MakeCaption(designCaption, GetCompilerIdText(), GetCompilerSettingsText(), TargetName(TargetIndex),
                       GetCpuFeatureText());
}

std::string MakeTargetSuffix(std::uint8_t targetIndex, const TCpuInfo& info)
{
    const std::string name = TargetName(targetIndex);
    // Returns before the vendor is looked at, so an unnamed vendor index raises only for the
    // generic classes.
    if (targetIndex >= FirstSpecificTarget)
        return name;
    if (info.VendorIndex >= VendorNames.size())
        throw std::out_of_range("vendor index " + std::to_string(info.VendorIndex) + " has no name");
    return name + "_" + std::string(VendorNames[info.VendorIndex]) + "_F" + std::to_string(info.EffectiveFamily) +
           "_M" + std::to_string(info.EffectiveModel);
}

std::string MakeTargetSuffix() { return MakeTargetSuffix(TargetIndex, CpuInfo); }

TLogFileNames MakeLogFileNames(const std::string& versionText, const std::string& targetSuffix)
{
    const std::string head = FileNameStem + "_" + versionText + "_";
    const std::string tail = "_" + targetSuffix + ".txt";
    // Filled by position: the order must match the fields of TLogFileNames, and since all three
    // are strings, a swap would still compile.
    return {head + "Validation" + tail, head + "Benchmark" + tail, head + "Results" + tail};
}

TLogFileNames MakeLogFileNames() { return MakeLogFileNames(GetProgramVersionText(), MakeTargetSuffix()); }
