// The processors as the kernel knows them: how many are online, and the
// initial APIC identifier it read from each when it brought it up. The
// processor counts describe the machine, not the part of it a restricted
// affinity mask leaves to this process.
#include "sysinfo/SystemInfoSources.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <unistd.h>

namespace sysinfosources {

namespace {

// "key<blanks>: value" -> value, when the line's key is key.
bool ValueOf(const std::string& line, std::string_view key, std::string_view& value)
{
    if (line.compare(0, key.size(), key) != 0)
        return false;
    const auto colon = line.find(':', key.size());
    if (colon == std::string::npos || line.find_first_not_of(" \t", key.size()) != colon)
        return false;
    const auto start = line.find_first_not_of(" \t", colon + 1);
    value = start == std::string::npos ? std::string_view() : std::string_view(line).substr(start);
    return true;
}

template <typename T>
bool NumberOf(std::string_view text, T& number)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

std::map<int, std::uint32_t> InitialApicIdsOf(std::istream& cpuinfo)
{
    std::map<int, std::uint32_t> ids;
    int processor = -1;
    std::string line;
    while (std::getline(cpuinfo, line)) {
        std::string_view value;
        if (line.empty()) {
            processor = -1;  // a blank line ends a processor's block
        } else if (ValueOf(line, "processor", value)) {
            if (!NumberOf(value, processor) || processor < 0)
                processor = -1;
        } else if (ValueOf(line, "initial apicid", value)) {
            std::uint32_t id;
            if (processor >= 0 && NumberOf(value, id))
                ids.emplace(processor, id);
        }
    }
    return ids;
}

std::uint32_t SystemProcessorCount()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // A kernel that tells nothing still runs this process somewhere.
    if (online < 1)
        return static_cast<std::uint32_t>(std::max<std::size_t>(SystemProcessorList().size(), 1));
    return static_cast<std::uint32_t>(online);
}

std::map<int, std::uint32_t> SystemKernelApicIds()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    return InitialApicIdsOf(cpuinfo);
}

}  // namespace sysinfosources
