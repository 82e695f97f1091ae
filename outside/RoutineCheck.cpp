#include "outside/RoutineCheck.h"

#include "outside/CheckedCall.h"
#include "outside/ChildProcess.h"
#include "outside/OutsideErrors.h"
#include "outside/RoutineTexts.h"
#include "outside/VectorCall.h"
#include "platform/FloatingPoint.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace outside {

namespace {

constexpr const char* CheckChildArgument = "--internal-check-routine";
constexpr int ReportDescriptor = 3;

// The whole check, the loading and every call, ends within this many times
// the limit of one call: room for a slow loading and a slow call or two
// together, and still an end in seconds for a routine that is slow at each
// argument without ever reaching the limit of one call.
constexpr int CheckLimitInCalls = 3;

// 128 bits, in hexadecimal, that every line of the child's report begins
// with. A library's constructor runs in the child and may write to the
// report's descriptor; without the token, what it writes is not the check's.
constexpr std::size_t TokenBytes = std::tuple_size_v<TRunToken>;

enum TChildStatus { Passed = 0, Refused = 1, BadCommandLine = 2, Unloadable = 3, NoSymbol = 4 };

const char* FormArgument(TRoutineForm form) { return form == TRoutineForm::X87 ? "x87" : "c"; }

// A vector function's form on the child's command line: "v8" for 8 lanes.
std::string FormArgument(const TCheckedRoutine& routine)
{
    return routine.Lanes > 1 ? "v" + std::to_string(routine.Lanes) : FormArgument(routine.Form);
}

// The lanes of a "vN" form, or 0 for none.
int LanesOfForm(const std::string& word)
{
    if (word.size() < 2 || word.size() > 3 || word[0] != 'v')
        return 0;
    for (std::size_t i = 1; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9')
            return 0;
    const int lanes = std::stoi(word.substr(1));
    return lanes == 2 || lanes == 4 || lanes == 8 || lanes == 16 ? lanes : 0;
}

const char* PrecisionArgument(TPrecision precision) { return PrecisionEntry(precision).Word; }

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// ---------------------------------------------------------------------------
// The child.

std::string ReportToken;

bool IsToken(const std::string& text)
{
    if (text.size() != 2 * TokenBytes)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The token comes on standard input, not on the command line or in the
// environment: both stay readable for the whole run, to the library's
// constructors (/proc/self/cmdline, /proc/self/environ, which unsetenv does
// not clear) and to any process of the user. The pipe is read to its end
// and closed before the library is loaded.
std::optional<std::string> ReadToken()
{
    std::string text;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > 4 * TokenBytes)
            return std::nullopt;
    }
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, 0);
        ::close(null);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!IsToken(text))
        return std::nullopt;
    return text;
}

