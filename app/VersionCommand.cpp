/*
 * Joins the loaded program's four version numbers with points behind the fixed program name and
 * prints them as one line, returning 0.
 */
#include "VersionCommand.h"

#include "sysinfo/SystemInfoUnit.h"

#include <cstdio>

std::string ProgramVersionLine()
{
    const TVersionNumbers version = GetLoadedProgramVersionNumbers();
    return "arccos-bench " + std::to_string(version.Major) + '.' + std::to_string(version.Minor) + '.' +
           std::to_string(version.Release) + '.' + std::to_string(version.Build);
}

int RunVersionCommand(const TVersionOptions&)
{
    std::printf("%s\n", ProgramVersionLine().c_str());
    return 0;
}
