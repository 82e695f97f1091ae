#include "outside/LibrarySymbols.h"

#include "outside/ChildProcess.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <map>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outside {

namespace {

// Larger than any shared library a person links; a file beyond it is not one.
constexpr std::size_t LargestLibrary = std::size_t(1) << 30;

// Where the loader looks after its cache, on a Debian x86-64 system.
const char* const DefaultFolders[] = {
    "/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64", "/lib", "/usr/lib"};

// A library's file mapped for reading, unmapped when it goes.
class TMappedFile {
public:
    explicit TMappedFile(const std::string& path)
    {
        // Non-blocking, so that a FIFO in the library's place cannot hang
        // the caller before fstat tells it apart.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return;
        struct stat status;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
            static_cast<std::size_t>(status.st_size) <= LargestLibrary) {
            void* data = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                data_ = static_cast<const unsigned char*>(data);
                size_ = static_cast<std::size_t>(status.st_size);
            }
        }
        ::close(fd);
    }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;
    ~TMappedFile()
    {
        if (data_)
            ::munmap(const_cast<unsigned char*>(data_), size_);
    }

    std::size_t Size() const { return size_; }

    // Whether `count` objects of `each` bytes from `offset` lie inside the
    // file, without an overflow however large the numbers a file gives.
    bool Holds(std::uint64_t offset, std::uint64_t count, std::uint64_t each) const
    {
        if (offset > size_)
            return false;
        const std::uint64_t room = size_ - offset;
        return each == 0 || count <= room / each;
    }

    // An object at an offset Holds has checked. The mapping is page
    // aligned and the ELF structures are read at their natural alignment
    // only where the file keeps them aligned; memcpy makes no such demand.
    template <class T>
    T At(std::uint64_t offset) const
    {
        T value;
        std::memcpy(&value, data_ + offset, sizeof value);
        return value;
    }
    const char* Chars(std::uint64_t offset) const { return reinterpret_cast<const char*>(data_ + offset); }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// A 64-bit little-endian x86-64 shared object: what this program can load.
bool IsOurSharedObject(const TMappedFile& file, Elf64_Ehdr& header)
{
    if (!file.Holds(0, 1, sizeof(Elf64_Ehdr)))
        return false;
    header = file.At<Elf64_Ehdr>(0);
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
           header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_machine == EM_X86_64 && header.e_type == ET_DYN;
}

bool IsLoadableLibrary(const std::string& path)
{
    const TMappedFile file(path);
    Elf64_Ehdr header;
    return IsOurSharedObject(file, header);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Exported(const Elf64_Sym& symbol)
{
    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
    const unsigned binding = ELF64_ST_BIND(symbol.st_info);
    const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
    return symbol.st_shndx != SHN_UNDEF && (type == STT_FUNC || type == STT_GNU_IFUNC) &&
           (binding == STB_GLOBAL || binding == STB_WEAK) && (visibility == STV_DEFAULT || visibility == STV_PROTECTED);
}

// Each name with its address (st_value), the first found of a name.
std::map<std::string, std::uint64_t> AddressesOf(const TMappedFile& file, const std::string& part)
{
    Elf64_Ehdr header;
    if (!IsOurSharedObject(file, header) || header.e_shoff == 0 || header.e_shentsize != sizeof(Elf64_Shdr))
        return {};
    if (!file.Holds(header.e_shoff, 1, sizeof(Elf64_Shdr)))
        return {};
    // Beyond 0xff00 sections the count is in the first section's size.
    std::uint64_t sections = header.e_shnum;
    if (sections == 0)
        sections = file.At<Elf64_Shdr>(header.e_shoff).sh_size;
    if (!file.Holds(header.e_shoff, sections, sizeof(Elf64_Shdr)))
        return {};
    const auto section = [&](std::uint64_t index) {
        return file.At<Elf64_Shdr>(header.e_shoff + index * sizeof(Elf64_Shdr));
    };

    const std::string wanted = Lower(part);
    std::map<std::string, std::uint64_t> names;
    for (std::uint64_t i = 0; i < sections; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym) || symbols.sh_link >= sections)
            continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        if (strings.sh_type != SHT_STRTAB || !file.Holds(strings.sh_offset, strings.sh_size, 1))
            continue;
        const std::uint64_t count = symbols.sh_size / sizeof(Elf64_Sym);
        if (!file.Holds(symbols.sh_offset, count, sizeof(Elf64_Sym)))
            continue;
        for (std::uint64_t s = 0; s < count; ++s) {
            const Elf64_Sym symbol = file.At<Elf64_Sym>(symbols.sh_offset + s * sizeof(Elf64_Sym));
            if (!Exported(symbol) || symbol.st_name >= strings.sh_size)
                continue;
            // The name must end inside its table.
            const char* name = file.Chars(strings.sh_offset + symbol.st_name);
            const void* end = std::memchr(name, '\0', strings.sh_size - symbol.st_name);
            if (end == nullptr)
                continue;
            std::string text(name, static_cast<const char*>(end));
            if (!text.empty() && Lower(text).find(wanted) != std::string::npos)
                names.emplace(std::move(text), symbol.st_value);
        }
    }
    return names;
}