void Report(const std::string& line)
{
    std::string text = ReportToken + " " + line;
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

// Where a routine is most likely to go wrong: ±0, the ends ±1, their first
// neighbours inside [-1, 1] and a geometric spread of arguments toward each
// end, where 1 - x and 1 - x*x lose their digits; the smallest magnitudes;
// an even grid over [-1, 1] and a few ordinary values. 0.5 comes first, so
// that a routine that breaks a rule at every argument is shown at a plain
// one; each value is tried once.
template <class T>
std::vector<T> CheckArguments()
{
    const T one = 1;
    std::vector<T> candidates = {T(0.5L), -T(0.5L), T(0), -T(0), one, -one};
    T belowOne = one, aboveMinusOne = -one;
    for (int k = 1; k <= 8; ++k) {
        belowOne = std::nextafter(belowOne, T(0));
        aboveMinusOne = std::nextafter(aboveMinusOne, T(0));
        candidates.push_back(belowOne);
        candidates.push_back(aboveMinusOne);
    }
    for (int j = 1; j < std::numeric_limits<T>::digits; ++j)
        for (const T m : {T(1), T(1.5L)}) {
            const T distance = std::ldexp(m, -j);
            candidates.push_back(one - distance);
            candidates.push_back(-one + distance);
        }
    for (const T tiny :
         {std::numeric_limits<T>::denorm_min(), std::numeric_limits<T>::min(), std::numeric_limits<T>::epsilon()}) {
        candidates.push_back(tiny);
        candidates.push_back(-tiny);
    }
    for (int i = 0; i <= 128; ++i)
        candidates.push_back(T(-1) + T(i) / T(64));
    for (const long double x : {0.1L, -0.3L, 0.7L, 0.999L, -0.999L, 0.25L, -0.75L, 1e-6L})
        candidates.push_back(T(x));

    std::vector<T> arguments;
    for (const T x : candidates) {
        const bool seen = std::any_of(arguments.begin(), arguments.end(),
                                      [x](T y) { return y == x && std::signbit(y) == std::signbit(x); });
        if (!seen)
            arguments.push_back(x);
    }
    return arguments;
}

// Values no routine computes by chance, one per register.
constexpr std::uint64_t Canaries[6] = {0x5EB1C0DE00000B1Bull, 0x5EB1C0DE00000B2Bull, 0x5EB1C0DE0000012Cull,
                                       0x5EB1C0DE0000013Dull, 0x5EB1C0DE0000014Eull, 0x5EB1C0DE0000015Full};

// For the registers that pass arguments the routine does not take.
// Non-canonical addresses, as the kept registers' canaries are too (bits 63
// to 47 differ): a store or a load through one faults.
constexpr std::uint64_t ArgumentCanaries[9] = {0x5EB1A46000000D01ull, 0x5EB1A46000000D02ull, 0x5EB1A46000000D03ull,
                                               0x5EB1A46000000D04ull, 0x5EB1A46000000D05ull, 0x5EB1A46000000D06ull,
                                               0x5EB1A46000000D07ull, 0x5EB1A46000000D08ull, 0x5EB1A46000000D09ull};

// xmm1 to xmm15: in each lane a NaN as a float and, taken 64 bits at a
// time, as a double; each register its own, so that a routine that computes
// with a register it was not given does not get a number.
void FillVectorCanaries(unsigned char (&registers)[15][16])
{
    for (int i = 0; i < 15; ++i) {
        const std::uint64_t low = 0x7FF5EB1C7FA0C000ull | static_cast<std::uint64_t>(2 * i);
        const std::uint64_t high = low | 1;
        std::memcpy(registers[i], &low, sizeof low);
        std::memcpy(registers[i] + 8, &high, sizeof high);
    }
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
    const std::string change =
        EnvironmentChange(call.ControlWordBefore, call.ControlWordAfter, call.MxcsrBefore, call.MxcsrAfter);
    if (!change.empty())
        return change + at;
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

// What a C-form routine returned, as its precision's C type has it: a
// float or a double in xmm0, a long double in ST(0).
template <class T>
T ReturnedValue(const TCheckedCall& call)
{
    T value{};
    if constexpr (std::is_same_v<T, long double>)
        std::memcpy(&value, call.St0, 10);
    else
        std::memcpy(&value, call.Xmm0, sizeof value);
    return value;
}

// A result this far from arccos, relatively, is no rounding error of any
// precision's routine: far more likely the function is not of the C type
// it is called as (a double acos called as float f(float)), or not arccos.
constexpr long double FarFromArcCos = 1e-3L;

template <class T>
int CheckCalls(const void* routine, TRoutineForm form)
{
    std::string far;
    for (const T x : CheckArguments<T>()) {
        const std::string text = ShortestText(x);
        TCheckedCall call;
        call.Routine = routine;
        std::memcpy(call.Argument, &x, sizeof x <= 10 ? sizeof x : 10);
        std::memcpy(call.Canaries, Canaries, sizeof Canaries);
        std::memcpy(call.ArgumentCanaries, ArgumentCanaries, sizeof ArgumentCanaries);
        FillVectorCanaries(call.VectorCanaries);
        Report("trying " + text);
        ArcCosCheckedCall(&call);
        if (const auto fault = Fault(call, form, TPrecisionOf<T>::value, " at x = " + text)) {
            Report("refused " + *fault);
            return Refused;
        }
        // arccos(1) is 0, where no relative distance is defined.
        const long double exact = std::acos(static_cast<long double>(x));
        if (form == TRoutineForm::C && far.empty() && x >= -1 && x <= 1 && exact != 0) {
            const T result = ReturnedValue<T>(call);
            if (!(std::fabs(static_cast<long double>(result) - exact) <= FarFromArcCos * exact))
                far = " far " + text + " " + ShortestText(result);
        }
    }
    Report("passed" + far);
    return Passed;
}

// A vector function of `lanes` lanes: each lane of each call gets another of
// the check's arguments, every argument comes round in every lane, and the
// environment, the x87 stack and the upper halves of the vector registers
// are checked after each call as for a scalar routine.
template <class T>
int CheckVectorCalls(const void* routine, int lanes)
{
    const auto& arguments = CheckArguments<T>();
    const std::size_t count = arguments.size();
    const int bits = lanes * static_cast<int>(sizeof(T)) * 8;
    const std::uint32_t mode = VectorCallMode(bits);
    std::string far;
    std::string dirty;
    for (std::size_t start = 0; start < std::max<std::size_t>(count, static_cast<std::size_t>(lanes)); ++start) {
        TLanes in, out;
        T x[16];
        for (int l = 0; l < lanes; ++l)
            x[l] = arguments[(start + static_cast<std::size_t>(l)) % count];
        std::memcpy(in.Bytes, x, sizeof(T) * static_cast<std::size_t>(lanes));
        const std::string text = ShortestText(x[0]);
        Report("trying " + text);
        std::uint16_t controlWordBefore, controlWordAfter;
        std::uint32_t mxcsrBefore, mxcsrAfter;
        asm volatile("stmxcsr %0" : "=m"(mxcsrBefore));
        mxcsrBefore &= 0xFFFFFFC0u;
        asm volatile("ldmxcsr %0" : : "m"(mxcsrBefore));
        asm volatile("fnstcw %0" : "=m"(controlWordBefore));
        const std::uint32_t inUse = ArcCosVectorCall(routine, in.Bytes, out.Bytes, mode);
        unsigned char environment[28];
        asm volatile("fnstcw %0\n\tstmxcsr %1\n\tfnstenv %2"
                     : "=m"(controlWordAfter), "=m"(mxcsrAfter), "=m"(environment));
        const std::string at = " at x = " + text + " in lane 0 (" + std::to_string(lanes) + " lanes)";
        const std::string change = EnvironmentChange(controlWordBefore, controlWordAfter, mxcsrBefore, mxcsrAfter);
        if (!change.empty()) {
            Report("refused " + change + at);
            return Refused;
        }
        TCheckedCall stack;
        std::memcpy(stack.Environment, environment, sizeof environment);
        const int left = X87RegistersInUse(stack);
        asm volatile("fninit");
        platform::Set8087CW(platform::DefaultFpuControlWord);
        if (left != 0) {
            Report("refused it left " + ValuesText(left) + " on the x87 stack" + at +
                   " (a vector function must leave it empty)");
            return Refused;
        }
        if (dirty.empty() && (inUse & DirtyUpperState) != 0)
            dirty = text;
        T y[16];
        std::memcpy(y, out.Bytes, sizeof(T) * static_cast<std::size_t>(lanes));
        for (int l = 0; l < lanes && far.empty(); ++l) {
            const long double exact = std::acos(static_cast<long double>(x[l]));
            if (x[l] >= -1 && x[l] <= 1 && exact != 0 &&
                !(std::fabs(static_cast<long double>(y[l]) - exact) <= FarFromArcCos * exact))
                far = " far " + ShortestText(x[l]) + " " + ShortestText(y[l]);
        }
    }
    if (!dirty.empty())
        Report("dirty " + dirty);
    Report("passed" + far);
    return Passed;
}

std::optional<TPrecision> PrecisionFromArgument(const std::string& word)
{
    for (const TPrecisionEntry& entry : PrecisionTable)
        if (word == entry.Word)
            return entry.Precision;
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The parent.

// What follows the line's first word and its space.
std::string Rest(const std::string& line, const std::string& word)
{
    return line.substr(std::min(line.size(), word.size() + 1));
}

}  // namespace

std::optional<std::string> OtherMachine(const std::string& library)
{
    // A bare name is the loader's to look up; only a path names one file.
    if (library.find('/') == std::string::npos)
        return std::nullopt;
    const int descriptor = ::open(library.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    unsigned char header[20] = {};
    const ssize_t got = ::read(descriptor, header, sizeof header);
    ::close(descriptor);
    if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header,
                                                                  "\x7F"
                                                                  "ELF",
                                                                  4) != 0)
        return std::nullopt;
    const bool wide = header[4] == 2;       // EI_CLASS: ELFCLASS64
    const bool bigEndian = header[5] == 2;  // EI_DATA: ELFDATA2MSB
    const unsigned machine = bigEndian ? (header[18] << 8 | header[19]) : (header[19] << 8 | header[18]);
    constexpr unsigned X86_64 = 62;
    if (machine == X86_64 && wide && !bigEndian)
        return std::nullopt;
    struct TMachine {
        unsigned Number;
        const char* Name;
    };
    static constexpr TMachine Machines[] = {{2, "SPARC"},      {3, "i386"},    {8, "MIPS"},      {20, "PowerPC"},
                                            {21, "PowerPC64"}, {22, "S/390"},  {40, "ARM"},      {43, "SPARC V9"},
                                            {50, "IA-64"},     {62, "x86-64"}, {183, "AArch64"}, {243, "RISC-V"},
                                            {258, "LoongArch"}};
    std::string name = "machine " + std::to_string(machine);
    for (const TMachine& known : Machines)
        if (known.Number == machine)
            name = known.Name;
    // x86-64 in a 32-bit file is the x32 ABI.
    if (machine == X86_64 && !wide)
        name = "x32";
    return std::string("an ELF file for ") + name + " (" + (wide ? "64" : "32") + "-bit)";
}

bool IsCheckChild(int argc, char** argv)
{
    return (argc >= 2 && std::strcmp(argv[1], CheckChildArgument) == 0) || IsLimitedTool(argc, argv);
}

int RunCheckChild(int argc, char** argv)
{
    if (IsLimitedTool(argc, argv))
        return RunLimitedTool(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "%s is the program's own, for the check of a routine from outside\n", CheckChildArgument);
        return BadCommandLine;
    }
    const std::string formWord = argv[2];
    const auto precision = PrecisionFromArgument(argv[3]);
    const int lanes = LanesOfForm(formWord);
    if ((formWord != "x87" && formWord != "c" && lanes == 0) || !precision ||
        (lanes > 0 && *precision == TPrecision::Extended)) {
        std::fprintf(stderr, "%s: unknown form or precision\n", CheckChildArgument);
        return BadCommandLine;
    }
    const TRoutineForm form = formWord == "x87" ? TRoutineForm::X87 : TRoutineForm::C;
    const std::optional<std::string> token = ReadToken();
    if (!token) {
        std::fprintf(stderr, "%s: no report token on standard input\n", CheckChildArgument);
        return BadCommandLine;
    }
    ReportToken = *token;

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
    const std::string change = EnvironmentChange(controlWordBefore, controlWordAfter, mxcsrBefore, mxcsrAfter);
    if (!change.empty()) {
        Report("refused " + change + " while it was being loaded");
        return Refused;
    }
    ::dlerror();
    const void* routine = ::dlsym(library, argv[5]);
    if (routine == nullptr) {
        const char* error = ::dlerror();
        Report(std::string("no-symbol ") + (error ? error : "the symbol is null"));
        return NoSymbol;
    }
    if (lanes > 0)
        return *precision == TPrecision::Single ? CheckVectorCalls<float>(routine, lanes)
                                                : CheckVectorCalls<double>(routine, lanes);
    return ForPrecisionType(*precision, [&](auto zero) { return CheckCalls<decltype(zero)>(routine, form); });
}

