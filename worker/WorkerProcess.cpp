/*
 * Runs a routine's measurements in a separate worker process, exchanging frames with it over two
 * pipes, and turns a crash, stall or exit there into an exception. The constructor spawns the
 * worker and waits until it is ready; later answers come through Receive, which calls Supervise
 * whenever the results pipe stays quiet. Supervise judges progress from counters in the shared
 * page, and Ended reads the same page to explain why a worker went. Both report through Failed,
 * which kills and reaps the worker before throwing.
 */
#include "worker/WorkerProcess.h"

#include "outside/ChildProcess.h"
#include "platform/Exceptions.h"
#include "worker/WorkerRoutine.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace worker {

namespace {

std::atomic<long long> LimitMs{DefaultProgressLimit.count()};

// Also how often Supervise looks at a quiet worker, so a limit can be overrun by about this much
// before it is noticed.
constexpr int PollMs = 50;

// Above the numbers the worker is given, so that no dup2 of the start maps
// a descriptor onto itself (which would keep its close-on-exec flag).
int MovedHigh(int fd)
{
    if (fd < 0)
        return fd;
    // Takes the lowest free descriptor from 10 up. A negative fd was passed through above, leaving
    // errno for the caller's message.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

// Gives a clause that Ended continues with " at x = ..." or " in one of the ... calls", which is
// why the text for a write above rsp ends in a comma.
std::string BreachText(const TGuardSlot& slot)
{
    switch (slot.Fault) {
    case TGuardBreach::MovedRsp:
        return "it did not return rsp as it was";
    case TGuardBreach::ControlWord:
    case TGuardBreach::Mxcsr:
        return outside::EnvironmentChange(slot.ControlWord, slot.ControlWordAfter, slot.Mxcsr, slot.MxcsrAfter);
    case TGuardBreach::WroteAboveRsp:
        return "it wrote above rsp, into its caller's frame,";
    case TGuardBreach::None:
        break;
    }
    return "it broke the calling convention";
}

// A worker that died leaves a broken pipe: the write fails with EPIPE, and
// the SIGPIPE it raises is taken here instead of ending the program, whose
// own handling of the signal stays as it is.
bool WriteWithoutSigpipe(int fd, const TToken& token, const TFrame& frame)
{
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, &before);
    const bool written = WriteFrame(fd, token, frame);
    if (!written) {
        // The signal is still pending because it is blocked. It must be taken before the old mask
        // is restored, or it would be delivered then; the zero timeout makes the loop stop as soon
        // as none is left.
        const timespec none{0, 0};
        while (::sigtimedwait(&pipe, nullptr, &none) > 0) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
}

// Runs in the constructor's initializer list, before there is a worker to kill, so it throws
// RoutineFailure directly instead of going through Failed.
TToken TokenFor(const TRoutine& routine, const std::string& measurement)
{
    try {
        return outside::NewRunToken();
    } catch (const std::runtime_error& error) {
        throw RoutineFailure(routine, measurement, error.what());
    }
}

}  // namespace

// The exception carries the full sentence and, apart from it, the bare reason, so a caller can use
// the reason without the routine and measurement around it.
platform::ERoutineFailure RoutineFailure(const TRoutine& routine, const std::string& measurement,
                                         const std::string& reason)
{
    return platform::ERoutineFailure("routine " + routine.Name + " (" + PrecisionWord(routine.Precision()) +
                                         ") failed in " + measurement + ": " + reason,
                                     reason);
}

// Supervise reads this anew at each look, so a changed limit also applies to workers already
// running.
std::chrono::milliseconds ProgressLimit() { return std::chrono::milliseconds(LimitMs.load()); }
void SetProgressLimit(std::chrono::milliseconds limit) { LimitMs.store(limit.count()); }

TWorkerProcess::TWorkerProcess(const TRoutine& routine, const std::string& measurement, int referenceFd)
    : routine_(routine), measurement_(measurement), token_(TokenFor(routine, measurement)), buffer_(token_)
{
    int results[2], requests[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile, and keeps the worker
    // from inheriting the program's ends. A worker holding the write end of its own requests would
    // never read their end.
    if (::pipe2(results, O_CLOEXEC) != 0)
        Failed(std::string("no pipe for its worker process: ") + std::strerror(errno));
    if (::pipe2(requests, O_CLOEXEC) != 0) {
        ::close(results[0]);
        ::close(results[1]);
        Failed(std::string("no pipe for its worker process: ") + std::strerror(errno));
    }
    results_ = MovedHigh(results[0]);
    const int resultsWrite = MovedHigh(results[1]);
    const int requestsRead = MovedHigh(requests[0]);
    requests_ = MovedHigh(requests[1]);
    const int pageFd = MovedHigh(::memfd_create("arccos-worker-page", MFD_CLOEXEC));
    // A new memfd is empty, and touching a mapping beyond its end raises SIGBUS, so it gets its
    // size first. The added bytes read as zero, which is TWorkerEnd::Running.
    if (pageFd < 0 || ::ftruncate(pageFd, sizeof(TWorkerPage)) != 0) {
        ::close(resultsWrite);
        ::close(requestsRead);
        Failed(std::string("no shared page for its worker process: ") + std::strerror(errno));
    }
    // Mapped for reading only, so nothing may be constructed or stored in the page from this side.
    // The mapping stays valid after pageFd is closed.
    void* page = ::mmap(nullptr, sizeof(TWorkerPage), PROT_READ, MAP_SHARED, pageFd, 0);
    if (page == MAP_FAILED) {
        ::close(pageFd);
        ::close(resultsWrite);
        ::close(requestsRead);
        Failed(std::string("no shared page for its worker process: ") + std::strerror(errno));
    }
    page_ = static_cast<TWorkerPage*>(page);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // What a routine prints must not mix with the tables on standard output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The copy made by dup2 does not carry close-on-exec, so these numbers stay open in the worker
    // while the high originals close.
    posix_spawn_file_actions_adddup2(&actions, resultsWrite, ResultsDescriptor);
    posix_spawn_file_actions_adddup2(&actions, requestsRead, RequestsDescriptor);
    posix_spawn_file_actions_adddup2(&actions, pageFd, PageDescriptor);
    // The code's own descriptor may be one of those the worker is given.
    const int codeFd =
        routine.Code && routine.Code->Descriptor >= 0 ? ::fcntl(routine.Code->Descriptor, F_DUPFD_CLOEXEC, 10) : -1;
    if (codeFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, codeFd, CodeDescriptor);
    const int givenReferenceFd = referenceFd >= 0 ? ::fcntl(referenceFd, F_DUPFD_CLOEXEC, 10) : -1;
    if (givenReferenceFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, givenReferenceFd, ReferenceDescriptor);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A blocked mask and ignored signals would survive the exec. The worker starts with nothing
    // blocked and default actions, whatever the calling thread had set; the flags below are needed
    // for either set to count.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words = outside::ThisProgram();
    words.push_back("--internal-worker");
    std::vector<char*> arguments;
    // The pointers refer into words, which must not change or go away before the spawn.
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    const int error = posix_spawn(&pid_, arguments[0], &actions, &attributes, arguments.data(), environ);
    // The copies of the worker's ends are closed below. Were the results' write end kept open
    // here, read would never report the end of the pipe when the worker dies.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(resultsWrite);
    ::close(requestsRead);
    ::close(pageFd);
    if (codeFd >= 0)
        ::close(codeFd);
    if (givenReferenceFd >= 0)
        ::close(givenReferenceFd);
    if (error != 0) {
        // After a failed spawn pid_ holds no usable value, and Failed calls Kill, which would send
        // a signal to it.
        pid_ = -1;
        Failed("its worker process " + words[0] + " did not start: " + std::strerror(error));
    }

    // The time allowed for loading counts from here; until loaded_ is set, Supervise applies the
    // limit to the worker's own work as well.
    lastChange_ = TClock::now();
    TWriter hello;
    Encode(hello, WorkerRoutineOf(routine));
    Send(TFrameType::Hello, hello.Bytes());
    Expect(TFrameType::Ready);
    loaded_ = true;
}

TWorkerProcess::~TWorkerProcess()
{
    // Closing the requests is what tells the worker to end, so it comes before the wait, which
    // lasts about 100 times 2 ms, or 0.2 s.
    if (requests_ >= 0)
        ::close(requests_);
    if (pid_ > 0) {
        // It ends when it reads the end of its requests; one that does not
        // within a moment is ended.
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_ || (done < 0 && errno != EINTR)) {
                pid_ = -1;
                break;
            }
            const timespec pause{0, 2'000'000};
            ::nanosleep(&pause, nullptr);
        }
        Kill();
    }
    if (results_ >= 0)
        ::close(results_);
    if (page_ != nullptr)
        ::munmap(page_, sizeof(TWorkerPage));
}

