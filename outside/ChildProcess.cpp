#include "outside/ChildProcess.h"

#include "platform/ProgramFile.h"
#include "platform/TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace outside {

namespace {

using TClock = std::chrono::steady_clock;

// Counts the characters of all lines together, 1,048,576 of them, newlines not included.
constexpr std::size_t KeptOutputBytes = 1 << 20;

// Owns one descriptor, -1 standing for none. It cannot be copied, since two owners would close the
// same number twice, the second time perhaps hitting a descriptor opened since.
class TDescriptor {
public:
    explicit TDescriptor(int fd = -1) : fd_(fd) {}
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    ~TDescriptor() { Close(); }
    int Get() const { return fd_; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Above the numbers a program is given, so that no dup2 in the start maps a
// descriptor onto itself (which would keep its close-on-exec flag).
int MovedHigh(int fd)
{
    // Takes the lowest free number from 10 up, or gives -1 on failure; the old descriptor is
    // closed either way.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    // Saved because close may overwrite errno, which RunProcess reports as StartError.
    const int error = errno;
    ::close(fd);
    errno = error;
    return high;
}

class TSpawnSettings {
public:
    TSpawnSettings()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    TSpawnSettings(const TSpawnSettings&) = delete;
    TSpawnSettings& operator=(const TSpawnSettings&) = delete;
    ~TSpawnSettings()
    {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    posix_spawn_file_actions_t* Actions() { return &actions_; }
    posix_spawnattr_t* Attributes() { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The program once started: its group killed with it and registered with the
// signal clean-up until the program has ended, and the program then waited
// for only after that, so that the clean-up never kills a group whose id a
// new process could have been given.
class TStartedProcess {
public:
    TStartedProcess(pid_t pid, bool ownGroup) : pid_(pid), ownGroup_(ownGroup)
    {
        if (ownGroup)
            guard_.emplace(pid);
    }
    pid_t Pid() const { return pid_; }

    void Kill() { ::kill(ownGroup_ ? -pid_ : pid_, SIGKILL); }
    int Wait()
    {
        siginfo_t info;
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        return Reap();
    }
    // Whether it has ended; then status is set.
    bool Ended(int& status)
    {
        siginfo_t info;
        info.si_pid = 0;
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
            return false;
        status = Reap();
        return true;
    }

private:
    int Reap()
    {
        guard_.reset();
        return WaitFor(pid_);
    }

    pid_t pid_;
    bool ownGroup_;
    std::optional<platform::TProcessGroupGuard> guard_;
};

// SIGINT, SIGTERM and SIGHUP held back on this thread from before the start
// until the group is registered, so that the clean-up knows every group it
// could have to kill.
class TEndingSignalsHeld {
public:
    TEndingSignalsHeld()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&ending, signal);
        ::pthread_sigmask(SIG_BLOCK, &ending, &old_);
    }
    TEndingSignalsHeld(const TEndingSignalsHeld&) = delete;
    TEndingSignalsHeld& operator=(const TEndingSignalsHeld&) = delete;
    ~TEndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

// The file posix_spawnp would execute, for the wrapper, which is given a
// path; "" when PATH has none.
std::string FoundInPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    std::string folders;
    if (const char* path = std::getenv("PATH")) {
        folders = path;
    } else {
        char fallback[256];
        const std::size_t n = ::confstr(_CS_PATH, fallback, sizeof fallback);
        folders = n > 0 && n <= sizeof fallback ? fallback : "/bin:/usr/bin";
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t to = std::min(folders.find(':', from), folders.size());
        // An empty entry is the working folder, as to the shell.
        const std::string folder = to > from ? folders.substr(from, to - from) : ".";
        const std::string candidate = folder + "/" + program;
        struct stat status;
        // Absolute, since the wrapper may run in another folder (Folder).
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            std::error_code ignored;
            return std::filesystem::absolute(candidate, ignored).string();
        }
        if (to >= folders.size())
            return {};
        from = to + 1;
    }
}

constexpr const char* LimitedToolArgument = "--internal-limited-tool";

class TLineCollector {
public:
    TLineCollector(std::vector<std::string>& lines, const std::function<bool(const std::string&)>& startsStep)
        : lines_(lines), startsStep_(startsStep)
    {
    }

    // Returns whether a line that starts a step was completed.
    bool Add(const char* data, std::size_t size)
    {
        bool step = false;
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                step = Finish() || step;
            } else if (kept_ < KeptOutputBytes) {
                partial_ += data[i];
                ++kept_;
            }
        }
        return step;
    }
    void End()
    {
        if (!partial_.empty())
            Finish();
    }

private:
    bool Finish()
    {
        bool step = false;
        if (kept_ < KeptOutputBytes || !partial_.empty()) {
            step = startsStep_ && startsStep_(partial_);
            lines_.push_back(std::move(partial_));
        }
        partial_.clear();
        return step;
    }