std::vector<std::string> FunctionsOf(const TMappedFile& file, const std::string& part)
{
    std::vector<std::string> names;
    for (const auto& [name, address] : AddressesOf(file, part))
        names.push_back(name);
    return names;
}

// "\tlibm.so.6 (libc6,x86-64, OS ABI: Linux 3.2.0) => /lib/x86_64-linux-gnu/libm.so.6"
std::vector<std::string> CachedFiles(const std::string& library)
{
    std::vector<std::string> files;
    for (const char* program : {"/sbin/ldconfig", "/usr/sbin/ldconfig"}) {
        TProcessStart start;
        start.Arguments = {program, "-p"};
        start.TimeLimit = std::chrono::milliseconds(10000);
        const TProcessEnd end = RunProcess(start);
        if (end.StartError != 0 || end.TimedOut)
            continue;
        for (const std::string& line : end.Lines) {
            const std::size_t first = line.find_first_not_of(" \t");
            const std::size_t arrow = line.find(" => ");
            if (first == std::string::npos || arrow == std::string::npos)
                continue;
            const std::size_t nameEnd = line.find(' ', first);
            if (line.compare(first, nameEnd - first, library) == 0)
                files.push_back(line.substr(arrow + 4));
        }
        break;
    }
    return files;
}

}  // namespace

std::string FindLibraryFile(const std::string& library)
{
    if (library.empty())
        return {};
    if (library.find('/') != std::string::npos)
        return IsLoadableLibrary(library) ? library : std::string();

    std::vector<std::string> candidates;
    // Only the program's own environment is read, as the loader reads it;
    // an empty entry, the working folder to the loader, is passed over.
    if (const char* path = std::getenv("LD_LIBRARY_PATH")) {
        std::string folders = path;
        std::size_t from = 0;
        while (from <= folders.size()) {
            const std::size_t to = std::min(folders.find_first_of(":;", from), folders.size());
            if (to > from)
                candidates.push_back(folders.substr(from, to - from) + "/" + library);
            from = to + 1;
        }
    }
    for (const std::string& file : CachedFiles(library))
        candidates.push_back(file);
    for (const char* folder : DefaultFolders)
        candidates.push_back(std::string(folder) + "/" + library);

    for (const std::string& candidate : candidates)
        if (IsLoadableLibrary(candidate))
            return candidate;
    return {};
}

std::vector<std::string> ExportedFunctions(const std::string& library, const std::string& part)
{
    const std::string path = FindLibraryFile(library);
    if (path.empty())
        return {};
    return FunctionsOf(TMappedFile(path), part);
}

}  // namespace outside

namespace outside {

std::vector<TExportedFunction> ExportedFunctionAddresses(const std::string& library, const std::string& part)
{
    const std::string path = FindLibraryFile(library);
    if (path.empty())
        return {};
    std::vector<TExportedFunction> functions;
    for (const auto& [name, address] : AddressesOf(TMappedFile(path), part))
        functions.push_back({name, address});
    return functions;
}

}  // namespace outside
