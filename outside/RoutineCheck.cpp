#include "outside/RoutineCheck.h"

#include "outside/CheckedCall.h"
#include "outside/ChildProcess.h"
#include "outside/OutsideErrors.h"
#include "platform/FloatingPoint.h"
#include "platform/ProgramFile.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace outside {

namespace {

constexpr const char* CheckChildArgument = "--internal-check-routine";
constexpr int ReportDescriptor = 3;

enum TChildStatus { Passed = 0, Refused = 1, BadCommandLine = 2, Unloadable = 3, NoSymbol = 4 };

const char* FormArgument(TRoutineForm form) { return form == TRoutineForm::X87 ? "x87" : "c"; }

const char* PrecisionArgument(TPrecision precision)
{
    switch (precision) {
    case TPrecision::Single:
        return "single";
    case TPrecision::Double:
        return "double";
    case TPrecision::Extended:
        return "extended";
    }
    return "";
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// ---------------------------------------------------------------------------
// The child.

void Report(const std::string& line)
{
    std::string text = line;
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    text += '\n';
    // Unbuffered, so that the parent has the line even when the next call crashes.
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(ReportDescriptor, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

// The shortest decimal that reads back as x at its precision.
template <class T>
std::string ArgumentText(T x)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, x);
    return std::string(text, result.ptr);
}

// Where a routine is most likely to go wrong: ±0, the ends ±1 and their
// neighbours inside [-1, 1], and ordinary values; 0.5 first, so that a
// routine that breaks a rule at every argument is shown at a plain one.
template <class T>
std::vector<T> CheckArguments()
{
    const T one = 1;
    return {T(0.5L),
            -T(0.5L),
            T(0),
            -T(0),
            one,
            -one,
            std::nextafter(one, T(0)),
            std::nextafter(-one, T(0)),
            T(0.1L),
            T(-0.3L),
            T(0.7L),
            T(0.999L),
            T(-0.999L),
            T(0.25L),
            T(-0.75L),
            T(1e-6L)};
}

// Values no routine computes by chance, one per register.
constexpr std::uint64_t Canaries[6] = {0x5EB1C0DE00000B1Bull, 0x5EB1C0DE00000B2Bull, 0x5EB1C0DE0000012Cull,
                                       0x5EB1C0DE0000013Dull, 0x5EB1C0DE0000014Eull, 0x5EB1C0DE0000015Full};

// MXCSR's control bits (DAZ, the masks, rounding, FZ); the flags below them
// record what happened and any arithmetic may set them.
constexpr std::uint32_t MxcsrControlMask = 0xFFC0;

// "from 0x1332 to 0x137F". Bit 6 of the control word is reserved and many
// processors read it back as 1 whatever was written: the program's own word
// is shown as the program sets it, the routine's as it reads back, which
// for the word most routines load (0x037F, 0x137F, every exception masked)
// is what they wrote.
std::string ControlWordChange(std::uint16_t before, std::uint16_t after)
{
    return "from " + Hex(before & ~0x40u, 4) + " to " + Hex(after, 4);
}

std::string ValuesText(int count)
{
    return count == 0 ? "no value" : std::to_string(count) + (count == 1 ? " value" : " values");
}

std::optional<std::string> Fault(const TCheckedCall& call, TRoutineForm form, TPrecision precision,
                                 const std::string& at)
{
    if (call.RspAfter != call.RspBefore) {
        const auto moved = static_cast<long long>(call.RspAfter - call.RspBefore);
        return "it moved rsp by " + std::string(moved > 0 ? "+" : "") + std::to_string(moved) + " bytes" + at;
    }
    for (int i = 0; i < 6; ++i)
        if (call.RegistersAfter[i] != call.Canaries[i])
            return std::string("it changed the register ") + KeptRegisterNames[i] + ", which it must keep," + at;
    if (((call.ControlWordBefore ^ call.ControlWordAfter) & platform::FpuControlWordMask) != 0)
        return "it changed the x87 control word " + ControlWordChange(call.ControlWordBefore, call.ControlWordAfter) +
               at;
    if (((call.MxcsrBefore ^ call.MxcsrAfter) & MxcsrControlMask) != 0)
        return "it changed MXCSR from " + Hex(call.MxcsrBefore, 4) + " to " + Hex(call.MxcsrAfter, 4) + at;
    const int inUse = X87RegistersInUse(call);
    // Only the x87 form and a long double return in ST(0); a float or a
    // double returns in xmm0, and the caller expects the x87 stack empty.
    const bool resultOnStack = form == TRoutineForm::X87 || precision == TPrecision::Extended;
    if (resultOnStack && inUse != 1)
        return "it left " + ValuesText(inUse) + " on the x87 stack" + at + " (the result alone must be there)";
    if (!resultOnStack && inUse != 0)
        return "it left " + ValuesText(inUse) + " on the x87 stack" + at +
               " (a function returning a float or a double must leave it empty)";
    return std::nullopt;
}

template <class T>
int CheckCalls(const void* routine, TRoutineForm form)
{
    for (const T x : CheckArguments<T>()) {
        const std::string text = ArgumentText(x);
        TCheckedCall call;
        call.Routine = routine;
        std::memcpy(call.Argument, &x, sizeof x <= 10 ? sizeof x : 10);
        std::memcpy(call.Canaries, Canaries, sizeof Canaries);
        Report("trying " + text);
        ArcCosCheckedCall(&call);
        if (const auto fault = Fault(call, form, TPrecisionOf<T>::value, " at x = " + text)) {
            Report("refused " + *fault);
            return Refused;
        }
    }
    Report("passed");
    return Passed;
}

std::optional<TPrecision> PrecisionFromArgument(const std::string& word)
{
    for (const auto precision : {TPrecision::Single, TPrecision::Double, TPrecision::Extended})
        if (word == PrecisionArgument(precision))
            return precision;
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The parent.

std::string ResolvedLink(const char* link)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link, buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

// The program as the kernel runs it. Started through the dynamic loader
// (ld-linux-x86-64.so.2 PROGRAM), /proc/self/exe is the loader, which gets
// the program as its first argument again. A program file replaced while
// it runs (a rebuild) is still there as /proc/self/exe itself.
std::vector<std::string> ChildProgram()
{
    std::string executable = ResolvedLink("/proc/self/exe");
    const std::string deleted = " (deleted)";
    if (executable.empty() || (executable.size() > deleted.size() &&
                               executable.compare(executable.size() - deleted.size(), deleted.size(), deleted) == 0))
        executable = "/proc/self/exe";
    if (getauxval(AT_BASE) == 0) {
        const std::string program = platform::ProgramFilePath();
        if (!program.empty() && RealPath(program) != RealPath(executable))
            return {executable, program};
    }
    return {executable};
}

std::string SecondsText(std::chrono::milliseconds limit)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(limit.count()) / 1000.0);
    return std::string(text, result.ptr) + " s";
}

// What follows the line's first word and its space.
std::string Rest(const std::string& line, const std::string& word)
{
    return line.substr(std::min(line.size(), word.size() + 1));
}

}  // namespace

