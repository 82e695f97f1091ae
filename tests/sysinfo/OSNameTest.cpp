/*
 * Checks how an operating system version record becomes the one-line name text, and how such a
 * record is put together on Linux. Hand-made records go straight into OSNameText, while the steps
 * that read a kernel release, a PRETTY_NAME line and a list of os-release files are each fed
 * literal input. The last test takes the running system's own record and compares it with uname
 * and the os-release files. Some tests install a replacement version source, which is state shared
 * by the whole process; the fixture restores the system's sources before and after each test.
 */
#include "platform/Exceptions.h"
#include "tests/sysinfo/SysinfoTesting.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

class OSName : public SysinfoTest {};

// The platform comes first here but fourth in the aggregate, so the initializer reorders the
// numbers. All four have the same type, and a swap would compile without a word.
TOSVersionInfo Record(std::uint32_t platform, std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                      std::string csd = "", std::string name = "")
{
    return {major, minor, build, platform, std::move(csd), std::move(name)};
}

TOSVersionInfo Linux(std::string name, std::uint32_t major, std::uint32_t minor, std::uint32_t build)
{
    return Record(PlatformIdLinux, major, minor, build, "", std::move(name));
}

}  // namespace

TEST_F(OSName, TableAndFormats)
{
    struct Case {
        TOSVersionInfo Info;
        const char* Text;
    };
    // With a name and tag the text is the name, a space, the tag and dotted numbers in brackets, a
    // space, and the service pack. The space after the bracket stays when the service pack is
    // empty, so such texts end in a blank. The free text is not trimmed: " A " on 4.10 gives
    // "(9x.4.10.67766446)  A ", where the first blank is the separator and the second belongs to
    // the text. Names match on the exact major and minor pair, so 4.3 on platform 1 keeps its tag
    // but has no name.
    const Case cases[] = {
        {Record(2, 3, 51, 1057, "Service Pack 5"), "Windows NT 3.51 (NT.3.51.1057) Service Pack 5"},
        {Record(2, 4, 0, 1381, "Service Pack 6"), "Windows NT 4.0 (NT.4.0.1381) Service Pack 6"},
        {Record(2, 5, 0, 2195, "Service Pack 4"), "Windows 2000 (NT.5.0.2195) Service Pack 4"},
        {Record(2, 5, 1, 2600, "Service Pack 2"), "Windows XP (NT.5.1.2600) Service Pack 2"},
        {Record(2, 5, 2, 3790, ""), "Windows Server 2003 (NT.5.2.3790) "},
        {Record(2, 6, 0, 6002, "Service Pack 2"), "Windows Vista (NT.6.0.6002) Service Pack 2"},
        {Record(1, 4, 0, 67109814, ""), "Windows 95 (9x.4.0.67109814) "},
        {Record(1, 4, 10, 67766446, " A "), "Windows 98 (9x.4.10.67766446)  A "},
        {Record(1, 4, 90, 73010104, " "), "Windows Me (9x.4.90.73010104)  "},
        // no name: the text starts with the tag
        {Record(2, 6, 1, 7601, "Service Pack 1"), " (NT.6.1.7601) Service Pack 1"},
        {Record(2, 6, 2, 9200), " (NT.6.2.9200) "},
        {Record(2, 10, 0, 19045), " (NT.10.0.19045) "},
        {Record(2, 4, 10, 0), " (NT.4.10.0) "},
        {Record(1, 4, 3, 950), " (9x.4.3.950) "},
        {Record(1, 5, 0, 1), " (9x.5.0.1) "},
        {Record(1, 3, 51, 1), " (9x.3.51.1) "},
        // any other platform: neither name nor tag
        {Record(0, 5, 1, 2600, "Service Pack 2"), "5.1.2600) Service Pack 2"},
        {Record(3, 4, 0, 1), "4.0.1) "},
        {Record(0, 4294967295u, 0, 4294967295u), "4294967295.0.4294967295) "},
        {Record(0, 6, 1, 0, "", "Debian GNU/Linux 12 (bookworm)"), "6.1.0) "},  // a name only Linux shows
        // Linux: the distribution's name, its own tag, no service pack
        {Linux("Debian GNU/Linux 12 (bookworm)", 6, 1, 0), "Debian GNU/Linux 12 (bookworm) (Linux.6.1.0) "},
        {Linux("Debian GNU/Linux 12 (bookworm)", 6, 18, 44), "Debian GNU/Linux 12 (bookworm) (Linux.6.18.44) "},
        {Linux("Linux", 5, 10, 0), "Linux (Linux.5.10.0) "},
        {Linux("Fedora Linux 39 (Workstation Edition)", 6, 5, 6),
         "Fedora Linux 39 (Workstation Edition) (Linux.6.5.6) "},
        {Linux("", 6, 1, 0), " (Linux.6.1.0) "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OSNameText(c.Info), c.Text);
}

TEST_F(OSName, FreeTextEndsAtItsFirstZeroAndHoldsAtMost128Characters)
{
    // The explicit length of 19 carries the 14 characters, the zero and the 4 characters after it
    // into the string. Built from the bare literal, the string would already end at the zero and
    // the cut would go untested.
    EXPECT_EQ(OSNameText(Record(2, 5, 1, 2600, std::string("Service Pack 2\0junk", 19))),
              "Windows XP (NT.5.1.2600) Service Pack 2");
    const std::string long200(200, 'x');
    // Platform 0 adds neither name nor tag, so the 128 characters left of the 200 are counted on
    // the service pack alone; the prefix "1.2.3) " is not part of the limit.
    EXPECT_EQ(OSNameText(Record(0, 1, 2, 3, long200)), "1.2.3) " + std::string(128, 'x'));
}

TEST_F(OSName, GetOSNameTextReadsTheInstalledRecord)
{
    sysinfosources::SetOSVersionSource([] { return Record(2, 5, 1, 2600, "Service Pack 2"); });
    EXPECT_EQ(GetOSNameText(), "Windows XP (NT.5.1.2600) Service Pack 2");

    // The return type has to be written out: the body has no return statement, so it would be
    // deduced as void and the lambda could not serve as a source of records. The error must come
    // out of GetOSNameText and not turn into an empty text.
    sysinfosources::SetOSVersionSource([]() -> TOSVersionInfo { platform::RaiseOSError(ENOSYS); });
    EXPECT_THROW(GetOSNameText(), platform::EOSError);
}

TEST_F(OSName, ReleaseNumbers)
{
    struct Case {
        const char* Release;
        std::uint32_t Major, Minor, Build;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"6.18.44-fc-v4990", 6, 18, 44},
        {"5.10", 5, 10, 0},
        {"4.19.260.1", 4, 19, 260},
        {"6.1-rc1", 6, 1, 0},
        {"", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"99999999999.1.2", 4294967295u, 1, 2},
    };
    for (const Case& c : cases) {
        // Starting from nines shows that missing parts are written as 0 and not just left alone,
        // as with "" or "abc".
        TOSVersionInfo info = Record(7, 9, 9, 9);
        sysinfosources::ReadReleaseNumbers(c.Release, info);
        EXPECT_EQ(info.MajorVersion, c.Major) << c.Release;
        EXPECT_EQ(info.MinorVersion, c.Minor) << c.Release;
        EXPECT_EQ(info.BuildNumber, c.Build) << c.Release;
    }
}

