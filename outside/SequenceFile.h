#pragma once
// A sequence: the body of a routine in GNU as syntax, from a file the user
// gives (--sequence FILE), assembled at run time into one routine per
// precision. The file holds only the body, .intel_syntax noprefix, '#'
// starting a comment:
//   - on entry the x87 stack is empty; LOAD_X pushes the argument at the
//     precision's full width, loaded as the built-in routines load it, and
//     may be used more than once;
//   - on exit ST(0) holds the result, unrounded, and nothing else is on the
//     x87 stack; the program adds the ret;
//   - the 112 bytes from rsp - 128 up to rsp - 16 are scratch memory;
//   - rsp, rbx, rbp, r12 to r15, the x87 control word and MXCSR stay as
//     they were.
// Each precision is assembled on its own, so labels of any name can be used.
// The routines are named after the file: its name without the extension,
// letters, digits and _ only.
#include "outside/RoutineCheck.h"
#include "variants/Routine.h"

#include <chrono>
#include <string>
#include <vector>

namespace outside {

// A body given as text (the window's editor) instead of as a file.
struct TSequenceText {
    // The routines' name: letters, digits and _ only.
    std::string Name;
    std::string Body;
    // What the messages of the assembler, the linker and the loader call
    // the text in place of its temporary copy: the file it came from, or
    // the name the user gave it.
    std::string ShownName;
    // The routines' source, as TRoutine keeps it: the file whose content
    // the body is, "" for a text that is no file's.
    std::string Source;
    // Where .include and .incbin find their files; "" for no folder.
    std::string IncludeFolder;
    // The precisions to make a routine for, each once; in the result they
    // come Single, Double, Extended, whatever the order here.
    std::vector<TPrecision> Precisions = {TPrecision::Single, TPrecision::Double, TPrecision::Extended};
};

// Assembles the body with 'as' and 'ld' in a private temporary folder,
// checks each of its routines in a child process (RoutineCheck.h) and, when
// all pass, loads them, of kind Sequence. Throws EUsageError for a text it
// cannot use (the name, no precision, too large, rejected by the assembler
// or the linker with their messages under ShownName and the body's own line
// numbers, or no assembler), ERefused when the check refused a routine;
// then nothing is loaded.
std::vector<TRoutine> LoadSequenceText(const TSequenceText& text,
                                       std::chrono::milliseconds timeLimit = DefaultCallTimeLimit);

// Assembles the file with 'as' and 'ld' in a private temporary folder,
// checks each routine in a child process (RoutineCheck.h) and, when all
// three pass, loads them: Single, Double, Extended, of kind Sequence with
// the file as given for their source. Throws EUsageError for a file it
// cannot use (the name, unreadable, rejected by the assembler with its
// messages under the file's own name and lines, or no assembler), ERefused
// when the check refused a routine; then nothing is loaded.
std::vector<TRoutine> LoadSequence(const std::string& file, std::chrono::milliseconds timeLimit = DefaultCallTimeLimit);

// The routine's name a file gives, "" when the file gives none: its name
// without its last extension, when that is letters, digits and _ only.
std::string SequenceName(const std::string& file);

// Whether a text can name a sequence's routines: letters, digits and _
// only, at least one of them.
bool IsRoutineName(const std::string& name);

}  // namespace outside
