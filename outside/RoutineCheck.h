#pragma once
// The check a routine from outside passes before the program calls it. The
// program runs itself a second time, as a child process started without a
// shell, in an internal mode given by its first argument; the child loads
// the routine, calls it on fixed arguments under the program's control word
// and watches each call (CheckedCall.h). Whatever the routine does there (it
// crashes, never returns, breaks the calling convention) happens to the
// child, and the program learns it from the child's report and its end.
//
// The child's command line is internal to the program, not an option for
// anyone to type, and it may change between versions:
//     PROGRAM --internal-check-routine FORM PRECISION LIBRARY SYMBOL
// FORM is x87 (long double f(T), the result unrounded in ST(0)), c (T f(T))
// or vN (a vector function of N lanes, Single or Double), with "dirty X"
// reported before "passed" for one that left the upper state dirty,
// PRECISION single, double or extended, LIBRARY what dlopen is given. Its
// standard input holds a token, 32 hexadecimal digits the parent drew for
// this run. The child writes its report to descriptor 3, one line each,
// every line the token, a space and then: "loading", "trying X" before each
// call, then "passed", "refused REASON", "unloadable DLERROR" or "no-symbol
// DLERROR", with the exit status 0, 1, 3 or 4 to match (2: a command line
// or a token it cannot read). The parent reads only lines with the token.
//
// Each call, and the loading, has the time limit given; the whole check
// three times that.
#include "variants/Precision.h"
#include "variants/Routine.h"

#include <chrono>
#include <optional>
#include <string>

namespace outside {

using ::TRoutineForm;

// How long one call, or the loading, may take in the child.
constexpr std::chrono::milliseconds DefaultCallTimeLimit{5000};

struct TCheckedRoutine {
    // As the refusal names it: "routine NAME (Single) refused: ...".
    std::string Name;
    TPrecision Precision = TPrecision::Single;
    TRoutineForm Form = TRoutineForm::X87;
    // What dlopen is given: a path, or a name the dynamic loader looks up.
    std::string Library;
    std::string Symbol;
    // How an error that the library cannot be loaded names it: "the library
    // 'libm.so.6'", "the sequence 'mine.s', assembled,".
    std::string LibraryText;
    // A vector function's lanes, called under the vector function ABI
    // (VectorCall.h); 1 for a routine of the form alone.
    int Lanes = 1;
};

// Returns when the routine passed: nothing, or for a routine of the C form
// whose result at one of the check's arguments is nowhere near arccos (1e-3
// relative), what it returned there ("it returned 3.37E+12 at x = 0.5").
// Throws ERefused when it broke a rule, or could not be checked; EUsageError
// when the library cannot be loaded or lacks the symbol. A 128-bit vector
// function that returned with the upper halves of the vector registers in
// use (which slows its caller's SSE code until they are cleared) sets
// *dirtyUpperState, when given, to the argument of its first such call.
std::string CheckInChild(const TCheckedRoutine& routine, std::chrono::milliseconds timeLimit = DefaultCallTimeLimit,
                         std::string* dirtyUpperState = nullptr);

// For a path to an ELF file built for another processor than x86-64 (an
// aarch64 or an i386 library): "an ELF file for AArch64 (64-bit)". Nothing
// for an x86-64 file, a bare name the loader looks up, or anything else.
std::optional<std::string> OtherMachine(const std::string& library);

// Whether this process was started as the check's child, or as the
// wrapper that starts the assembler and the linker with a limit on what
// they write (ChildProcess.h). main asks first thing, right after setting
// the floating-point environment, and then returns RunCheckChild's status
// without doing anything else.
bool IsCheckChild(int argc, char** argv);
int RunCheckChild(int argc, char** argv);

}  // namespace outside