void TWorkerProcess::Kill()
{
    // To kill(), 0 means the whole process group and -1 every process that may be signalled, so
    // neither may reach it. Setting pid_ to -1 after reaping makes a second call do nothing and
    // spares a process that later gets the same number.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

void TWorkerProcess::Send(TFrameType type, const std::string& payload)
{
    if (!WriteWithoutSigpipe(requests_, token_, {type, payload}))
        Ended();
}

// Does not return: callers rely on the throw and go on as if the failed case were excluded.
void TWorkerProcess::Failed(const std::string& what)
{
    Kill();
    throw RoutineFailure(routine_, measurement_, what);
}

std::string TWorkerProcess::InProgress(const TGuardSlot& slot) const
{
    // Arguments is a ring of GuardBlock entries indexed by the call's number. Were GuardBlock 8,
    // call number 10 would have its argument at index 2.
    return ArgumentText(routine_.Precision(), slot.Arguments[slot.Calls % GuardBlock]);
}

// Prefers the given slot, then the first one with a call in progress. NoSlot fails the range test
// and goes straight to the search; with no call in progress the text is empty, so it can be
// appended as it is.
std::string TWorkerProcess::Where(std::uint32_t slot) const
{
    const auto at = [&](std::uint32_t i) { return " at x = " + InProgress(page_->Slots[i]); };
    if (slot < PageSlots && page_->Slots[slot].InCall != 0)
        return at(slot);
    const std::uint32_t taken = std::min<std::uint32_t>(page_->SlotsTaken.load(), PageSlots);
    for (std::uint32_t i = 0; i < taken; ++i)
        if (page_->Slots[i].InCall != 0)
            return at(i);
    return {};
}

void TWorkerProcess::Ended()
{
    // The pipe's end: the worker has ended, or is about to.
    int status = 0;
    bool exited = false;
    // Waits up to about 5 s (2500 times 2 ms), since the pipe can close before the process can be
    // reaped, and its status is needed below.
    for (int i = 0; i < 2500 && pid_ > 0; ++i) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exited = true;
            pid_ = -1;
            break;
        }
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
    // The page outlives the worker, so what it recorded last can still be read. The recorded end
    // is tested before the exit status because it says more.
    const TWorkerEnd end = page_->End.load();
    const std::uint32_t slot = page_->EndSlot.load();
    const std::string where = Where(slot);
    if (end == TWorkerEnd::Breach && slot < PageSlots) {
        const TGuardSlot& s = page_->Slots[slot];
        if (s.Located != NotLocated)
            Failed(BreachText(s) + " at x = " + ArgumentText(routine_.Precision(), s.Arguments[s.Located]));
        // Not found again when its block's calls were made anew.
        const std::uint64_t last = s.Calls;
        // The ring holds only the last GuardBlock arguments, and fewer at the start: with last = 2
        // and a larger GuardBlock, min gives 3, first is 0 and three calls are named. Taking the
        // minimum keeps the unsigned subtraction from going below zero.
        const std::uint64_t first = last + 1 - std::min<std::uint64_t>(GuardBlock, last + 1);
        Failed(BreachText(s) + " in one of the " + std::to_string(last - first + 1) +
               " calls from x = " + ArgumentText(routine_.Precision(), s.Arguments[first % GuardBlock]) +
               " to x = " + ArgumentText(routine_.Precision(), s.Arguments[last % GuardBlock]));
    }
    // exit() ends a worker whose other threads may still be measuring, and
    // may crash them on the way: what the routine did is the exit.
    if (end == TWorkerEnd::Exit)
        Failed((exited && WIFEXITED(status) ? "it called exit(" + std::to_string(WEXITSTATUS(status)) + ")"
                                            : std::string("it called exit")) +
               where);
    if (exited && WIFSIGNALED(status))
        Failed("it crashed with signal " + outside::SignalText(WTERMSIG(status)) + where);
    if (exited && WIFEXITED(status))
        Failed("it ended its worker process with exit status " + std::to_string(WEXITSTATUS(status)) + where);
    // Reached when the worker could not be reaped in that time; Failed then kills it.
    Failed("its worker process closed its results and did not end" + where);
}