    std::vector<std::string>& lines_;
    const std::function<bool(const std::string&)>& startsStep_;
    std::string partial_;
    std::size_t kept_ = 0;
};

// The reading end of a pipe that holds the input whole, or -1 with errno.
int InputPipe(const std::string& text)
{
    if (text.size() > PIPE_BUF) {
        errno = E2BIG;
        return -1;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    TDescriptor writing(MovedHigh(ends[1]));
    TDescriptor reading(MovedHigh(ends[0]));
    if (reading.Get() < 0 || writing.Get() < 0)
        return -1;
    // Into the pipe's buffer at once: nothing waits for the program.
    if (::write(writing.Get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        errno = errno != 0 ? errno : EIO;
        return -1;
    }
    return ::fcntl(reading.Get(), F_DUPFD_CLOEXEC, 10);
}

// The program's arguments, through the wrapper when its files are limited.
std::vector<std::string> Arguments(const TProcessStart& start, int& error)
{
    error = 0;
    if (start.LargestFile == 0 || start.Arguments.empty())
        return start.Arguments;
    const std::string tool = start.SearchPath ? FoundInPath(start.Arguments[0]) : start.Arguments[0];
    if (tool.empty()) {
        error = ENOENT;
        return {};
    }
    std::vector<std::string> arguments = ThisProgram();
    arguments.insert(arguments.end(),
                     {LimitedToolArgument, std::to_string(::getpid()), std::to_string(start.LargestFile), tool});
    // From argv[0] on, as the tool would have had them.
    arguments.insert(arguments.end(), start.Arguments.begin(), start.Arguments.end());
    return arguments;
}

std::string ResolvedLink(const char* link)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link, buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

}  // namespace

TProcessEnd RunProcess(const TProcessStart& start)
{
    TProcessEnd end;
    int argumentsError = 0;
    const std::vector<std::string> program = Arguments(start, argumentsError);
    if (argumentsError != 0) {
        end.StartError = argumentsError;
        return end;
    }
    // The wrapper is this program, found by its path.
    const bool searchPath = start.SearchPath && start.LargestFile == 0;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        end.StartError = errno;
        return end;
    }
    TDescriptor reading(MovedHigh(ends[0]));
    TDescriptor writing(MovedHigh(ends[1]));
    if (reading.Get() < 0 || writing.Get() < 0) {
        end.StartError = errno;
        return end;
    }
    TDescriptor input(start.Input.empty() ? -1 : InputPipe(start.Input));
    if (!start.Input.empty() && input.Get() < 0) {
        end.StartError = errno;
        return end;
    }

    TSpawnSettings settings;
    if (input.Get() >= 0)
        posix_spawn_file_actions_adddup2(settings.Actions(), input.Get(), 0);
    else
        posix_spawn_file_actions_addopen(settings.Actions(), 0, "/dev/null", O_RDONLY, 0);
    if (start.PipeDescriptor == 1) {
        posix_spawn_file_actions_adddup2(settings.Actions(), writing.Get(), 1);
        posix_spawn_file_actions_adddup2(settings.Actions(), writing.Get(), 2);
    } else {
        posix_spawn_file_actions_addopen(settings.Actions(), 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(settings.Actions(), writing.Get(), start.PipeDescriptor);
    }
    if (!start.Folder.empty())
        posix_spawn_file_actions_addchdir_np(settings.Actions(), start.Folder.c_str());
    // Whatever this process blocks or ignores (a window may ignore SIGPIPE),
    // the program starts with every signal delivered and at its default.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(settings.Attributes(), &none);
    posix_spawnattr_setsigdefault(settings.Attributes(), &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (start.OwnGroup) {
        // Its own group, so that Ctrl+C in a terminal reaches this process
        // alone, whose clean-up then ends the group.
        posix_spawnattr_setpgroup(settings.Attributes(), 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(settings.Attributes(), flags);

    std::vector<char*> arguments;
    for (const auto& argument : program)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    std::optional<TStartedProcess> process;
    {
        std::optional<TEndingSignalsHeld> held;
        if (start.OwnGroup)
            held.emplace();
        pid_t pid = 0;
        const int error =
            searchPath
                ? posix_spawnp(&pid, arguments[0], settings.Actions(), settings.Attributes(), arguments.data(), environ)
                : posix_spawn(&pid, arguments[0], settings.Actions(), settings.Attributes(), arguments.data(), environ);
        if (error != 0) {
            end.StartError = error;
            return end;
        }
        process.emplace(pid, start.OwnGroup);
    }
    // Only the program holds the writing end now, so the pipe ends when it does.
    writing.Close();
    input.Close();

    const auto killProcess = [&](bool step) {
        process->Kill();
        end.Status = process->Wait();
        end.TimedOut = true;
        end.StepTimedOut = step;
    };
    TLineCollector lines(end.Lines, start.StartsStep);
    const auto started = TClock::now();
    const auto deadline = started + start.TimeLimit;
    auto stepDeadline = started + start.StepLimit;
    const auto nextDeadline = [&] { return start.StepLimit.count() > 0 ? std::min(deadline, stepDeadline) : deadline; };
    const auto stepRanOut = [&] { return start.StepLimit.count() > 0 && stepDeadline < deadline; };
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextDeadline() - TClock::now());
        if (left.count() <= 0) {
            killProcess(stepRanOut());
            lines.End();
            return end;
        }
        pollfd wanted{reading.Get(), POLLIN, 0};
        const int ready = ::poll(&wanted, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(reading.Get(), buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        if (lines.Add(buffer, static_cast<std::size_t>(n)))
            stepDeadline = TClock::now() + start.StepLimit;
    }
    lines.End();

    // The pipe is closed, which nearly always means the program has ended;
    // one that closed it and went on still has the rest of its time.
    for (;;) {
        int status = 0;
        if (process->Ended(status)) {
            end.Status = status;
            return end;
        }
        if (TClock::now() >= nextDeadline()) {
            killProcess(stepRanOut());
            return end;
        }
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

std::vector<std::string> ThisProgram()
{
    // Started through the dynamic loader (ld-linux-x86-64.so.2 PROGRAM),
    // /proc/self/exe is the loader, which gets the program as its first
    // argument again. A program file replaced while it runs (a rebuild) is
    // still there as /proc/self/exe itself.
    std::string executable = ResolvedLink("/proc/self/exe");
    const std::string deleted = " (deleted)";
    if (executable.empty() || (executable.size() > deleted.size() &&
                               executable.compare(executable.size() - deleted.size(), deleted.size(), deleted) == 0))
        executable = "/proc/self/exe";
    if (getauxval(AT_BASE) == 0) {
        const std::string program = platform::ProgramFilePath();
        if (!program.empty() && RealPath(program) != RealPath(executable))
            return {executable, program};
    }
    return {executable};
}

bool IsLimitedTool(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], LimitedToolArgument) == 0; }

int RunLimitedTool(int argc, char** argv)
{
    constexpr int CannotRun = 127;
    if (argc < 6) {
        std::fprintf(stderr, "%s is the program's own, for the tools it runs\n", LimitedToolArgument);
        return CannotRun;
    }
    char* end = nullptr;
    const long long parent = std::strtoll(argv[2], &end, 10);
    const bool parentRead = *end == '\0';
    const unsigned long long largest = std::strtoull(argv[3], &end, 10);
    if (!parentRead || *end != '\0' || largest == 0) {
        std::fprintf(stderr, "%s: unreadable limits\n", LimitedToolArgument);
        return CannotRun;
    }
    // A tool must not outlive a program killed outright (SIGKILL), which no
    // clean-up sees; the setting stays through the exec below.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != static_cast<pid_t>(parent))
        return CannotRun;
    // The hard limit too, so that the tool cannot raise it; and no core
    // file from a tool the limit ends.
    const rlimit files{static_cast<rlim_t>(largest), static_cast<rlim_t>(largest)};
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_FSIZE, &files) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0) {
        std::fprintf(stderr, "%s: cannot limit the files of %s: %s\n", LimitedToolArgument, argv[4],
                     std::strerror(errno));
        return CannotRun;
    }
    ::execv(argv[4], argv + 5);
    std::fprintf(stderr, "cannot start %s: %s\n", argv[4], std::strerror(errno));
    return CannotRun;
}

std::string SignalText(int signal)
{
    // Null for a number without an abbreviation, such as a real-time signal, which then reads
    // "signal 40".
    const char* abbreviation = sigabbrev_np(signal);
    const char* description = strsignal(signal);
    std::string text = abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
    if (description)
        text += std::string(" (") + description + ")";
    return text;
}

}  // namespace outside
