/*
 * Describes the machine and the moment of a benchmark run from system calls and sysfs.
 * ReadBenchmarkContext fills the struct, taking the caches from ReadCaches, which hands the sizes
 * and processor lists it reads to CacheSizeBytes and CountCpuList. Those two return a marker value
 * for text they cannot read, and a cache without a usable size or level is passed over.
 */
#include "statistics/BenchmarkContext.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace {

// False for a file that cannot be opened and for an empty one.
bool ReadFirstLine(const std::string& path, std::string& line)
{
    std::ifstream file(path);
    return static_cast<bool>(std::getline(file, line));
}

bool ParseInt(const std::string& text, long long& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "8x" converts but stops at the x, and so fails.
    return result.ec == std::errc() && result.ptr == end;
}

std::string IsoLocalDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    // strftime's +hhmm as the +hh:mm of ISO 8601.
    std::string date = text;
    // Puts the colon before the last two digits, +0200 becoming +02:00; the length test keeps
    // size() - 2 from wrapping on a short text.
    if (date.size() >= 5)
        date.insert(date.size() - 2, ":");
    return date;
}

}  // namespace

int CountCpuList(const std::string& list)
{
    int count = 0;
    std::size_t start = 0;
    if (list.empty())
        return 0;
    // With <=, a comma at the end leaves one empty part, which ParseInt refuses, so "0-3," counts
    // as 0.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string part = list.substr(start, comma - start);
        const std::size_t dash = part.find('-');
        long long first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!ParseInt(part, first))
                return 0;
            last = first;
        } else if (!ParseInt(part.substr(0, dash), first) || !ParseInt(part.substr(dash + 1), last) || last < first) {
            return 0;
        }
        // Both ends belong to the range: "10-11" adds 2, and a single "8", with last equal to
        // first, adds 1.
        count += static_cast<int>(last - first + 1);
        start = comma + 1;
    }
    return count;
}

long long CacheSizeBytes(const std::string& text)
{
    if (text.empty())
        return -1;
    long long scale = 1;
    std::string digits = text;
    // Either letter case is taken. A suffix alone, such as "K", leaves no digits and gives -1.
    switch (std::toupper(static_cast<unsigned char>(text.back()))) {
    case 'K':
        scale = 1024;
        digits.pop_back();
        break;
    case 'M':
        scale = 1024 * 1024;
        digits.pop_back();
        break;
    case 'G':
        scale = 1024LL * 1024 * 1024;
        digits.pop_back();
        break;
    default:
        break;
    }
    long long value = 0;
    if (!ParseInt(digits, value) || value < 0)
        return -1;
    return value * scale;
}

std::vector<TCacheInfo> ReadCaches(const std::string& cacheFolder)
{
    std::vector<TCacheInfo> caches;
    for (int index = 0;; ++index) {
        const std::string folder = cacheFolder + "/index" + std::to_string(index) + "/";
        std::string type, level, size, shared;
        // The first index without a type ends the walk; an entry that is merely incomplete is
        // skipped and the next one is tried.
        if (!ReadFirstLine(folder + "type", type))
            break;
        long long levelValue = 0;
        const long long bytes = ReadFirstLine(folder + "size", size) ? CacheSizeBytes(size) : -1;
        if (!ReadFirstLine(folder + "level", level) || !ParseInt(level, levelValue) || bytes < 0)
            continue;
        // The result is not checked: without the list, shared stays empty and the count is 0.
        ReadFirstLine(folder + "shared_cpu_list", shared);
        caches.push_back({type, static_cast<int>(levelValue), bytes, CountCpuList(shared)});
    }
    return caches;
}

TBenchmarkContext ReadBenchmarkContext(const std::string& executable, double mhzPerCpu)
{
    TBenchmarkContext context;
    context.Date = IsoLocalDate();
    // Zeroed, with the last byte withheld from gethostname, so a name cut short still ends in a
    // zero.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        context.HostName = host;
    context.Executable = executable;
    context.NumCpus = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    context.MhzPerCpu = mhzPerCpu;
    context.Caches = ReadCaches("/sys/devices/system/cpu/cpu0/cache");
    double load[3];
    // On failure n is -1 and the loop adds nothing; fewer than three averages are also possible.
    const int n = getloadavg(load, 3);
    for (int i = 0; i < n; ++i)
        context.LoadAvg.push_back(load[i]);
#ifdef NDEBUG
    context.LibraryBuildType = "release";
#else
    context.LibraryBuildType = "debug";
#endif
    return context;
}
