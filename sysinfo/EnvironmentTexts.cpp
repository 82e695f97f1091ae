#include "platform/Exceptions.h"
#include "sysinfo/SystemInfoSources.h"

#include <cctype>
#include <fstream>
#include <limits>
#include <sys/utsname.h>
#include <vector>

#define ARCCOS_STRINGIFY2(x) #x
#define ARCCOS_STRINGIFY(x) ARCCOS_STRINGIFY2(x)

std::string GetCompilerIdText()
{
#if defined(__clang__)
    return "Clang" ARCCOS_STRINGIFY(__clang_major__) "." ARCCOS_STRINGIFY(__clang_minor__) "." ARCCOS_STRINGIFY(
        __clang_patchlevel__);
#elif defined(__GNUC__)
    return "GCC" ARCCOS_STRINGIFY(__GNUC__) "." ARCCOS_STRINGIFY(__GNUC_MINOR__) "." ARCCOS_STRINGIFY(
        __GNUC_PATCHLEVEL__);
#else
    return "UnknownCompiler";
#endif
}

// Range checking off, overflow checking off, optimisation on: a fixed
// statement about how the program is built, not read from the build.
std::string GetCompilerSettingsText() { return std::string("R-") + " Q-" + " O+"; }

std::string VersionText(const TVersionNumbers& version)
{
    return std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." + std::to_string(version.Release);
}

// The program in memory, not whatever now lies at its path (a rebuild while
// it runs) nor the file the kernel started (the loader, when it started the
// program).
std::string GetProgramVersionText() { return VersionText(GetLoadedProgramVersionNumbers()); }

namespace {

// The Windows versions' names, and the NT and 9x branches of OSNameText
// that use them, are the operating-system text as the program wrote it on
// Windows, where it began. Here the version record always has
// PlatformIdLinux, so only the tests reach them (tests/sysinfo/OSNameTest):
// they keep OSNameText the whole function of a version record that the log
// header's second line has always been, and no log written on Linux holds
// one of these names.
struct TWindowsName {
    std::uint32_t PlatformId, Major, Minor;
    const char* Name;
};

const TWindowsName WindowsNames[] = {
    {PlatformIdNT, 3, 51, "Windows NT 3.51"},    {PlatformIdNT, 4, 0, "Windows NT 4.0"},
    {PlatformIdNT, 5, 0, "Windows 2000"},        {PlatformIdNT, 5, 1, "Windows XP"},
    {PlatformIdNT, 5, 2, "Windows Server 2003"}, {PlatformIdNT, 6, 0, "Windows Vista"},
    {PlatformId9x, 4, 0, "Windows 95"},          {PlatformId9x, 4, 10, "Windows 98"},
    {PlatformId9x, 4, 90, "Windows Me"},
};

std::string WindowsName(const TOSVersionInfo& info)
{
    for (const TWindowsName& row : WindowsNames)
        if (row.PlatformId == info.PlatformId && row.Major == info.MajorVersion && row.Minor == info.MinorVersion)
            return row.Name;
    return {};
}

// The leading number of text from position at, saturating; moves at past
// it and one following dot.
std::uint32_t ReleaseNumber(const std::string& text, std::size_t& at)
{
    std::uint64_t value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = std::min<std::uint64_t>(value * 10 + std::uint64_t(text[at] - '0'),
                                        std::numeric_limits<std::uint32_t>::max());
        ++at;
    }
    if (at < text.size() && text[at] == '.')
        ++at;
    return static_cast<std::uint32_t>(value);
}

// A value of os-release: quoted or bare, with backslash escapes inside
// double quotes.
std::string OsReleaseValue(const std::string& raw)
{
    if (raw.empty() || (raw[0] != '"' && raw[0] != '\''))
        return raw;
    const char quote = raw[0];
    std::string value;
    for (std::size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
        if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size())
            ++i;
        value += raw[i];
    }
    return value;
}

}  // namespace

namespace sysinfosources {

void ReadReleaseNumbers(const std::string& release, TOSVersionInfo& info)
{
    std::size_t at = 0;
    info.MajorVersion = ReleaseNumber(release, at);
    info.MinorVersion = ReleaseNumber(release, at);
    info.BuildNumber = ReleaseNumber(release, at);
}

std::string PrettyNameOf(std::istream& osRelease)
{
    std::string line;
    while (std::getline(osRelease, line))
        if (line.rfind("PRETTY_NAME=", 0) == 0)
            return OsReleaseValue(line.substr(12));
    return {};
}

}  // namespace sysinfosources

namespace {

const std::vector<std::string> OSReleaseFiles = {"/etc/os-release", "/usr/lib/os-release"};

}  // namespace

namespace sysinfosources {

// os-release(5): the first file that exists counts, and a missing
// PRETTY_NAME means "Linux".
std::string DistributionName(const std::vector<std::string>& osReleaseFiles)
{
    std::string name;
    for (const std::string& path : osReleaseFiles) {
        std::ifstream in(path);
        if (in) {
            name = PrettyNameOf(in);
            break;
        }
    }
    return name.empty() ? "Linux" : name;
}

}  // namespace sysinfosources

TOSVersionInfo GetOSVersionInfo()
{
    utsname names;
    if (uname(&names) != 0)
        platform::RaiseLastOSError();
    TOSVersionInfo info;
    sysinfosources::ReadReleaseNumbers(names.release, info);
    info.PlatformId = PlatformIdLinux;
    info.Name = sysinfosources::DistributionName(OSReleaseFiles);
    return info;
}

std::string OSNameText(const TOSVersionInfo& info)
{
    std::string text;
    if (info.PlatformId == PlatformIdNT) {
        text += WindowsName(info) + " (NT.";
    } else if (info.PlatformId == PlatformId9x) {
        if (info.MajorVersion == 4)
            text += WindowsName(info);
        text += " (9x.";
    } else if (info.PlatformId == PlatformIdLinux) {
        text += info.Name + " (Linux.";
    }
    text += std::to_string(info.MajorVersion) + "." + std::to_string(info.MinorVersion) + "." +
            std::to_string(info.BuildNumber) + ") ";
    // The record's text ends at its first zero character and holds at most
    // 128 of them.
    const std::string& csd = info.CSDVersion;
    text += csd.substr(0, std::min(csd.find('\0'), CSDVersionMaxLength));
    return text;
}

std::string GetOSNameText() { return OSNameText(sysinfosources::active::OSVersion()); }

std::string CpuFeatureText(const TCpuInfo& info)
{
    std::string text(VendorNames.at(info.VendorIndex));
    if (info.Features.Contains(cfMMX))
        text += " MMX";
    if (info.Features.Contains(cfSSE))
        text += " SSE";
    if (info.Features.Contains(cfSSE2))
        text += " SSE2";
    if (info.Features.Contains(cfSSE3))
        text += " SSE3";
    return text;
}

std::string GetCpuFeatureText() { return CpuFeatureText(CpuInfo); }
