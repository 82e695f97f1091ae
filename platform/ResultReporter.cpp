#include "platform/ResultReporter.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// Whether two names lead to one file: the same file when both exist (a
// link, a hard link), the same place in the same folder when not, however
// the folders are spelled. Two character devices (/dev/null twice) are
// left alone: nothing written there is lost.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    const bool firstExists = ::stat(a.c_str(), &first) == 0, secondExists = ::stat(b.c_str(), &second) == 0;
    if (firstExists && secondExists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino && !S_ISCHR(first.st_mode);
    if (firstExists != secondExists)
        return false;
    std::error_code error;
    const std::filesystem::path left = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    if (error)
        return a == b;
    const std::filesystem::path right = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
    return error ? a == b : left == right;
}

}  // namespace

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
    // Written one after the other, the second would replace the first.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            if (!IsStandardOutput(files[i].File) && SameFile(files[i].File, files[j].File)) {
                err << "arccos-bench: " << files[i].Option << " and " << files[j].Option << " both name "
                    << files[i].File << (files[i].File == files[j].File ? "" : " (as " + files[j].File + ")")
                    << ", where the second would replace the first; give each a file of its own\n";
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
