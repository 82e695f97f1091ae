#include "outside/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace outside {

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t KeptOutputBytes = 1 << 20;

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
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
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

void Kill(pid_t pid, TProcessEnd& end)
{
    ::kill(pid, SIGKILL);
    end.Status = WaitFor(pid);
    end.TimedOut = true;
}

class TLineCollector {
public:
    explicit TLineCollector(std::vector<std::string>& lines) : lines_(lines) {}

    // Returns whether a line was completed.
    bool Add(const char* data, std::size_t size)
    {
        bool completed = false;
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                Finish();
                completed = true;
            } else if (kept_ < KeptOutputBytes) {
                partial_ += data[i];
                ++kept_;
            }
        }
        return completed;
    }
    void End()
    {
        if (!partial_.empty())
            Finish();
    }

private:
    void Finish()
    {
        if (kept_ < KeptOutputBytes || !partial_.empty())
            lines_.push_back(std::move(partial_));
        partial_.clear();
    }

    std::vector<std::string>& lines_;
    std::string partial_;
    std::size_t kept_ = 0;
};

}  // namespace

TProcessEnd RunProcess(const TProcessStart& start)
{
    TProcessEnd end;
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

    TSpawnSettings settings;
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
    posix_spawnattr_setflags(settings.Attributes(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> arguments;
    for (const auto& argument : start.Arguments)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    pid_t pid = 0;
    const int error =
        start.SearchPath
            ? posix_spawnp(&pid, arguments[0], settings.Actions(), settings.Attributes(), arguments.data(), environ)
            : posix_spawn(&pid, arguments[0], settings.Actions(), settings.Attributes(), arguments.data(), environ);
    if (error != 0) {
        end.StartError = error;
        return end;
    }
    // Only the program holds the writing end now, so the pipe ends when it does.
    writing.Close();

    TLineCollector lines(end.Lines);
    auto deadline = TClock::now() + start.TimeLimit;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
        if (left.count() <= 0) {
            Kill(pid, end);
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
        if (lines.Add(buffer, static_cast<std::size_t>(n)) && start.LimitPerLine)
            deadline = TClock::now() + start.TimeLimit;
    }
    lines.End();
    if (end.TimedOut)
        return end;

    // The pipe is closed, which nearly always means the program has ended;
    // one that closed it and went on still has the rest of its time.
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            end.Status = status;
            return end;
        }
        if (done < 0 && errno != EINTR)
            return end;
        if (TClock::now() >= deadline) {
            Kill(pid, end);
            return end;
        }
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

std::string SignalText(int signal)
{
    const char* abbreviation = sigabbrev_np(signal);
    const char* description = strsignal(signal);
    std::string text = abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
    if (description)
        text += std::string(" (") + description + ")";
    return text;
}

}  // namespace outside