TEST_F(OSName, PrettyName)
{
    struct Case {
        const char* OsRelease;
        const char* Name;
    };
    // The key must stand at the very start of a line, so the commented line and XPRETTY_NAME yield
    // an empty name. Either kind of quote is stripped, and inside double quotes a backslash gives
    // the next character literally.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
        {"PRETTY_NAME=Bare\n", "Bare"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ bye\"\n", "Say \"hi\" \\ bye"},
        {"# PRETTY_NAME=\"commented\"\nNAME=x\n", ""},
        {"XPRETTY_NAME=\"no\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.OsRelease);
        EXPECT_EQ(sysinfosources::PrettyNameOf(in), c.Name) << c.OsRelease;
    }
}

TEST_F(OSName, DistributionNameFromTheFirstOsReleaseThatExists)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::string dir = testing::TempDir() + "osname-" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    auto plant = [&](const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    };
    const std::string debian =
        plant("debian", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    const std::string vendor = plant("vendor", "PRETTY_NAME=\"Vendor's copy\"\n");
    const std::string unnamed = plant("unnamed", "NAME=Something\nID=x\n");
    const std::string missing = dir + "/missing";
    struct Case {
        std::vector<std::string> Files;
        const char* Name;
    };
    const Case cases[] = {
        {{debian, vendor}, "Debian GNU/Linux 12 (bookworm)"},
        {{missing, vendor}, "Vendor's copy"},
        {{unnamed, vendor}, "Linux"},  // the first that exists counts, named or not
        {{missing, missing}, "Linux"},
        {{}, "Linux"},
        {{dir}, "Linux"},  // a folder reads as nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(sysinfosources::DistributionName(c.Files), c.Name) << testing::PrintToString(c.Files);
    // The files go first because rmdir removes only an empty folder.
    for (const std::string& file : {debian, vendor, unnamed})
        std::remove(file.c_str());
    ::rmdir(dir.c_str());
}

TEST_F(OSName, ThisSystemsRecordComesFromUnameAndOsRelease)
{
    utsname names;
    ASSERT_EQ(uname(&names), 0);
    const TOSVersionInfo info = GetOSVersionInfo();
    EXPECT_EQ(info.PlatformId, PlatformIdLinux);
    EXPECT_EQ(info.CSDVersion, "");
    EXPECT_EQ(info.Name, sysinfosources::DistributionName({"/etc/os-release", "/usr/lib/os-release"}));
    // Holds even without any os-release file, since the name then falls back to "Linux".
    EXPECT_FALSE(info.Name.empty());
    const std::string numbers = std::to_string(info.MajorVersion) + "." + std::to_string(info.MinorVersion) + "." +
                                std::to_string(info.BuildNumber);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // "6.1.0" against "6.1.0-18-amd64".
    EXPECT_EQ(std::string(names.release).rfind(numbers, 0), 0u) << names.release;
    const std::string text = GetOSNameText();
    EXPECT_EQ(text, info.Name + " (Linux." + numbers + ") ");
    RecordProperty("OSName", text);
}