// Keeps two watches: one for each slot, on a guarded call that does not return, and one on the sum
// of all counters, for loading and timed loops.
void TWorkerProcess::Supervise()
{
    const auto now = TClock::now();
    const auto limit = ProgressLimit();
    std::uint64_t total = page_->Done.load() + page_->Heartbeat.load();
    const std::uint32_t taken = std::min<std::uint32_t>(page_->SlotsTaken.load(), PageSlots);
    // Only newly taken slots get these values. No real count is ~0, so a slot's first look counts
    // as a change and starts its time.
    slotCalls_.resize(taken, ~0ull);
    slotSince_.resize(taken, now);
    for (std::uint32_t i = 0; i < taken; ++i) {
        const TGuardSlot& s = page_->Slots[i];
        const std::uint64_t calls = s.Calls;
        total += calls;
        if (calls != slotCalls_[i]) {
            slotCalls_[i] = calls;
            slotSince_[i] = now;
        } else if (s.InCall != 0 && now - slotSince_[i] > limit) {
            Failed("it did not return within " + outside::SecondsText(limit) + " at x = " + InProgress(s));
        }
    }
    // A change in any one counter is progress for the whole worker and restarts the time that
    // loading and timed loops are held to.
    if (total != lastTotal_) {
        lastTotal_ = total;
        lastChange_ = now;
        return;
    }
    // Once loaded, the worker's own work between calls takes what it takes
    // (a reference built, MPFR's share): only the loading and the timed
    // loops, where no call is seen, have a limit of their own.
    const bool unguarded = page_->Unguarded.Active.load() != 0;
    if (loaded_ && !unguarded)
        return;
    auto allowed = limit;
    // With a limit of 10 s and a budget of 3000 ms, the loop may go 13 s without any counter
    // changing.
    if (unguarded)
        allowed += std::chrono::milliseconds(page_->Unguarded.BudgetMs.load());
    if (now - lastChange_ > allowed) {
        Failed(page_->Unguarded.Active.load() != 0
                   ? "its timed loop did not end within " + outside::SecondsText(allowed)
                   : "it did not finish loading within " + outside::SecondsText(allowed));
    }
}

