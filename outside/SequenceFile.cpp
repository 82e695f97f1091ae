#include "outside/SequenceFile.h"

#include "outside/OutsideCode.h"

#include "outside/ChildProcess.h"
#include "outside/OutsideErrors.h"
#include "outside/TemporaryFolder.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace outside {

namespace {

// The assembler and the linker take seconds for the largest body a person
// writes; one that takes longer is stuck in a loop of .rept or .irp.
constexpr std::chrono::milliseconds ToolTimeLimit{60000};

// Larger than any body of a routine, small enough to read at once.
constexpr off_t LargestFile = 4 << 20;

// The most the assembler or the linker may write into one file. A routine's
// code is kilobytes and a table beside it rarely a megabyte; a body that
// makes more is a .rept of a mistaken count, which left alone would go on
// until the disk is full.
constexpr std::uint64_t LargestObject = 8 << 20;

// The messages of the assembler or linker shown in full; beyond them, a count.
constexpr std::size_t ShownMessages = 20;

constexpr const char* BodyName = "body.s";
constexpr const char* LibraryName = "seq.so";

struct TWidth {
    TPrecision Precision;
    // LOAD_X for this width, as the built-in routines load their argument:
    // float and double arrive in xmm0 and go through the red zone, a long
    // double is in memory above the return address.
    const char* Load;
};

constexpr TWidth Widths[] = {
    {TPrecision::Single,
     "        movss dword ptr [rsp - 4], xmm0\n"
     "        fld dword ptr [rsp - 4]\n"},
    {TPrecision::Double,
     "        movsd qword ptr [rsp - 8], xmm0\n"
     "        fld qword ptr [rsp - 8]\n"},
    {TPrecision::Extended, "        fld tbyte ptr [rsp + 8]\n"},
};

const char* WordOf(const TWidth& width) { return PrecisionEntry(width.Precision).Word; }
std::string SymbolOf(const TWidth& width) { return std::string("arccos_sequence_") + WordOf(width); }
std::string WrapperOf(const TWidth& width) { return std::string("seq_") + WordOf(width) + ".s"; }
std::string ObjectOf(const TWidth& width) { return std::string("seq_") + WordOf(width) + ".o"; }

std::string Wrapper(const TWidth& width)
{
    const std::string symbol = SymbolOf(width);
    return std::string(
               "# The routine of one precision around the body of a sequence file.\n"
               "        .intel_syntax noprefix\n"
               "        .text\n"
               ".macro LOAD_X\n") +
           width.Load +
           ".endm\n"
           "        .globl " +
           symbol +
           "\n"
           "        .type " +
           symbol +
           ", @function\n"
           "        .p2align 4\n" +
           symbol +
           ":\n"
           "        .cfi_startproc\n"
           "        .include \"" +
           BodyName +
           "\"\n"
           // Back from a .section the body left open for its constants.
           "        .text\n"
           "        ret\n"
           "        .cfi_endproc\n"
           "        .size " +
           symbol + ", . - " + symbol +
           "\n"
           "        .purgem LOAD_X\n"
           "        .section .note.GNU-stack,\"\",@progbits\n";
}

void WriteFile(const std::string& path, const std::string& content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        platform::RaiseInOutError("Cannot create file", path, errno);
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            platform::RaiseInOutError("Cannot write file", path, error);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        platform::RaiseInOutError("Cannot write file", path, errno);
}

[[noreturn]] void TooLarge(const std::string& shown)
{
    throw EUsageError("the sequence '" + shown + "' is too large for the body of a routine");
}

[[noreturn]] void Unreadable(const std::string& file, int error)
{
    throw EUsageError("cannot read the sequence file '" + file + "': " + std::strerror(error));
}

std::string ReadBody(const std::string& file)
{
    // Non-blocking, so that a FIFO in the file's place cannot hang the
    // program before fstat tells it apart; reading a regular file is the same.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        Unreadable(file, errno);
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        Unreadable(file, error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        if (S_ISDIR(status.st_mode))
            Unreadable(file, EISDIR);
        throw EUsageError("cannot read the sequence file '" + file + "': it is not a regular file");
    }
    if (status.st_size > LargestFile) {
        ::close(fd);
        throw EUsageError("the sequence file '" + file + "' is too large for the body of a routine");
    }
    std::string body;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            Unreadable(file, error);
        }
        if (n == 0)
            break;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return body;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The tool's messages as the user reads them: under the file's own name and
// its own line numbers instead of the temporary copy's, a message about the
// wrapper (an .if or .macro the body left open) under the file's name alone,
// each message once, and at most ShownMessages of them.
std::string UserMessages(const std::vector<std::string>& lines, const std::string& file)
{
    std::vector<std::string> messages;
    std::set<std::string> seen;
    for (std::string line : lines) {
        if (line.empty() || line.find(": Assembler messages:") != std::string::npos)
            continue;
        if (StartsWith(line, "ld: "))
            line.erase(0, 4);
        // The copy is found through the include path, which names it "./body.s".
        for (const std::string& copy : {std::string(BodyName), "./" + std::string(BodyName)})
            if (StartsWith(line, copy + ":"))
                line = file + line.substr(copy.size());
        for (const auto& width : Widths) {
            const std::string wrapper = WrapperOf(width);
            if (StartsWith(line, wrapper + ":")) {
                std::size_t at = wrapper.size() + 1;
                while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])))
                    ++at;
                if (at < line.size() && line[at] == ':')
                    ++at;
                line = file + ":" + line.substr(at);
            }
            ReplaceAll(line, ObjectOf(width), file);
        }
        // The linker names the place in each precision's copy, "in function
        // `arccos_sequence_double':" and "(.text+0x5): ...", where the user
        // has the one file.
        if (StartsWith(line, file + ": in function `arccos_sequence_"))
            continue;
        if (StartsWith(line, "(.") && line.find("): ") != std::string::npos)
            line = file + ": " + line.substr(line.find("): ") + 3);
        if (seen.insert(line).second)
            messages.push_back(line);
    }
    std::string text;
    for (std::size_t i = 0; i < messages.size() && i < ShownMessages; ++i)
        text += (i ? "\n" : "") + messages[i];
    if (messages.size() > ShownMessages)
        text += "\n(and " + std::to_string(messages.size() - ShownMessages) + " more messages)";
    return text;
}

