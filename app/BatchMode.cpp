#include "BatchMode.h"

#include "platform/TextFile.h"

#include <cctype>
#include <unistd.h>

bool FindCmdLineSwitch(const TArguments& arguments, char letter)
{
    const int wanted = std::toupper(static_cast<unsigned char>(letter));
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() == 2 && (argument[0] == '-' || argument[0] == '/') &&
            std::toupper(static_cast<unsigned char>(argument[1])) == wanted) {
            return true;
        }
    }
    return false;
}

TBatchSwitches ReadBatchSwitches(const TArguments& arguments)
{
    TBatchSwitches switches;
    switches.Clear = FindCmdLineSwitch(arguments, 'C');
    switches.Benchmark = FindCmdLineSwitch(arguments, 'B');
    switches.Validate = FindCmdLineSwitch(arguments, 'V');
    return switches;
}

void DeleteLogFiles(const std::string& validationFileName, const std::string& benchmarkFileName)
{
    if (platform::FileExists(validationFileName))
        ::unlink(validationFileName.c_str());
    if (platform::FileExists(benchmarkFileName))
        ::unlink(benchmarkFileName.c_str());
}
