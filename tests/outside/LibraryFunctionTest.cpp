#include "OutsideTesting.h"
#include "outside/LibraryFunction.h"
#include "outside/OutsideErrors.h"
#include "platform/FloatingPoint.h"
#include "worker/WorkerRoutine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

using namespace outside;
using namespace outside_testing;

namespace {

const std::string Planted = PLANTED_LIBRARY;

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
    ASSERT_NE(routine.C<T>(), nullptr);

    const TRoutineCall<T> call(routine);
    const T planted = T(0.25L);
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
    const std::string folder = scratch.File("a:b");
    std::filesystem::create_directory(folder);
    const std::string copy = folder + "/libplanted.so";
    std::filesystem::copy_file(Planted, copy);
    ExpectPlantedError<double>(copy, "planted_acos", "double");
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
        EXPECT_EQ(ObjectsMappedFrom(scratch.Path()), 0) << refused.SymbolAndPrecision;
    }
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
    EXPECT_EQ(MessageOf<ERefused>([&] { LoadLibraryFunction(copy + ":constructed_acosf:single"); }),
              "routine constructed_acosf (Single) refused: it changed the x87 control word from 0x1332 to 0x137F "
              "while it was being loaded");
    EXPECT_EQ(ObjectsMappedFrom(scratch.Path()), 0);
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
    const std::string message = MessageOf<ERefused>(
        [&] { LoadLibraryFunction(copy + ":planted_slow:single", std::chrono::milliseconds(500)); });
    const std::string start = "routine planted_slow (Single) refused: it did not finish the check's ";
    EXPECT_EQ(message.rfind(start, 0), 0u) << message;
    EXPECT_NE(message.find(" calls within 1.5 s, stopped at x = ", start.size()), std::string::npos) << message;
    EXPECT_EQ(ObjectsMappedFrom(scratch.Path()), 0);
}

TEST(LibraryFunction, MalformedTextsMissingLibrariesAndSymbolsSayWhich)
{
    const std::string form = " (LIBRARY:SYMBOL:PRECISION, PRECISION single, double or extended)";
    const std::string noColons = "no library, symbol and precision separated by ':'";
    const std::pair<std::string, std::string> cases[] = {
        {"planted_acosf", "--function 'planted_acosf': " + noColons + form},
        {"libm.so.6:acos", "--function 'libm.so.6:acos': " + noColons + form},
        {"libm.so.6:acos:quad", "--function 'libm.so.6:acos:quad': unknown precision 'quad'" + form},
        {"libm.so.6:acos:", "--function 'libm.so.6:acos:': unknown precision ''" + form},
        {":acos:double", "--function ':acos:double': no library" + form},
        {"libm.so.6::double", "--function 'libm.so.6::double': no symbol" + form},
        {"libm.so.6:no_such_arccos:double", "the library 'libm.so.6' has no symbol 'no_such_arccos'"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(MessageOf<EUsageError>([&] { LoadLibraryFunction(text); }), message) << text;

    const std::string missing = "/nonexistent/libnothing.so";
    const std::string message = MessageOf<EUsageError>([&] { LoadLibraryFunction(missing + ":acos:double"); });
    EXPECT_EQ(message.rfind("the library '" + missing + "' cannot be loaded: ", 0), 0u) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
}

}  // namespace