std::string CheckInChild(const TCheckedRoutine& routine, std::chrono::milliseconds timeLimit,
                         std::string* dirtyUpperState)
{
    const std::string refused = "routine " + routine.Name + " (" + PrecisionWord(routine.Precision) + ") refused: ";
    const std::string unchecked =
        "routine " + routine.Name + " (" + PrecisionWord(routine.Precision) + ") could not be checked: ";

    std::string token;
    try {
        token = TokenText(NewRunToken());
    } catch (const std::runtime_error& error) {
        throw ERefused(unchecked + "no random token for its report: " + error.what());
    }
    // The report's own text of a line: what follows the token, wherever in
    // the line it is, since a constructor may have left a line unfinished
    // before the child wrote its own.
    const auto reported = [&token](const std::string& line) -> std::optional<std::string> {
        const std::size_t at = line.find(token + " ");
        if (at == std::string::npos)
            return std::nullopt;
        return line.substr(at + token.size() + 1);
    };

    TProcessStart start;
    start.Arguments = ThisProgram();
    for (const std::string& argument :
         {std::string(CheckChildArgument), FormArgument(routine), std::string(PrecisionArgument(routine.Precision)),
          routine.Library, routine.Symbol})
        start.Arguments.push_back(argument);
    start.PipeDescriptor = ReportDescriptor;
    start.Input = token + "\n";
    const auto checkLimit = CheckLimitInCalls * timeLimit;
    start.TimeLimit = checkLimit;
    // The loading and each call are a step: the limit of one call applies
    // to the one in progress.
    start.StepLimit = timeLimit;
    start.StartsStep = [&reported](const std::string& line) {
        const auto text = reported(line);
        return text && (*text == "loading" || StartsWith(*text, "trying "));
    };
    const TProcessEnd end = RunProcess(start);
    if (end.StartError != 0)
        throw ERefused(unchecked + "the check process " + start.Arguments[0] +
                       " did not start: " + std::strerror(end.StartError));

    // Where the child was when it ended, and its verdict if it gave one.
    std::string where;
    bool calling = false;
    std::string verdict;
    for (const auto& line : end.Lines) {
        const auto text = reported(line);
        if (!text)
            continue;
        if (*text == "loading") {
            where = " while it was being loaded";
            calling = false;
        } else if (StartsWith(*text, "trying ")) {
            where = " at x = " + Rest(*text, "trying");
            calling = true;
        } else if (StartsWith(*text, "dirty ")) {
            if (dirtyUpperState != nullptr)
                *dirtyUpperState = Rest(*text, "dirty");
        } else if (verdict.empty()) {
            verdict = *text;
        }
    }

    if (end.TimedOut) {
        if (!end.StepTimedOut && calling) {
            const std::size_t calls =
                ForPrecisionType(routine.Precision, [](auto zero) { return CheckArguments<decltype(zero)>().size(); });
            throw ERefused(refused + "it did not finish the check's " + std::to_string(calls) + " calls within " +
                           SecondsText(checkLimit) + ", stopped" + where);
        }
        if (calling)
            throw ERefused(refused + "it did not return within " + SecondsText(timeLimit) + where);
        throw ERefused(refused + "it did not finish loading within " + SecondsText(timeLimit));
    }
    if (WIFSIGNALED(end.Status))
        throw ERefused(refused + "it crashed with signal " + SignalText(WTERMSIG(end.Status)) + where);
    const int status = WIFEXITED(end.Status) ? WEXITSTATUS(end.Status) : -1;
    if (status == Passed && verdict == "passed")
        return {};
    if (status == Passed && StartsWith(verdict, "passed far ")) {
        const std::string far = Rest(verdict, "passed far");
        const std::size_t blank = far.find(' ');
        return "it returned " + far.substr(blank + 1) + " at x = " + far.substr(0, blank);
    }
    if (status == Refused && StartsWith(verdict, "refused "))
        throw ERefused(refused + Rest(verdict, "refused"));
    if (status == Unloadable && StartsWith(verdict, "unloadable ")) {
        // The loader says "No such file or directory" of a library that is
        // there but built for another processor.
        if (const std::optional<std::string> machine = OtherMachine(routine.Library))
            throw EUsageError(routine.LibraryText + " cannot be loaded: it is " + *machine +
                              ", and this program runs on x86-64");
        throw EUsageError(routine.LibraryText + " cannot be loaded: " + Rest(verdict, "unloadable"));
    }
    if (status == NoSymbol && StartsWith(verdict, "no-symbol "))
        throw EUsageError(routine.LibraryText + " has no symbol '" + routine.Symbol + "'");
    // The routine ended the process itself (exit, _exit), wrote over the
    // report, or wrote one of its own, which has no token.
    throw ERefused(refused + "it ended the check process with exit status " + std::to_string(status) + where);
}

}  // namespace outside