// Receive has already turned the worker's error frames into exceptions, so another type here means
// the two sides are out of step.
TFrame TWorkerProcess::Expect(TFrameType type, const std::function<void()>& poll)
{
    TFrame frame = Receive(poll);
    if (frame.Type != type)
        Failed("its worker process answered out of turn");
    return frame;
}

TFrame TWorkerProcess::Receive(const std::function<void()>& poll)
{
    for (;;) {
        std::optional<TFrame> frame;
        try {
            // Buffered bytes are tried before reading more, since one read may bring several
            // frames or only part of one.
            frame = buffer_.Next();
        } catch (const EMalformedFrame& malformed) {
            Failed(std::string("its worker process sent ") + malformed.what());
        }
        if (frame) {
            if (frame->Type == TFrameType::MathError || frame->Type == TFrameType::Failed) {
                std::string text;
                try {
                    TReader in(frame->Payload);
                    text = in.Text();
                } catch (const EMalformedFrame& malformed) {
                    Failed(std::string("its worker process sent ") + malformed.what());
                }
                if (frame->Type == TFrameType::MathError)
                    throw platform::EMathError(text);
                Failed(text);
            }
            lastChange_ = TClock::now();
            return *frame;
        }
        pollfd wanted{results_, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, PollMs);
        // An interrupted wait is not an error and goes on to Supervise like a timeout.
        if (ready < 0 && errno != EINTR)
            Ended();
        if (ready > 0) {
            char bytes[65536];
            const ssize_t n = ::read(results_, bytes, sizeof bytes);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // Zero is the end of the pipe: the worker no longer holds its write end.
            if (n <= 0)
                Ended();
            buffer_.Add(bytes, static_cast<std::size_t>(n));
            // Arriving bytes skip Supervise and the caller's poll, which run only when a wait ends
            // without data.
            continue;
        }
        Supervise();
        if (poll)
            poll();
    }
}

}  // namespace worker