struct TTool {
    const char* Program;
    const char* Description;
};
constexpr TTool Assembler{"as", "the GNU assembler 'as'"};
constexpr TTool Linker{"ld", "the GNU linker 'ld'"};

void Run(const TTool& tool, std::vector<std::string> arguments, const TTemporaryFolder& folder, const std::string& file)
{
    TProcessStart start;
    start.Arguments = std::move(arguments);
    start.Arguments.insert(start.Arguments.begin(), tool.Program);
    start.SearchPath = true;
    start.Folder = folder.Path();
    start.PipeDescriptor = 1;
    start.TimeLimit = ToolTimeLimit;
    start.OwnGroup = true;
    start.LargestFile = LargestObject;
    const TProcessEnd end = RunProcess(start);
    if (end.StartError == ENOENT)
        throw EUsageError(std::string(tool.Description) +
                          " is needed for --sequence: install the Debian package binutils");
    if (end.StartError != 0)
        throw EUsageError(std::string(tool.Description) + " cannot be started: " + std::strerror(end.StartError));
    if (end.TimedOut)
        throw EUsageError(std::string(tool.Description) + " did not finish with '" + file + "' within " +
                          std::to_string(ToolTimeLimit.count() / 1000) + " s");
    if (WIFEXITED(end.Status) && WEXITSTATUS(end.Status) == 0)
        return;
    if (WIFSIGNALED(end.Status) && WTERMSIG(end.Status) == SIGXFSZ)
        throw EUsageError("the sequence '" + file + "' makes " + tool.Description + " write more than " +
                          std::to_string(LargestObject >> 20) + " MB, the limit for an assembled routine");
    std::string messages = UserMessages(end.Lines, file);
    if (messages.empty()) {
        messages = std::string(tool.Description) + " failed on '" + file + "' " +
                   (WIFSIGNALED(end.Status) ? "with signal " + SignalText(WTERMSIG(end.Status))
                                            : "with exit status " + std::to_string(WEXITSTATUS(end.Status)));
    }
    // ld's advice to recompile with -fPIC means an absolute address here.
    if (messages.find("can not be used when making a shared object") != std::string::npos)
        messages += "\n" + file + ": address memory relative to rip, as in [rip + label]";
    throw EUsageError(messages);
}

}  // namespace

