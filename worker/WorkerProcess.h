#pragma once
// The supervising side of a worker process (WorkerChild.h): it starts the
// worker for one routine, sends it requests and reads its frames, and
// meanwhile watches it through the shared page. A worker that dies by a
// signal, ends without its final frame, sends what is no frame of this
// run, makes no progress within the limit, or finds a breach after a call
// ends the measurement with one platform::ERoutineFailure whose message
// names the routine, its precision, the measurement and the argument.
#include "platform/Exceptions.h"
#include "variants/Routine.h"
#include "worker/Frames.h"
#include "worker/WorkerPage.h"

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

namespace worker {

// How long a call of a routine from outside may take, and a worker's own
// steps between frames, before it counts as stuck (--worker-limit).
constexpr std::chrono::milliseconds DefaultProgressLimit{5000};
std::chrono::milliseconds ProgressLimit();
void SetProgressLimit(std::chrono::milliseconds limit);

// "routine NAME (Single) failed in MEASUREMENT: REASON".
platform::ERoutineFailure RoutineFailure(const TRoutine& routine, const std::string& measurement,
                                         const std::string& reason);

class TWorkerProcess {
public:
    // Starts the worker and waits until it has loaded the routine; raises
    // platform::ERoutineFailure when it cannot. `measurement` is what the
    // messages call the work: "the accuracy check", "the benchmark".
    // referenceFd: what the worker gets as ReferenceDescriptor, or -1.
    TWorkerProcess(const TRoutine& routine, const std::string& measurement, int referenceFd = -1);
    TWorkerProcess(const TWorkerProcess&) = delete;
    TWorkerProcess& operator=(const TWorkerProcess&) = delete;
    ~TWorkerProcess();

    void Send(TFrameType type, const std::string& payload = {});
    // The worker's next frame; `poll` is called about ten times a second
    // while waiting, and may end the wait by raising. A MathError frame is
    // raised here as platform::EMathError with its message, a Failed frame
    // as the routine's failure.
    TFrame Receive(const std::function<void()>& poll = {});

    // The next frame, which must be of the type.
    TFrame Expect(TFrameType type, const std::function<void()>& poll = {});
    // Reads a frame's payload to its end with read(TReader&); a payload it
    // cannot read is the worker's failure.
    template <class F>
    void Decode(const TFrame& frame, F&& read)
    {
        try {
            TReader in(frame.Payload);
            read(in);
            in.End();
        } catch (const EMalformedFrame& malformed) {
            Failed(std::string("its worker process sent ") + malformed.what());
        }
    }

    // The shared page, as the worker left it.
    const TWorkerPage& Page() const { return *page_; }
    // Ends the worker at once (a cancelled measurement): what it is
    // waiting for then ends as a failure.
    void Kill();
    // Ends the measurement with the routine's failure.
    [[noreturn]] void Failed(const std::string& what);

private:
    [[noreturn]] void Ended();
    // Where the worker was: " at x = …", or "" when no call was in progress.
    std::string Where(std::uint32_t slot) const;
    // The argument of the call a slot has in progress.
    std::string InProgress(const TGuardSlot& slot) const;
    void Supervise();

    TRoutine routine_;
    std::string measurement_;
    TToken token_{};
    pid_t pid_ = -1;
    int results_ = -1;
    int requests_ = -1;
    TWorkerPage* page_ = nullptr;
    TFrameBuffer buffer_;
    bool loaded_ = false;

    // What the supervision saw last, and when it changed.
    using TClock = std::chrono::steady_clock;
    TClock::time_point lastChange_;
    std::uint64_t lastTotal_ = 0;
    std::vector<std::uint64_t> slotCalls_;
    std::vector<TClock::time_point> slotSince_;
};

}  // namespace worker