bool IsCheckChild(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], CheckChildArgument) == 0; }

int RunCheckChild(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "%s is the program's own, for the check of a routine from outside\n", CheckChildArgument);
        return BadCommandLine;
    }
    const std::string formWord = argv[2];
    const auto precision = PrecisionFromArgument(argv[3]);
    if ((formWord != "x87" && formWord != "c") || !precision) {
        std::fprintf(stderr, "%s: unknown form or precision\n", CheckChildArgument);
        return BadCommandLine;
    }
    const TRoutineForm form = formWord == "x87" ? TRoutineForm::X87 : TRoutineForm::C;

    // A crash is the expected end of a faulty routine here: no core file,
    // and an unmasked x87 exception ends the process as SIGFPE instead of
    // becoming the program's floating-point error.
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // A routine that never returns must not outlive a parent that died.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct sigaction defaultAction;
    std::memset(&defaultAction, 0, sizeof defaultAction);
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(SIGFPE, &defaultAction, nullptr);
    platform::Set8087CW(platform::DefaultFpuControlWord);

    Report("loading");
    std::uint16_t controlWordBefore, controlWordAfter;
    std::uint32_t mxcsrBefore, mxcsrAfter;
    asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(controlWordBefore), "=m"(mxcsrBefore));
    void* library = ::dlopen(argv[4], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = ::dlerror();
        Report(std::string("unloadable ") + (error ? error : "unknown error"));
        return Unloadable;
    }
    // Loading runs the library's constructors, which could change the
    // floating-point environment of the program that loads it.
    asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(controlWordAfter), "=m"(mxcsrAfter));
    if (((controlWordBefore ^ controlWordAfter) & platform::FpuControlWordMask) != 0) {
        Report("refused it changed the x87 control word " + ControlWordChange(controlWordBefore, controlWordAfter) +
               " while it was being loaded");
        return Refused;
    }
    if (((mxcsrBefore ^ mxcsrAfter) & MxcsrControlMask) != 0) {
        Report("refused it changed MXCSR from " + Hex(mxcsrBefore, 4) + " to " + Hex(mxcsrAfter, 4) +
               " while it was being loaded");
        return Refused;
    }
    ::dlerror();
    const void* routine = ::dlsym(library, argv[5]);
    if (routine == nullptr) {
        const char* error = ::dlerror();
        Report(std::string("no-symbol ") + (error ? error : "the symbol is null"));
        return NoSymbol;
    }
    return ForPrecisionType(*precision, [&](auto zero) { return CheckCalls<decltype(zero)>(routine, form); });
}

