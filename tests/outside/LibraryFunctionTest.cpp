/*
 * Checks that LoadLibraryFunction makes a routine of a library's function only after a child
 * process has tried it, and that faulty functions and bad texts are turned away with the right
 * message. Most refusal tests copy a library into a scratch folder and then count what this
 * process has mapped from there: 0 after a refusal, 1 once a good function was loaded. The routine
 * returned is only described so far; worker::LoadedHere makes it callable in this process. The
 * child is this test program itself, so main has to handle the internal modes before it starts the
 * tests.
 */
#include "OutsideTesting.h"
#include "outside/LibraryFunction.h"
#include "outside/OutsideErrors.h"
#include "platform/FloatingPoint.h"
#include "worker/WorkerRoutine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace outside;
using namespace outside_testing;

namespace {

const std::string Planted = PLANTED_LIBRARY;

// The reference must be computed in the precision under test. The results are compared for exact
// equality, and a float result taken from acos and rounded could differ from acosf in the last
// bit.
template <class T>
T Acos(T x)
{
    if constexpr (std::is_same_v<T, float>)
        return acosf(x);
    else if constexpr (std::is_same_v<T, double>)
        return acos(x);
    else
        return acosl(x);
}

// Expects a function that equals the C library's arc cosine everywhere tried except at 0.25, where
// it is one step higher. In single precision acos(0.25) is about 1.318116, and a step there is
// 2^-23, about 0.00000012, so any tolerance in the comparison would hide the error. 0.25 is exact
// in all three formats, so each precision meets the same argument.
template <class T>
void ExpectPlantedError(const std::string& library, const std::string& symbol, const char* precision)
{
    // Loaded here to be called here: the program leaves that to its workers.
    const TRoutine routine = worker::LoadedHere(LoadLibraryFunction(library + ":" + symbol + ":" + precision));
    EXPECT_EQ(routine.Name, symbol);
    EXPECT_EQ(routine.Kind, TRoutineKind::LibraryFunction);
    EXPECT_EQ(routine.Source, library + ":" + symbol);
    EXPECT_EQ(routine.Precision(), TPrecisionOf<T>::value);
    EXPECT_EQ(routine.X87<T>(), nullptr);
    // A fatal failure leaves only this helper; the calling test goes on with its next statement.
    ASSERT_NE(routine.C<T>(), nullptr);

    const TRoutineCall<T> call(routine);
    const T planted = T(0.25L);
    // Widening to long double is exact, so this still compares the results to their last bit.
    EXPECT_EQ(call(planted), static_cast<long double>(std::nextafter(Acos(planted), T(INFINITY)))) << symbol;
    EXPECT_NE(call(planted), static_cast<long double>(Acos(planted))) << symbol;
    for (const T x : {T(-1), T(-0.3L), T(0), T(0.2499L), T(0.5L), std::nextafter(T(1), T(0)), T(1)})
        EXPECT_EQ(call(x), static_cast<long double>(Acos(x))) << symbol << " at " << static_cast<long double>(x);
}

TEST(LibraryFunction, PlantedErrorShowsAtItsArgumentAtEveryPrecision)
{
    ExpectPlantedError<float>(Planted, "planted_acosf", "single");
    ExpectPlantedError<double>(Planted, "planted_acos", "double");
    ExpectPlantedError<long double>(Planted, "planted_acosl", "extended");
}

TEST(LibraryFunction, LibraryTheDynamicLoaderFindsByName)
{
    // With no slash in the name, the dynamic loader searches its usual folders. glibc offers
    // acosf32 as another name of acosf, so the results below must be equal and not merely close.
    const TRoutine routine = worker::LoadedHere(LoadLibraryFunction("libm.so.6:acosf32:single"));
    EXPECT_EQ(routine.Name, "acosf32");
    EXPECT_EQ(routine.Source, "libm.so.6:acosf32");
    ASSERT_NE(routine.C<float>(), nullptr);
    for (const float x : {-1.0f, -0.7f, 0.0f, 0.1f, 0.999f})
        EXPECT_EQ(routine.C<float>()(x), acosf(x)) << x;
}

// The text is split at its last two colons, so a folder may have one.
TEST(LibraryFunction, PathWithColonsIsKeptWhole)
{
    TScratchFolder scratch;
    // A split at the first colon would end the library's path at "a".
    const std::string folder = scratch.File("a:b");
    std::filesystem::create_directory(folder);
    const std::string copy = folder + "/libplanted.so";
    std::filesystem::copy_file(Planted, copy);
    ExpectPlantedError<double>(copy, "planted_acos", "double");
    // Counted after the helper's routine is gone: the library stays mapped, and it came from this
    // folder.
    EXPECT_EQ(ObjectsMappedFrom(folder), 1);
}

struct TRefusedFunction {
    const char* SymbolAndPrecision;
    const char* Message;
};

TEST(LibraryFunction, FaultyFunctionsAreRefusedAndNeverLoadedWhileACorrectOneIs)
{
    // A copy of its own, so that what was mapped from it can be seen.
    TScratchFolder scratch;
    const std::string copy = scratch.File("libplanted.so");
    std::filesystem::copy_file(Planted, copy);

    // Each row fails in another way: a signal, a value too many on the x87 stack, an early exit,
    // and a value too few. Exit status 0 is refused as well, because a child that ends before its
    // check is complete has proved nothing. In the last row the float result is returned in XMM0,
    // while the caller of a long double function looks in ST(0).
    const TRefusedFunction refusals[] = {
        {"planted_crash:single",
         "routine planted_crash (Single) refused: it crashed with signal SIGSEGV (Segmentation fault) at x = 0.5"},
        {"planted_leaky:single",
         "routine planted_leaky (Single) refused: it left 1 value on the x87 stack at x = 0.5 "
         "(a function returning a float or a double must leave it empty)"},
        {"planted_exits:double",
         "routine planted_exits (Double) refused: it ended the check process with exit status 0 at x = 0.5"},
        // A float function said to return a long double leaves ST(0) empty.
        {"planted_acosf:extended",
         "routine planted_acosf (Extended) refused: it left no value on the x87 stack at "
         "x = 0.5 (the result alone must be there)"},
    };
    for (const auto& refused : refusals) {
        EXPECT_EQ(MessageOf<ERefused>([&] { LoadLibraryFunction(copy + ":" + refused.SymbolAndPrecision); }),
                  refused.Message);
        // Counted after each refusal, so a library that slipped in is blamed on the symbol that
        // brought it.
        EXPECT_EQ(ObjectsMappedFrom(scratch.Path()), 0) << refused.SymbolAndPrecision;
    }
    // Refusal concerns the symbol and not the file: the same copy still yields a good routine
    // after four refusals.
    ExpectPlantedError<float>(copy, "planted_acosf", "single");
    EXPECT_EQ(ObjectsMappedFrom(scratch.Path()), 1);
}

// Loading alone runs the library's constructors, so the check watches the
// loading too.
TEST(LibraryFunction, LibraryWhoseLoadingChangesTheControlWordIsRefusedAndNeverLoaded)
{
    TScratchFolder scratch;
    const std::string copy = scratch.File("libconstructor.so");
    std::filesystem::copy_file(PLANTED_CONSTRUCTOR_LIBRARY, copy);
    // The two words differ only in the low byte, which holds the exception masks. The low six bits
    // of 0x7F mask all six exceptions, those of 0x32 leave three unmasked.
    EXPECT_EQ(MessageOf<ERefused>([&] { LoadLibraryFunction(copy + ":constructed_acosf:single"); }),
              "routine constructed_acosf (Single) refused: it changed the x87 control word from 0x1332 to 0x137F "
              "while it was being loaded");
    EXPECT_EQ(ObjectsMappedFrom(scratch.Path()), 0);
    // The change happened in the child; this process must still have its default control word,
    // compared in the masked bits only.
    EXPECT_EQ(platform::Get8087CW() & platform::FpuControlWordMask, platform::DefaultFpuControlWord);
}

struct TReportingLibrary {
    const char* Library;
    const char* Message;
};

// A constructor that writes to the report's descriptor: a whole passing
// report and an end of its own, or a line every 0.2 s for ever, which would
// hold a limit counted from the last line open. Neither has the run's token.
TEST(LibraryFunction, ReportLinesALibraryWritesItselfCountForNothing)
{
    const TReportingLibrary libraries[] = {
        {PLANTED_FORGED_REPORT_LIBRARY,
         "routine reported_acosf (Single) refused: it ended the check process with exit status 0 while it was "
         "being loaded"},
        {PLANTED_ENDLESS_REPORT_LIBRARY,
         "routine reported_acosf (Single) refused: it did not finish loading within 1 s"},
    };
    for (const auto& library : libraries) {
        TScratchFolder scratch;
        const std::string copy = scratch.File("libreporting.so");
        std::filesystem::copy_file(library.Library, copy);
        // The limit of 1000 ms is the "1 s" of the second message, and it keeps the endless
        // library from holding up the tests.
        EXPECT_EQ(MessageOf<ERefused>(
                      [&] { LoadLibraryFunction(copy + ":reported_acosf:single", std::chrono::milliseconds(1000)); }),
                  library.Message);
        EXPECT_EQ(ObjectsMappedFrom(scratch.Path()), 0) << library.Library;
    }
}

// Each call well within its limit, too slow for the few hundred of them.
TEST(LibraryFunction, RoutineSlowAtEveryArgumentIsRefusedAtTheCheckDeadline)
{
    TScratchFolder scratch;
    const std::string copy = scratch.File("libplanted.so");
    std::filesystem::copy_file(Planted, copy);
    // The 500 ms limit a single call; the 1.5 s in the message are the limit of the whole check.
    const std::string message = MessageOf<ERefused>(
        [&] { LoadLibraryFunction(copy + ":planted_slow:single", std::chrono::milliseconds(500)); });
    // Only the fixed parts of the message are compared, since the argument reached depends on the
    // speed of the machine. rfind from position 0 can match only at the start, so it tests for a
    // prefix.
    const std::string start = "routine planted_slow (Single) refused: it did not finish the check's ";
    EXPECT_EQ(message.rfind(start, 0), 0u) << message;
    EXPECT_NE(message.find(" calls within 1.5 s, stopped at x = ", start.size()), std::string::npos) << message;
    EXPECT_EQ(ObjectsMappedFrom(scratch.Path()), 0);
}

TEST(LibraryFunction, MalformedTextsMissingLibrariesAndSymbolsSayWhich)
{
    const std::string form = " ([NAME=]LIBRARY:SYMBOL:PRECISION, PRECISION single, double or extended)";
    const std::string noColons = "no library, symbol and precision separated by ':'";
    // These are usage errors and not refusals, since no function was found to try. An empty
    // precision is reported as an unknown one. The text with "Mine=" is quoted without it, so the
    // name is taken off before the rest is split. The last text is well formed and fails only at
    // the symbol, so its message leaves out the reminder of the form.
    const std::pair<std::string, std::string> cases[] = {
        {"planted_acosf", "--function 'planted_acosf': " + noColons + form},
        {"libm.so.6:acos", "--function 'libm.so.6:acos': " + noColons + form},
        {"libm.so.6:acos:quad", "--function 'libm.so.6:acos:quad': unknown precision 'quad'" + form},
        {"libm.so.6:acos:", "--function 'libm.so.6:acos:': unknown precision ''" + form},
        {":acos:double", "--function ':acos:double': no library" + form},
        {"libm.so.6::double", "--function 'libm.so.6::double': no symbol" + form},
        {"Mine=libm.so.6:acos", "--function 'libm.so.6:acos': " + noColons + form},
        {"libm.so.6:no_such_arccos:double", "the library 'libm.so.6' has no symbol 'no_such_arccos'"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(MessageOf<EUsageError>([&] { LoadLibraryFunction(text); }), message) << text;

    const std::string missing = "/nonexistent/libnothing.so";
    const std::string message = MessageOf<EUsageError>([&] { LoadLibraryFunction(missing + ":acos:double"); });
    // The rest of the message is the loader's own reason, of which only the essential words are
    // checked.
    EXPECT_EQ(message.rfind("the library '" + missing + "' cannot be loaded: ", 0), 0u) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
}

TEST(LibraryFunction, NameBeforeAnEqualsSignNamesTheRoutineAndOnlyWhereItCanBeOne)
{
    struct TCase {
        std::string Text, Name, Library, Symbol;
    };
    // An empty name means that none was given, and the routine is then called after its symbol. In
    // "./a=b.so" the part before the '=' holds a dot and a slash, so it is no name. In
    // "x_1=/lib/a=b.so" the first '=' ends the name and the second stays in the path.
    const TCase cases[] = {
        {"Mine=libm.so.6:acos:double", "Mine", "libm.so.6", "acos"},
        {"libm.so.6:acos:double", "", "libm.so.6", "acos"},
        // Not a name before the '=': the library's path keeps it.
        {"./a=b.so:acos:double", "", "./a=b.so", "acos"},
        {"x_1=/lib/a=b.so:acos:double", "x_1", "/lib/a=b.so", "acos"},
    };
    for (const TCase& c : cases) {
        const TFunctionName name = ParseFunctionName(c.Text);
        EXPECT_EQ(name.Name, c.Name) << c.Text;
        EXPECT_EQ(name.Library, c.Library) << c.Text;
        EXPECT_EQ(name.Symbol, c.Symbol) << c.Text;
    }
    const TRoutine named = LoadLibraryFunction("Mine=" + Planted + ":planted_acos:double");
    EXPECT_EQ(named.Name, "Mine");
    // The chosen name replaces the symbol in Name only; Source still tells where the function came
    // from.
    EXPECT_EQ(named.Source, Planted + ":planted_acos");
    EXPECT_EQ(named.Precision(), TPrecision::Double);
    // The window's fields give the name apart; one that is none is refused.
    EXPECT_EQ(MessageOf<EUsageError>([&] {
                  // This overload gets the parts directly and never parses a text, so it has to
                  // check the name itself; here the space is at fault.
                  LoadLibraryFunction(TFunctionName{"my acos", Planted, "planted_acos", TPrecision::Double});
              }),
              "'my acos' cannot name a routine: a name is letters, digits and _ only");
}

TEST(LibraryFunction, FunctionOfAnotherTypeIsAddedWithAWarningThatNamesTheCType)
{
    // libm's acos is a double function; called as float acos(float) its
    // results are garbage, though it breaks no rule of the call.
    std::string warning;
    // Both types travel in XMM0, so the x87 stack looks right and only the values betray the
    // mistake: acos reads 64 bits where the caller put a 32-bit float, and the caller then takes
    // the low half of a double.
    const TRoutine wrong = LoadLibraryFunction("libm.so.6:acos:single", DefaultCallTimeLimit, &warning);
    EXPECT_EQ(wrong.Precision(), TPrecision::Single);
    // The value returned is left out of the comparison, as it is garbage.
    EXPECT_EQ(warning.rfind("routine acos (Single) added, but it returned ", 0), 0u) << warning;
    EXPECT_NE(warning.find("nowhere near arccos: PRECISION single calls it as float acos(float)"), std::string::npos)
        << warning;
    // One ulp off at one argument is near: no warning, at every precision.
    for (const char* text : {":planted_acosf:single", ":planted_acos:double", ":planted_acosl:extended"}) {
        // A new string for each precision, so that a warning cannot carry over to the next.
        std::string none;
        LoadLibraryFunction(Planted + text, DefaultCallTimeLimit, &none);
        EXPECT_EQ(none, "") << text;
    }
}

TEST(LibraryFunction, ElfFileOfAnotherMachineIsNamedAsSuch)
{
    // The ELF identification and e_machine of a library built elsewhere;
    // the rest of the file does not matter to the message.
    struct TCase {
        unsigned char Class;
        unsigned short Machine;
        std::string Named;
    };
    // Class 1 is 32-bit and 2 is 64-bit. The x32 row has the machine number of x86-64 itself, 62,
    // so only the class tells it apart.
    const TCase cases[] = {
        {2, 183, "an ELF file for AArch64 (64-bit)"},
        {1, 3, "an ELF file for i386 (32-bit)"},
        {2, 243, "an ELF file for RISC-V (64-bit)"},
        {1, 62, "an ELF file for x32 (32-bit)"},
    };
    const TScratchFolder scratch;
    for (const TCase& c : cases) {
        // After the magic bytes and the class come 1 for little-endian and 1 for the version; the
        // bytes not listed are zero.
        unsigned char header[64] = {0x7F, 'E', 'L', 'F', c.Class, 1, 1};
        header[16] = 3;  // ET_DYN
        // The machine number takes two bytes, low byte first: 243 becomes F3 00.
        header[18] = static_cast<unsigned char>(c.Machine & 0xFF);
        header[19] = static_cast<unsigned char>(c.Machine >> 8);
        const std::string path = scratch.File("libother.so");
        {
            // The block closes the file, so the header is on disk before it is read below. Every
            // row writes to the same path, and trunc drops the previous header.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(header), sizeof header);
        }
        EXPECT_EQ(OtherMachine(path), c.Named);
        // The message names the machine in place of the loader's own reason.
        EXPECT_EQ(
            MessageOf<EUsageError>([&] { LoadLibraryFunction(path + ":acos:double"); }),
            "the library '" + path + "' cannot be loaded: it is " + c.Named + ", and this program runs on x86-64");
    }
    // This machine's own library, a bare name and a file that is no ELF say nothing.
    EXPECT_EQ(OtherMachine(Planted), std::nullopt);
    EXPECT_EQ(OtherMachine("libm.so.6"), std::nullopt);
    const std::string text = scratch.File("text.so");
    // The temporary stream is closed at the end of this statement, so the next line reads the
    // complete text.
    std::ofstream(text) << "not a library at all, but long enough\n";
    EXPECT_EQ(OtherMachine(text), std::nullopt);
}

}  // namespace
