// The version resource of this platform: an ELF note that the build puts
// into the executable (VersionNote.S.in), found through the note sections or
// the note segments of a file and read without loading anything, or in the
// note segments of the program as it is loaded.
#include "sysinfo/SystemInfoSources.h"
#include "sysinfo/VersionNoteFormat.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <optional>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Notes of a real executable are a few hundred bytes; anything far larger is
// not worth reading.
constexpr std::uint64_t MaxNoteArea = 1 << 20;

class TFile {
public:
    explicit TFile(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~TFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Only a regular file: a directory or a FIFO has no version.
    bool Open()
    {
        struct stat info;
        if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        size_ = static_cast<std::uint64_t>(info.st_size);
        return true;
    }

    bool Read(std::uint64_t offset, void* buffer, std::uint64_t length) const
    {
        if (offset > size_ || length > size_ - offset)
            return false;
        auto* out = static_cast<char*>(buffer);
        while (length > 0) {
            const ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(offset));
            if (n <= 0)
                return false;
            out += n;
            offset += static_cast<std::uint64_t>(n);
            length -= static_cast<std::uint64_t>(n);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_ = 0;
};

std::uint32_t Word(std::string_view bytes, std::uint64_t at)
{
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Looks through one area of notes; alignment is that of the section or
// segment (4, or 8 for some GNU notes).
std::optional<TVersionNumbers> FindVersionNote(std::string_view area, std::uint64_t alignment)
{
    const std::uint64_t size = area.size();
    alignment = alignment == 8 ? 8 : 4;

    std::uint64_t at = 0;
    while (size - at >= 12) {
        const std::uint64_t nameSize = Word(area, at);
        const std::uint64_t descSize = Word(area, at + 4);
        const std::uint32_t type = Word(area, at + 8);
        const std::uint64_t name = at + 12;
        const std::uint64_t desc = AlignUp(name + nameSize, alignment);
        const std::uint64_t next = AlignUp(desc + descSize, alignment);
        if (desc > size || descSize > size - desc)
            return std::nullopt;  // a damaged note ends the area
        const std::string_view owner(area.data() + name, nameSize);
        if (type == versionnote::Type && owner == std::string_view(versionnote::Owner, sizeof versionnote::Owner) &&
            descSize == versionnote::DescriptorSize) {
            const std::uint32_t mostSignificant = Word(area, desc);
            const std::uint32_t leastSignificant = Word(area, desc + 4);
            return TVersionNumbers{static_cast<std::uint16_t>(mostSignificant >> 16),
                                   static_cast<std::uint16_t>(mostSignificant & 0xFFFF),
                                   static_cast<std::uint16_t>(leastSignificant >> 16),
                                   static_cast<std::uint16_t>(leastSignificant & 0xFFFF)};
        }
        if (next <= at)
            return std::nullopt;
        at = next;
    }
    return std::nullopt;
}

std::optional<TVersionNumbers> FindVersionNote(const TFile& file, std::uint64_t offset, std::uint64_t size,
                                               std::uint64_t alignment)
{
    if (size == 0 || size > MaxNoteArea)
        return std::nullopt;
    std::string area(size, '\0');
    if (!file.Read(offset, area.data(), size))
        return std::nullopt;
    return FindVersionNote(area, alignment);
}

std::optional<TVersionNumbers> FromSections(const TFile& file, const Elf64_Ehdr& header)
{
    if (header.e_shoff == 0 || header.e_shentsize < sizeof(Elf64_Shdr))
        return std::nullopt;
    std::uint64_t count = header.e_shnum;
    if (count == 0) {
        // Many sections: the real count is in the size of section 0.
        Elf64_Shdr first;
        if (!file.Read(header.e_shoff, &first, sizeof first))
            return std::nullopt;
        count = first.sh_size;
    }
    for (std::uint64_t i = 0; i < count && i < 65536; ++i) {
        Elf64_Shdr section;
        if (!file.Read(header.e_shoff + i * header.e_shentsize, &section, sizeof section))
            return std::nullopt;
        if (section.sh_type == SHT_NOTE)
            if (auto version = FindVersionNote(file, section.sh_offset, section.sh_size, section.sh_addralign))
                return version;
    }
    return std::nullopt;
}

// A file stripped of its section headers still has its segments.
std::optional<TVersionNumbers> FromSegments(const TFile& file, const Elf64_Ehdr& header)
{
    if (header.e_phoff == 0 || header.e_phentsize < sizeof(Elf64_Phdr))
        return std::nullopt;
    for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        if (!file.Read(header.e_phoff + i * header.e_phentsize, &segment, sizeof segment))
            return std::nullopt;
        if (segment.p_type == PT_NOTE)
            if (auto version = FindVersionNote(file, segment.p_offset, segment.p_filesz, segment.p_align))
                return version;
    }
    return std::nullopt;
}

}  // namespace

TVersionNumbers GetFileVersionNumbers(const std::string& fileName)
{
    TFile file(fileName);
    if (!file.Open())
        return {};
    Elf64_Ehdr header;
    if (!file.Read(0, &header, sizeof header))
        return {};
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB)
        return {};
    if (auto version = FromSections(file, header))
        return *version;
    if (auto version = FromSegments(file, header))
        return *version;
    return {};
}

TVersionNumbers sysinfosources::VersionNumbersOfSegments(const Elf64_Phdr* headers, std::size_t count,
                                                         std::uintptr_t loadBias)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Elf64_Phdr& segment = headers[i];
        if (segment.p_type != PT_NOTE || segment.p_filesz == 0 || segment.p_filesz > MaxNoteArea)
            continue;
        // A note segment lies inside a loaded one, so its bytes are mapped.
        const std::string_view area(reinterpret_cast<const char*>(loadBias + segment.p_vaddr), segment.p_filesz);
        if (auto version = FindVersionNote(area, segment.p_align))
            return *version;
    }
    return {};
}

namespace {

struct TMainProgram {
    const Elf64_Phdr* Headers = nullptr;
    std::size_t Count = 0;
    std::uintptr_t LoadBias = 0;
};

// The object whose program headers the kernel (or the dynamic loader, when
// it started the program) named in the auxiliary vector; the first object
// is the main program too, should the vector not name one.
int FindMainProgram(dl_phdr_info* info, std::size_t, void* data)
{
    auto* main = static_cast<TMainProgram*>(data);
    const auto named = reinterpret_cast<const Elf64_Phdr*>(getauxval(AT_PHDR));
    if (main->Headers == nullptr || info->dlpi_phdr == named) {
        main->Headers = info->dlpi_phdr;
        main->Count = info->dlpi_phnum;
        main->LoadBias = info->dlpi_addr;
    }
    return named == nullptr || info->dlpi_phdr == named ? 1 : 0;
}

}  // namespace

TVersionNumbers GetLoadedProgramVersionNumbers()
{
    TMainProgram main;
    dl_iterate_phdr(FindMainProgram, &main);
    if (main.Headers == nullptr)
        return {};
    return sysinfosources::VersionNumbersOfSegments(main.Headers, main.Count, main.LoadBias);
}
