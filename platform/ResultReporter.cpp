#include "platform/ResultReporter.h"

namespace platform {

std::vector<std::string> OptionsOnStandardOutput(const std::vector<TResultFile>& files)
{
    std::vector<std::string> options;
    for (const TResultFile& file : files)
        if (IsStandardOutput(file.File))
            options.push_back(file.Option);
    return options;
}

int CheckResultFiles(const std::vector<TResultFile>& files, std::ostream& err)
{
    const std::vector<std::string> onStdout = OptionsOnStandardOutput(files);
    if (onStdout.size() > 1) {
        err << "arccos-bench: " << onStdout[0] << " and " << onStdout[1]
            << " both name standard output, where the two would mix; give one of them a file\n";
        return 2;
    }
    for (const TResultFile& file : files) {
        std::string error;
        if (!CanWriteResultFile(file.File, error)) {
            err << "arccos-bench: cannot write " << file.File << ": " << error << '\n';
            return 1;
        }
    }
    return 0;
}

}  // namespace platform
