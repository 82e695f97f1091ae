// The version resource of this platform: an ELF note that the build puts
// into the executable (VersionNote.S.in), found through the note sections or
// the note segments of the file and read without loading anything.
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/VersionNoteFormat.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <optional>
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

std::uint32_t Word(const std::string& bytes, std::uint64_t at)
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
std::optional<TVersionNumbers> FindVersionNote(const TFile& file, std::uint64_t offset, std::uint64_t size,
                                               std::uint64_t alignment)
{
    if (size == 0 || size > MaxNoteArea)
        return std::nullopt;
    std::string area(size, '\0');
    if (!file.Read(offset, area.data(), size))
        return std::nullopt;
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
