/*
 * Holds the command line in one function-local static, which remembering overwrites and both
 * functions return by reference.
 */
#include "ProgramArguments.h"

namespace {
TArguments& RememberedArguments()
{
    static TArguments arguments;
    return arguments;
}
}  // namespace

const TArguments& RememberProgramArguments(int argc, char** argv)
{
    TArguments& arguments = RememberedArguments();
    arguments.assign(argv, argv + argc);
    return arguments;
}

const TArguments& ProgramArguments() { return RememberedArguments(); }