void CheckInChild(const TCheckedRoutine& routine, std::chrono::milliseconds timeLimit)
{
    const std::string refused = "routine " + routine.Name + " (" + PrecisionWord(routine.Precision) + ") refused: ";

    TProcessStart start;
    start.Arguments = ChildProgram();
    for (const std::string& argument :
         {std::string(CheckChildArgument), std::string(FormArgument(routine.Form)),
          std::string(PrecisionArgument(routine.Precision)), routine.Library, routine.Symbol})
        start.Arguments.push_back(argument);
    start.PipeDescriptor = ReportDescriptor;
    start.TimeLimit = timeLimit;
    start.LimitPerLine = true;
    const TProcessEnd end = RunProcess(start);
    if (end.StartError != 0)
        throw ERefused("routine " + routine.Name + " (" + PrecisionWord(routine.Precision) +
                       ") could not be checked: the check process " + start.Arguments[0] +
                       " did not start: " + std::strerror(end.StartError));

    // Where the child was when it ended, and its verdict if it gave one.
    std::string where;
    bool calling = false;
    std::string verdict;
    for (const auto& line : end.Lines) {
        if (line == "loading") {
            where = " while it was being loaded";
            calling = false;
        } else if (StartsWith(line, "trying ")) {
            where = " at x = " + Rest(line, "trying");
            calling = true;
        } else if (verdict.empty()) {
            verdict = line;
        }
    }

    if (end.TimedOut) {
        if (calling)
            throw ERefused(refused + "it did not return within " + SecondsText(timeLimit) + where);
        throw ERefused(refused + "it did not finish loading within " + SecondsText(timeLimit));
    }
    if (WIFSIGNALED(end.Status))
        throw ERefused(refused + "it crashed with signal " + SignalText(WTERMSIG(end.Status)) + where);
    const int status = WIFEXITED(end.Status) ? WEXITSTATUS(end.Status) : -1;
    if (status == Passed && verdict == "passed")
        return;
    if (status == Refused && StartsWith(verdict, "refused "))
        throw ERefused(refused + Rest(verdict, "refused"));
    if (status == Unloadable && StartsWith(verdict, "unloadable "))
        throw EUsageError(routine.LibraryText + " cannot be loaded: " + Rest(verdict, "unloadable"));
    if (status == NoSymbol && StartsWith(verdict, "no-symbol "))
        throw EUsageError(routine.LibraryText + " has no symbol '" + routine.Symbol + "'");
    // The routine ended the process itself (exit, _exit) or wrote over the report.
    throw ERefused(refused + "it ended the check process with exit status " + std::to_string(status) + where);
}

}  // namespace outside
