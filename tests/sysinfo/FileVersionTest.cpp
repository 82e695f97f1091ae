/*
 * Checks how a version number is found in an ELF note, in files and in loaded memory. The helpers
 * build notes byte by byte and wrap them in the smallest ELF image that leads to them, through
 * either a section or a program header. The fixture writes these images to a temporary folder,
 * where GetFileVersionNumbers reads them back. Anything without a usable note must give all zeros
 * rather than an error. The last test covers the program's own path.
 */
#include "platform/ProgramFile.h"
#include "sysinfo/VersionNoteFormat.h"
#include "tests/sysinfo/SysinfoTesting.h"

#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <unistd.h>

namespace {

// Small ELF files around chosen notes.
std::string Note(std::string_view owner, std::uint32_t type, const std::string& desc, std::size_t align = 4)
{
    // Padding rounds up the length counted from the start of the note, 12-byte header included.
    // With align 8, owner "GNU" ends at 15 and is padded to 16, and the descriptor "abcd" ends at
    // 20 and is padded to 24.
    auto pad = [align](std::string& s) { s.resize((s.size() + align - 1) / align * align, '\0'); };
    std::string note(12, '\0');
    // The sizes stored are those before padding; a reader has to do the rounding itself.
    const std::uint32_t words[3] = {static_cast<std::uint32_t>(owner.size()), static_cast<std::uint32_t>(desc.size()),
                                    type};
    std::memcpy(note.data(), words, 12);
    note += owner;
    pad(note);
    note += desc;
    pad(note);
    return note;
}

std::string VersionDescriptor(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build)
{
    const std::uint32_t words[2] = {std::uint32_t(major) << 16 | minor, std::uint32_t(release) << 16 | build};
    return std::string(reinterpret_cast<const char*>(words), 8);
}

// sizeof takes in the whole array, so a terminating zero counts as part of the name, as it does in
// the note format.
const std::string_view Owner(versionnote::Owner, sizeof versionnote::Owner);

std::string VersionNote(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build)
{
    return Note(Owner, versionnote::Type, VersionDescriptor(major, minor, release, build));
}

// A header for 64-bit little-endian x86-64 with no tables. The offsets and counts stay zero until
// a builder below fills in its own kind of table.
Elf64_Ehdr Header()
{
    Elf64_Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = ELFCLASS64;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_EXEC;
    h.e_machine = EM_X86_64;
    h.e_version = EV_CURRENT;
    h.e_ehsize = sizeof(Elf64_Ehdr);
    return h;
}

// Copies the object's raw bytes, so T must be trivially copyable.
template <class T>
std::string Bytes(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Header, the notes, then a null section and one SHT_NOTE section.
std::string ElfWithNoteSection(const std::string& notes, std::uint64_t align = 4)
{
    Elf64_Ehdr h = Header();
    // The section table follows the notes: with a 64-byte header and 36 bytes of notes it starts
    // at 100. Entry 0 is the reserved null section, which makes the count 2.
    h.e_shoff = sizeof h + notes.size();
    h.e_shentsize = sizeof(Elf64_Shdr);
    h.e_shnum = 2;
    Elf64_Shdr null{}, note{};
    note.sh_type = SHT_NOTE;
    note.sh_offset = sizeof h;
    note.sh_size = notes.size();
    note.sh_addralign = align;
    return Bytes(h) + notes + Bytes(null) + Bytes(note);
}

// Header, one PT_NOTE program header, the notes; no sections at all.
std::string ElfWithNoteSegment(const std::string& notes, std::uint64_t align = 4)
{
    Elf64_Ehdr h = Header();
    h.e_phoff = sizeof h;
    h.e_phentsize = sizeof(Elf64_Phdr);
    h.e_phnum = 1;
    Elf64_Phdr note{};
    note.p_type = PT_NOTE;
    // The notes start after both headers, at 64 + 56 = 120.
    note.p_offset = sizeof h + sizeof note;
    note.p_filesz = notes.size();
    note.p_align = align;
    return Bytes(h) + Bytes(note) + notes;
}

class FileVersion : public SysinfoTest {
protected:
    void SetUp() override
    {
        SysinfoTest::SetUp();
        // mkdtemp writes the chosen name into the array, so it cannot be a string literal. folder_
        // is set only once the folder exists.
        char pattern[] = "/tmp/arccos-fileversion-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        // The files go first because rmdir removes only an empty folder.
        for (const std::string& f : files_)
            std::remove(f.c_str());
        rmdir(folder_.c_str());
        SysinfoTest::TearDown();
    }
    std::string File(const std::string& content)
    {
        const std::string name = folder_ + "/f" + std::to_string(files_.size());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test opens it.
        std::ofstream(name, std::ios::binary) << content;
        files_.push_back(name);
        return name;
    }
    std::string folder_;
    std::vector<std::string> files_;
};

// The result for "no version found", which cannot be told apart from a real version 0.0.0.0.
const TVersionNumbers None{};

}  // namespace

TEST_F(FileVersion, TheTestProgramCarriesTheProjectVersion)
{
    const TVersionNumbers expected{ARCCOS_EXPECTED_MAJOR, ARCCOS_EXPECTED_MINOR, ARCCOS_EXPECTED_RELEASE,
                                   ARCCOS_EXPECTED_BUILD};
    EXPECT_EQ(GetFileVersionNumbers(platform::ProgramFilePath()), expected);
    EXPECT_EQ(GetProgramVersionText(), std::to_string(ARCCOS_EXPECTED_MAJOR) + "." +
                                           std::to_string(ARCCOS_EXPECTED_MINOR) + "." +
                                           std::to_string(ARCCOS_EXPECTED_RELEASE));
}

TEST_F(FileVersion, AProgramWithoutTheNoteHasVersionZero)
{
    EXPECT_EQ(GetFileVersionNumbers("/bin/true"), None);
    EXPECT_EQ(VersionText(GetFileVersionNumbers("/bin/true")), "0.0.0");
}

TEST_F(FileVersion, VersionTextLeavesOutTheBuild)
{
    EXPECT_EQ(VersionText({2, 0, 0, 15}), "2.0.0");
    EXPECT_EQ(VersionText({65535, 65535, 65535, 65535}), "65535.65535.65535");
}

TEST_F(FileVersion, NoteFoundInSectionsAndInSegments)
{
    struct Case {
        const char* What;
        std::string Content;
        TVersionNumbers Expected;
    };
    const std::string gnuNote = Note(std::string_view("GNU", 4), NT_GNU_BUILD_ID, std::string(20, '\x5A'));
    // The positive cases make the reader use either table, step over a foreign note and honour the
    // alignment. In the 8-aligned segment the second note starts at 24; rounding to 4 would look
    // for it at 20 and miss it. The negative cases change one thing each: owner, length of the
    // owner, type or descriptor size.
    const Case cases[] = {
        {"section", ElfWithNoteSection(VersionNote(2, 0, 0, 15)), {2, 0, 0, 15}},
        {"segment", ElfWithNoteSegment(VersionNote(1, 7, 1, 7)), {1, 7, 1, 7}},
        {"after another note", ElfWithNoteSection(gnuNote + VersionNote(65535, 1, 2, 3)), {65535, 1, 2, 3}},
        {"in an 8-aligned segment",
         ElfWithNoteSegment(Note("GNU", 5, "abcd", 8) + Note(Owner, 1, VersionDescriptor(3, 4, 5, 6), 8), 8),
         {3, 4, 5, 6}},
        {"other owner", ElfWithNoteSection(Note(std::string_view("arccos-benc", 12), 1, VersionDescriptor(1, 2, 3, 4))),
         None},
        {"owner without its zero",
         ElfWithNoteSection(Note(std::string_view("arccos-bench"), 1, VersionDescriptor(1, 2, 3, 4))), None},
        {"other type", ElfWithNoteSection(Note(Owner, 2, VersionDescriptor(1, 2, 3, 4))), None},
        {"short descriptor", ElfWithNoteSection(Note(Owner, 1, "abcd")), None},
        {"no notes", ElfWithNoteSection(""), None},
        {"only a header", Bytes(Header()), None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileVersionNumbers(File(c.Content)), c.Expected) << c.What;
}

TEST_F(FileVersion, DamagedOrForeignFilesGiveZeros)
{
    std::string damagedSize = VersionNote(1, 2, 3, 4);
    // Large enough to overflow 32-bit sums: adding the 12-byte header and the 8-byte descriptor
    // gives 4 after wrapping, which would look like a valid offset.
    const std::uint32_t huge = 0xFFFFFFF0;
    std::memcpy(damagedSize.data(), &huge, 4);  // name size far past the end

    std::string sectionsPastTheEnd = ElfWithNoteSection(VersionNote(1, 2, 3, 4));
    Elf64_Ehdr h;
    // Headers are copied out, changed and copied back, since the string's bytes are not an
    // Elf64_Ehdr object and may not be aligned for one.
    std::memcpy(&h, sectionsPastTheEnd.data(), sizeof h);
    h.e_shoff = 1ull << 40;
    std::memcpy(sectionsPastTheEnd.data(), &h, sizeof h);

    std::string noteAreaPastTheEnd = ElfWithNoteSegment(VersionNote(1, 2, 3, 4));
    Elf64_Phdr p;
    std::memcpy(&p, noteAreaPastTheEnd.data() + sizeof(Elf64_Ehdr), sizeof p);
    p.p_filesz = 1 << 16;
    std::memcpy(noteAreaPastTheEnd.data() + sizeof(Elf64_Ehdr), &p, sizeof p);

    std::string elf32 = ElfWithNoteSection(VersionNote(1, 2, 3, 4));
    // Only the identification byte changes. The remaining layout stays valid, so nothing but the
    // check of this byte can turn the file down.
    elf32[EI_CLASS] = ELFCLASS32;
    std::string bigEndian = ElfWithNoteSection(VersionNote(1, 2, 3, 4));
    bigEndian[EI_DATA] = ELFDATA2MSB;
    const std::string whole = ElfWithNoteSection(VersionNote(1, 2, 3, 4));

    struct Case {
        const char* What;
        std::string Content;
    };
    // The first cut keeps the whole header and 10 bytes of notes, so the section table it points
    // to is gone. The second keeps 20 of the header's 64 bytes.
    const Case cases[] = {
        {"damaged note size", ElfWithNoteSection(damagedSize)},
        {"sections past the end", sectionsPastTheEnd},
        {"note area past the end", noteAreaPastTheEnd},
        {"32-bit", elf32},
        {"big-endian", bigEndian},
        {"cut in the notes", whole.substr(0, sizeof(Elf64_Ehdr) + 10)},
        {"cut in the header", whole.substr(0, 20)},
        {"empty", ""},
        {"text", "just some text, not a program\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileVersionNumbers(File(c.Content)), None) << c.What;
}

TEST_F(FileVersion, NamesThatAreNoReadableFileGiveZeros)
{
    // The names cover a failed open, a folder, an empty name and a device that opens but yields no
    // bytes.
    for (const std::string& name : {folder_ + "/missing", folder_, std::string(), std::string("/dev/null")})
        EXPECT_EQ(GetFileVersionNumbers(name), None) << name;
}

TEST_F(FileVersion, TheLoadedProgramCarriesTheProjectVersion)
{
    const TVersionNumbers expected{ARCCOS_EXPECTED_MAJOR, ARCCOS_EXPECTED_MINOR, ARCCOS_EXPECTED_RELEASE,
                                   ARCCOS_EXPECTED_BUILD};
    // Takes no path: the version comes from the running program and must agree with the one read
    // from its file.
    EXPECT_EQ(GetLoadedProgramVersionNumbers(), expected);
}

TEST_F(FileVersion, NoteFoundInTheSegmentsOfALoadedObject)
{
    // Program headers as the loader leaves them, over notes in this
    // process's memory: the addresses are the load bias plus p_vaddr.
    struct Case {
        const char* What;
        std::vector<std::string> Areas;  // one PT_NOTE each, in order
        bool WithOtherSegments;
        TVersionNumbers Expected;
    };
    const std::string gnuNote = Note(std::string_view("GNU", 4), NT_GNU_BUILD_ID, std::string(20, '\x5A'));
    const Case cases[] = {
        {"one segment", {VersionNote(1, 7, 1, 7)}, false, {1, 7, 1, 7}},
        {"beside other segments", {VersionNote(2, 0, 0, 15)}, true, {2, 0, 0, 15}},
        {"after another note", {gnuNote + VersionNote(3, 1, 4, 1)}, false, {3, 1, 4, 1}},
        {"in the second note segment", {gnuNote, VersionNote(5, 9, 2, 6)}, true, {5, 9, 2, 6}},
        {"other owner", {Note(std::string_view("arccos-benc", 12), 1, VersionDescriptor(1, 2, 3, 4))}, false, None},
        {"no note segment", {}, true, None},
        {"an empty note segment", {""}, false, None},
    };
    for (const Case& c : cases) {
        std::vector<Elf64_Phdr> headers;
        if (c.WithOtherSegments) {
            Elf64_Phdr load{};
            // Its p_vaddr stays 0, which with the bias points at 0x400000, where this test has put
            // nothing. The search must skip it by type without reading there.
            load.p_type = PT_LOAD;
            load.p_filesz = 4096;
            headers.push_back(load);
        }
        // By reference on purpose: the header keeps the address of the characters, and a copy
        // would be gone before the search runs.
        for (const std::string& area : c.Areas) {
            Elf64_Phdr note{};
            note.p_type = PT_NOTE;
            // The bias is taken off here and added back by the search. Unsigned arithmetic makes
            // this exact even if the address is below 0x400000.
            note.p_vaddr = reinterpret_cast<std::uintptr_t>(area.data()) - 0x400000;
            note.p_filesz = area.size();
            note.p_memsz = area.size();
            note.p_align = 4;
            headers.push_back(note);
        }
        EXPECT_EQ(sysinfosources::VersionNumbersOfSegments(headers.data(), headers.size(), 0x400000), c.Expected)
            << c.What;
    }
}

TEST_F(FileVersion, ProgramFilePathIsTheStartedPathMadeAbsolute)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        std::string Path;
        std::string Absolute;
    };
    // The path is changed as text, so the files need not exist. Leading "./" parts go, together
    // with extra slashes: "././/bin/arccos-bench" must land below the current folder and not
    // become "/bin/arccos-bench". An empty path stays empty instead of turning into the folder.
    const Case cases[] = {
        {"/usr/bin/arccos-bench", "/usr/bin/arccos-bench"},
        {"build/app/arccos-bench", std::string(cwd) + "/build/app/arccos-bench"},
        {"arccos-bench", std::string(cwd) + "/arccos-bench"},
        {"./arccos-bench", std::string(cwd) + "/arccos-bench"},
        {"././/bin/arccos-bench", std::string(cwd) + "/bin/arccos-bench"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::AbsoluteProgramPath(c.Path), c.Absolute) << c.Path;

    const std::string path = platform::ProgramFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    // Ties the test to the name of its executable; renaming that means changing this string.
    EXPECT_EQ(platform::ExtractFileName(path), "sysinfo_tests");
}
