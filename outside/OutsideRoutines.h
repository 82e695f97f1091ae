#pragma once
// Routines from outside, all of it for a caller: the sequence files
// (--sequence FILE) and bodies given as text, the library functions
// (--function LIBRARY:SYMBOL:PRECISION) and the names a library offers,
// the errors that turn them away, and the check's child mode, which main
// dispatches to first thing:
//
//     platform::InitFloatingPoint();
//     if (outside::IsCheckChild(argc, argv))
//         return outside::RunCheckChild(argc, argv);
//     ...
//     try {
//         for (auto& routine : outside::LoadSequence(file))
//             ArcCosRoutines().Add(std::move(routine));
//         ArcCosRoutines().Add(outside::LoadLibraryFunction(text));
//     } catch (const outside::EUsageError& e) {   // exit status 2
//     } catch (const outside::ERefused& e) {     // exit status 1
//     }
#include "outside/LibraryFunction.h"
#include "outside/LibrarySymbols.h"
#include "outside/OutsideErrors.h"
#include "outside/RoutineCheck.h"
#include "outside/SequenceFile.h"
#include "outside/VectorNames.h"