bool IsRoutineName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const unsigned char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string SequenceName(const std::string& file)
{
    const auto slash = file.find_last_of('/');
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::string stem = base.substr(0, base.find_last_of('.'));
    return IsRoutineName(stem) ? stem : std::string();
}

std::vector<TRoutine> LoadSequence(const std::string& file, std::chrono::milliseconds timeLimit)
{
    TSequenceText text;
    text.Name = SequenceName(file);
    if (text.Name.empty())
        throw EUsageError("the sequence file '" + file +
                          "' gives its routines no name: the file's name without its extension must be letters, "
                          "digits and _ only");
    text.Body = ReadBody(file);
    text.ShownName = file;
    text.Source = file;
    // An .include or .incbin in the body finds its files beside the body's own file.
    std::error_code ignored;
    text.IncludeFolder = std::filesystem::absolute(file, ignored).parent_path().string();
    return LoadSequenceText(text, timeLimit);
}

std::vector<TRoutine> LoadSequenceText(const TSequenceText& text, std::chrono::milliseconds timeLimit)
{
    const std::string& name = text.Name;
    const std::string& file = text.ShownName;
    if (!IsRoutineName(name))
        throw EUsageError("'" + name + "' cannot name a routine: a name is letters, digits and _ only");
    std::vector<const TWidth*> widths;
    for (const auto& width : Widths)
        if (std::find(text.Precisions.begin(), text.Precisions.end(), width.Precision) != text.Precisions.end())
            widths.push_back(&width);
    if (widths.empty())
        throw EUsageError("the sequence '" + file + "' is for no precision: choose Single, Double or Extended");
    if (text.Body.size() > static_cast<std::size_t>(LargestFile))
        TooLarge(file);
    std::string body = text.Body;
    // A last line without its newline would be joined to the wrapper's next.
    if (!body.empty() && body.back() != '\n')
        body += '\n';

    std::vector<std::string> madeFiles = {BodyName, LibraryName};
    for (const auto& width : Widths)
        madeFiles.insert(madeFiles.end(), {WrapperOf(width), ObjectOf(width)});
    TTemporaryFolder folder("arccos-sequence", madeFiles);
    WriteFile(folder.File(BodyName), body);
    std::vector<std::string> include;
    if (!text.IncludeFolder.empty())
        include = {"-I", text.IncludeFolder};
    // --eh-frame-hdr, which gcc passes and ld alone does not: without the
    // header the unwinder finds no frame data in a loaded object, and an x87
    // fault the routine raises (thrown from the SIGFPE handler) cannot leave
    // it, so the program ends in std::terminate instead of reporting it.
    std::vector<std::string> link = {"-shared", "--eh-frame-hdr", "-z", "noexecstack", "-z", "defs", "-o", LibraryName};
    for (const TWidth* width : widths) {
        WriteFile(folder.File(WrapperOf(*width)), Wrapper(*width));
        std::vector<std::string> assemble = {"--64"};
        assemble.insert(assemble.end(), include.begin(), include.end());
        assemble.insert(assemble.end(), {"-o", ObjectOf(*width), WrapperOf(*width)});
        Run(Assembler, assemble, folder, file);
        link.push_back(ObjectOf(*width));
    }
    Run(Linker, link, folder, file);

    const std::string library = folder.File(LibraryName);
    for (const TWidth* width : widths)
        CheckInChild({name, width->Precision, RoutineKindEntry(TRoutineKind::Sequence).Form, library, SymbolOf(*width),
                      "the sequence '" + file + "', assembled,"},
                     timeLimit);

    // The measuring process never loads it: the workers that measure it do,
    // from a sealed copy that outlives the folder.
    std::vector<TRoutine> routines;
    for (const TWidth* width : widths) {
        auto code = std::make_shared<TOutsideCode>();
        code->Descriptor = SealedCopy(library, file);
        code->Symbol = SymbolOf(*width);
        routines.push_back(
            OutsideRoutine(name, TRoutineKind::Sequence, text.Source, width->Precision, std::move(code)));
    }
    return routines;
}

}  // namespace outside
