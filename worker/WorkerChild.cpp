#include "worker/WorkerChild.h"

#include "accuracy/AccuracyRoutines.h"
#include "accuracy/FixedArcCos.h"
#include "accuracy/Rounding.h"
#include "accuracy/SampleArguments.h"
#include "accuracy/SampleCheck.h"
#include "accuracy/SingleCheck.h"
#include "benchmark/BenchmarkRun.h"
#include "benchmark/BenchmarkVariables.h"
#include "outside/RoutineCheck.h"
#include "outside/RoutineTexts.h"
#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "statistics/BenchmarkMeasurement.h"
#include "statistics/BenchmarkRows.h"
#include "validation/PrecisionValidation.h"
#include "worker/RowCoding.h"
#include "worker/WorkerPage.h"
#include "worker/WorkerRoutine.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

__thread worker::TGuardSlot* ArcCosThreadSlot __attribute__((tls_model("initial-exec"))) = nullptr;

namespace worker {

namespace {

constexpr const char* WorkerArgument = "--internal-worker";
// The status of a worker that found a breach after a call (the page says
// which); any status without the final frame is a failure all the same.
constexpr int BreachStatus = 70;

TWorkerPage* Page = nullptr;
const void* RoutineAddress = nullptr;
std::uint16_t ControlWord = 0;
std::uint32_t Mxcsr = 0;
bool TakesStackArgument = false;
// The routine called directly on an argument as a slot holds it.
void (*CallAt)(const unsigned char* argument) = nullptr;
TRoutine DirectCallee;

template <class T>
void CallDirectlyAt(const unsigned char* argument)
{
    T x{};
    std::memcpy(&x, argument, sizeof x < 10 ? sizeof x : 10);
    (void)TRoutineCall<T>(DirectCallee)(x);
}
// Set when the worker ends on purpose: an exit() before it is the routine's.
volatile bool Ending = false;
TToken Token{};

// A failure already sent to the supervisor as a Failed frame.
struct EReported {};

std::uint32_t SlotIndex(const TGuardSlot* slot)
{
    if (slot == nullptr || slot < Page->Slots || slot >= Page->Slots + PageSlots)
        return NoSlot;
    return static_cast<std::uint32_t>(slot - Page->Slots);
}

// The first end recorded stays: what follows it (a signal the handler's
// exit raises, say) is its consequence.
void Record(TWorkerEnd end)
{
    static std::atomic<bool> recorded{false};
    if (Page == nullptr || recorded.exchange(true))
        return;
    Page->EndSlot.store(SlotIndex(ArcCosThreadSlot));
    Page->End.store(end);
}

[[noreturn]] void EndWithBreach(TGuardSlot& slot)
{
    // Recorded as this slot's, whichever thread found it.
    ArcCosThreadSlot = &slot;
    Record(TWorkerEnd::Breach);
    Ending = true;
    ::_exit(BreachStatus);
}

void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    Record(TWorkerEnd::Signal);
    // A fault comes again when the instruction is retried, now at the
    // default action; a signal sent (raise, abort, kill) is sent again.
    if (info == nullptr || info->si_code <= 0)
        ::raise(signal);
}

void OnExit()
{
    if (!Ending)
        Record(TWorkerEnd::Exit);
}

// Each calling thread gets a stack of its own for the handler, so that a
// routine that broke rsp is still reported.
void GiveSignalStack()
{
    const std::size_t size = 64 * 1024;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    ::sigaltstack(&stack, nullptr);
}

void InstallHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        ::sigaction(signal, &action, nullptr);
    std::atexit(OnExit);
}

void Send(TFrameType type, const std::string& payload = {})
{
    Page->Heartbeat.fetch_add(1, std::memory_order_relaxed);
    if (!WriteFrame(ResultsDescriptor, Token, {type, payload})) {
        // The supervisor is gone: nobody is left to tell.
        Ending = true;
        ::_exit(3);
    }
}

void SendText(TFrameType type, const std::string& text) { Send(type, TWriter().Text(text).Bytes()); }

std::uint16_t CurrentControlWord()
{
    std::uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

std::uint32_t CurrentMxcsr()
{
    std::uint32_t mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}

// What changed in the floating-point environment since the worker set it.
std::string EnvironmentChange()
{
    return outside::EnvironmentChange(ControlWord, CurrentControlWord(), Mxcsr, CurrentMxcsr());
}

void RestoreEnvironment()
{
    platform::Set8087CW(ControlWord);
    asm volatile("ldmxcsr %0" ::"m"(Mxcsr));
}

// The slot's calls numbered first to last made again, one at a time, each
// in the worker's own environment: the first after which the control word
// or MXCSR differ is located, and the slot says what changed. Whether one
// was.
bool LocateChange(TGuardSlot& slot, std::uint64_t first, std::uint64_t last)
{
    for (std::uint64_t call = first; call <= last; ++call) {
        RestoreEnvironment();
        CallAt(slot.Arguments[call % GuardBlock]);
        slot.ControlWordAfter = CurrentControlWord();
        slot.MxcsrAfter = CurrentMxcsr();
        const bool controlWord = ((slot.ControlWordAfter ^ ControlWord) & platform::FpuControlWordMask) != 0;
        const bool mxcsr = ((slot.MxcsrAfter ^ Mxcsr) & platform::MxcsrControlMask) != 0;
        if (controlWord || mxcsr) {
            slot.Fault = controlWord ? TGuardBreach::ControlWord : TGuardBreach::Mxcsr;
            slot.Located = call % GuardBlock;
            return true;
        }
    }
    RestoreEnvironment();
    return false;
}

// The calls made since the last check of a slot's block: a change they made
// to the control word or MXCSR is found here, at the end of a request,
// since their thread may be gone. The calling thread's own environment
// tells of its calls; the others' calls are made again.
void CheckPendingCalls()
{
    const std::uint32_t taken = std::min<std::uint32_t>(Page->SlotsTaken.load(), PageSlots);
    for (std::uint32_t i = 0; i < taken; ++i) {
        TGuardSlot& slot = Page->Slots[i];
        const std::uint64_t pending = GuardBlock - slot.Countdown;
        if (pending == 0)
            continue;
        const bool own = &slot == ArcCosThreadSlot;
        const bool changedHere = own && !EnvironmentChange().empty();
        if (!own || changedHere) {
            const std::uint16_t controlWord = CurrentControlWord();
            const std::uint32_t mxcsr = CurrentMxcsr();
            if (LocateChange(slot, slot.Calls - pending, slot.Calls - 1))
                EndWithBreach(slot);
            if (changedHere) {
                // Not made again: what the thread's calls did stands.
                slot.Fault = ((controlWord ^ ControlWord) & platform::FpuControlWordMask) != 0
                                 ? TGuardBreach::ControlWord
                                 : TGuardBreach::Mxcsr;
                slot.ControlWordAfter = controlWord;
                slot.MxcsrAfter = mxcsr;
                slot.Located = NotLocated;
                EndWithBreach(slot);
            }
        }
        slot.Countdown = GuardBlock;
    }
}

accuracy::TRounding ReadRounding(TReader& in)
{
    const std::uint32_t rounding = in.U32();
    if (rounding >= accuracy::RoundingTable.size())
        throw EMalformedFrame("a check in no rounding mode");
    return static_cast<accuracy::TRounding>(rounding);
}

// An accuracy check in a directed mode calls the routine under the mode's
// rounding field (the x87's, and MXCSR's for the C form): while it runs,
// that is the environment the guard expects after each call, in the slots
// taken and those yet to be taken. The calls the guard has not checked yet
// are checked before the worker's own environment is put back.
class TExpectedMode {
public:
    TExpectedMode(accuracy::TRounding rounding, bool cForm) : active_(rounding != accuracy::TRounding::Nearest)
    {
        if (!active_)
            return;
        const accuracy::TRoundingEntry& entry = accuracy::RoundingEntry(rounding);
        Expect(static_cast<std::uint16_t>((savedControlWord_ & ~0x0C00u) | (entry.ControlWord & 0x0C00u)),
               cForm ? (savedMxcsr_ & ~0x6000u) | entry.MxcsrRounding : savedMxcsr_);
    }
    ~TExpectedMode()
    {
        if (active_)
            Expect(savedControlWord_, savedMxcsr_);
    }
    TExpectedMode(const TExpectedMode&) = delete;
    TExpectedMode& operator=(const TExpectedMode&) = delete;

    // At the end of the check: its calls' changes are found against the
    // mode, on this thread too, which the check left in the worker's own.
    void CheckCalls() const
    {
        if (!active_)
            return;
        RestoreEnvironment();
        CheckPendingCalls();
        platform::Set8087CW(savedControlWord_);
        asm volatile("ldmxcsr %0" ::"m"(savedMxcsr_));
    }

private:
    static void Expect(std::uint16_t controlWord, std::uint32_t mxcsr)
    {
        ControlWord = controlWord;
        Mxcsr = mxcsr;
        const std::uint32_t taken = std::min<std::uint32_t>(Page->SlotsTaken.load(), PageSlots);
        for (std::uint32_t i = 0; i < taken; ++i) {
            Page->Slots[i].ControlWord = static_cast<std::uint16_t>(ControlWord & platform::FpuControlWordMask);
            Page->Slots[i].Mxcsr = Mxcsr & platform::MxcsrControlMask;
        }
    }

    bool active_;
    std::uint16_t savedControlWord_ = ControlWord;
    std::uint32_t savedMxcsr_ = Mxcsr;
};

class TFrameValidationView : public IValidationView {
public:
    void PassStarted(TPrecision precision, const std::string& axisCaption) override
    {
        Send(TFrameType::PassStarted, TWriter().U32(static_cast<std::uint32_t>(precision)).Text(axisCaption).Bytes());
    }
    void PointComputed(double x, double y) override
    {
        Send(TFrameType::PointComputed, TWriter().F64(x).F64(y).Bytes());
    }
    void MaxErrorChanged(long double maxError) override
    {
        Send(TFrameType::MaxErrorChanged, TWriter().F80(maxError).Bytes());
    }
    void PassFinished(bool passed, const std::string& reportLine) override
    {
        Send(TFrameType::PassFinished, TWriter().Bool(passed).Text(reportLine).Bytes());
    }
};

// The unguarded stretch of a timed loop: the supervisor allows it twenty
// times the time it is expected to take beyond its own limit.
class TUnguardedStretch {
public:
    explicit TUnguardedStretch(double expectedSeconds)
    {
        const double ms = std::min(expectedSeconds * 20 * 1000, 3600.0 * 1000);
        Page->Unguarded.BudgetMs.store(static_cast<std::uint32_t>(ms));
        Page->Unguarded.Active.store(1);
        // Its time counts from here.
        Page->Heartbeat.fetch_add(1);
    }
    ~TUnguardedStretch()
    {
        Page->Unguarded.Active.store(0);
        Page->Heartbeat.fetch_add(1);
    }
};

// The supervisor's reference, when it gave one: the same values, not built
// again. Read before the routine's library is loaded, and only from a memfd
// sealed as the supervisor seals it: a descriptor at that number is
// otherwise one the worker inherited or nobody's, and is left alone. Bytes
// that are no whole image leave the reference to be built here.
void AdoptReference()
{
    constexpr int Seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
    const int seals = ::fcntl(ReferenceDescriptor, F_GET_SEALS);
    if (seals < 0 || (seals & Seals) != Seals)
        return;
    struct stat status;
    if (::fstat(ReferenceDescriptor, &status) == 0 && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* image = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, ReferenceDescriptor, 0);
        if (image != MAP_FAILED) {
            (void)accuracy::TFixedArcCos::Adopt(image, size);
            ::munmap(image, size);
        }
    }
    ::close(ReferenceDescriptor);
}

// The measured routine's callable when its code takes several arguments at
// once: a worker measures one routine, and a block is a plain function.
const TStatefulCall<float>* LanesCall = nullptr;

void LanesBlock(const float* x, long double* results, std::size_t count, std::size_t* done)
{
    LanesCall->Calls(x, results, count, done);
}

struct TWorker {
    TWorkerRoutine Description;
    TRoutine Guarded;
    TRoutine Direct;
    // ns per call of the last timed loop, for the next one's budget.
    double NsPerCall = 1000;
    bool Probed = false;

    template <class T>
    std::vector<accuracy::TAccuracyRoutine<T>> Measured() const
    {
        std::vector<accuracy::TAccuracyRoutine<T>> routines = {
            {accuracy::AccuracyRoutineName(Guarded), TRoutineCall<T>(Guarded)}};
        if constexpr (std::is_same_v<T, float>) {
            routines[0].Block =
                Description.Form == outside::TRoutineForm::X87 ? ArcCosGuardedBlockX87 : ArcCosGuardedBlockC;
            // A vector function takes the block lane by lane.
            const TStatefulCall<float>* state = Guarded.State<float>();
            if (state != nullptr && state->Lanes() > 1) {
                LanesCall = state;
                routines[0].Block = LanesBlock;
            }
        }
        return routines;
    }

    void SendRow(const std::vector<accuracy::TAccuracyRow>& rows)
    {
        TWriter out;
        accuracy::TAccuracyRow row = rows.at(0);
        ForPrecisionType(Description.Precision, [&](auto zero) {
            if (const auto* state = Guarded.State<decltype(zero)>())
                row.LaterFault = state->Fault();
        });
        Encode(out, row);
        Send(TFrameType::Row, out.Bytes());
    }

    void CheckSingleRequest(TReader& in)
    {
        accuracy::TSingleRange range;
        range.First = in.U64();
        range.Count = in.U64();
        accuracy::TRunControl control;
        control.Threads = in.I32();
        const accuracy::TRounding rounding = ReadRounding(in);
        in.End();
        const TExpectedMode expected(rounding, Description.Form == outside::TRoutineForm::C);
        control.Done = &Page->Done;
        // Built before the routine is called, so that the end that exit()
        // records comes before the reference's destruction (the handlers
        // run last registered first), which the other threads still use.
        (void)accuracy::TFixedArcCos::Instance();
        std::atexit(OnExit);
        SendRow(accuracy::CheckSingle(Measured<float>(), range, control, accuracy::TSingleBookkeeping::Fast,
                                      accuracy::TSingleProfile::Kept, rounding));
        expected.CheckCalls();
    }

    template <class T>
    void CheckSamplesOf(std::uint64_t samples, int threads, accuracy::TRounding rounding)
    {
        accuracy::TRunControl control;
        control.Threads = threads;
        control.Done = &Page->Done;
        SendRow(accuracy::CheckSamples<T>(Measured<T>(), accuracy::SampleArguments<T>(samples),
                                          accuracy::SampleMethod<T>(samples), control, rounding));
    }

    void CheckSamplesRequest(TReader& in)
    {
        const std::uint64_t samples = in.U64();
        const int threads = in.I32();
        const accuracy::TRounding rounding = ReadRounding(in);
        in.End();
        const TExpectedMode expected(rounding, Description.Form == outside::TRoutineForm::C);
        if (Description.Precision == TPrecision::Double)
            CheckSamplesOf<double>(samples, threads, rounding);
        else if (Description.Precision == TPrecision::Extended)
            CheckSamplesOf<long double>(samples, threads, rounding);
        else
            throw std::runtime_error("a sampled check of a Single routine");
        expected.CheckCalls();
    }

    void ValidateRequest()
    {
        TFrameValidationView view;
        ValidatePrecision(view, Guarded);
        // A vector function whose lanes disagreed fails the passes, which
        // read lane 0 alone.
        ForPrecisionType(Description.Precision, [&](auto zero) {
            if (const auto* state = Guarded.State<decltype(zero)>())
                if (const std::string fault = state->Fault(); !fault.empty())
                    throw std::runtime_error(fault);
        });
        Send(TFrameType::Done);
    }

    // The timed loops call the routine unguarded, where a write into their
    // frame would go unseen and a fault would name no argument: first each
    // of their arguments once through the guard, which names it.
    void Probe()
    {
        if (Probed)
            return;
        Probed = true;
        ForPrecisionType(Description.Precision, [&](auto zero) {
            using T = decltype(zero);
            const TRoutineCall<T> call(Guarded);
            for (int k = 0; k < BenchmarkInputCount; ++k)
                (void)call(BenchmarkInputValues<T>[k]);
        });
        CheckPendingCalls();
    }

    // After a timed loop: a change of the environment there is the
    // routine's failure, the probe having found none at the arguments.
    void CheckAfterTimedLoop(const std::string& change, const std::string& where)
    {
        if (change.empty())
            return;
        SendText(TFrameType::Failed, change + " " + where);
        throw EReported{};
    }

    TRepetition Timed(TBenchmarkMode mode, std::uint32_t passes)
    {
        Probe();
        TBenchmarkRow row = RoutineRow(Direct);
        std::string change;
        // Read inside the loop's function, before the measurement puts the
        // control word back.
        row.Loop = [&, loop = row.Loop](TBenchmarkMode m, std::uint32_t p) {
            loop(m, p);
            change = EnvironmentChange();
        };
        TRepetition r;
        {
            const TUnguardedStretch stretch(NsPerCall * 1e-9 * BenchmarkInputCount * passes);
            r = MeasureRepetition(row, mode, passes);
        }
        CheckAfterTimedLoop(change, "in a repetition of the benchmark");
        if (r.RealNsPerCall > 0)
            NsPerCall = r.RealNsPerCall;
        return r;
    }

    void BenchmarkRunRequest(TReader& in)
    {
        const std::uint32_t loopCount = in.U32();
        in.End();
        class TView : public IBenchmarkView {
        public:
            explicit TView(double expectedSeconds) : expected_(expectedSeconds) {}
            void RunStarted() override
            {
                Send(TFrameType::RunStarted);
                stretch_.emplace(expected_);
            }
            void RunFinished(const std::string& resultText, const std::string& runtimeText,
                             const std::string& reportLine) override
            {
                Change = EnvironmentChange();
                stretch_.reset();
                Finished = TWriter().Text(resultText).Text(runtimeText).Text(reportLine).Bytes();
            }
            std::string Change;
            std::string Finished;

        private:
            double expected_;
            std::optional<TUnguardedStretch> stretch_;
        };
        // A short timed run first tells how long the long one may take.
        Timed(TBenchmarkMode::Throughput, 1000);
        TView view(NsPerCall * 1e-9 * BenchmarkInputCount * loopCount);
        RunBenchmark(view, Direct, loopCount);
        CheckAfterTimedLoop(view.Change, "in the benchmark run");
        Send(TFrameType::RunFinished, view.Finished);
    }

    void RepetitionRequest(TReader& in)
    {
        const std::uint32_t mode = in.U32();
        const std::uint32_t passes = in.U32();
        in.End();
        if (mode > 1)
            throw std::runtime_error("an unknown mode");
        TWriter out;
        Encode(out, Timed(static_cast<TBenchmarkMode>(mode), passes));
        Send(TFrameType::Measured, out.Bytes());
    }

    void Serve(const TFrame& request)
    {
        TReader in(request.Payload);
        switch (request.Type) {
        case TFrameType::CheckSingle:
            return CheckSingleRequest(in);
        case TFrameType::CheckSamples:
            return CheckSamplesRequest(in);
        case TFrameType::Validate:
            return ValidateRequest();
        case TFrameType::BenchmarkRun:
            return BenchmarkRunRequest(in);
        case TFrameType::Repetition:
            return RepetitionRequest(in);
        default:
            throw std::runtime_error("an unknown request");
        }
    }
};

// Loads the routine; the reason it cannot be, or "".
std::string Load(const TWorkerRoutine& routine, const void*& address)
{
    const std::string library =
        routine.Library.empty() ? "/proc/self/fd/" + std::to_string(CodeDescriptor) : routine.Library;
    const std::string error = LoadCode(library, routine.Symbol, address);
    if (!error.empty())
        return error;
    // Loading ran the library's constructors.
    const std::string change = EnvironmentChange();
    return change.empty() ? std::string() : change + " while it was being loaded";
}

int RunWorker()
{
    // A crash is an expected end here: no core file. A worker must not
    // outlive the program that supervises it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 2;
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    void* page = ::mmap(nullptr, sizeof(TWorkerPage), PROT_READ | PROT_WRITE, MAP_SHARED, PageDescriptor, 0);
    if (page == MAP_FAILED)
        return 2;
    Page = static_cast<TWorkerPage*>(page);

    TWorker worker;
    try {
        const std::optional<TFrame> hello = ReadFrame(RequestsDescriptor, nullptr, &Token);
        if (!hello || hello->Type != TFrameType::Hello)
            return 2;
        TReader in(hello->Payload);
        worker.Description = DecodeWorkerRoutine(in);
        in.End();
    } catch (const EMalformedFrame&) {
        return 2;
    }
    platform::Set8087CW(platform::DefaultFpuControlWord);
    ControlWord = CurrentControlWord();
    Mxcsr = CurrentMxcsr();
    InstallHandlers();
    GiveSignalStack();

    AdoptReference();
    const void* address = nullptr;
    const std::string refused = Load(worker.Description, address);
    if (!refused.empty()) {
        SendText(TFrameType::Failed, refused);
        Ending = true;
        return 1;
    }
    RoutineAddress = address;
    TakesStackArgument = worker.Description.Precision == TPrecision::Extended;
    worker.Guarded = GuardedRoutine(worker.Description, address);
    worker.Direct = DirectRoutine(worker.Description, address);
    DirectCallee = worker.Direct;
    CallAt = ForPrecisionType(worker.Description.Precision, [](auto zero) { return &CallDirectlyAt<decltype(zero)>; });
    Send(TFrameType::Ready);

    for (;;) {
        std::optional<TFrame> request;
        try {
            request = ReadFrame(RequestsDescriptor, &Token);
        } catch (const EMalformedFrame&) {
            break;
        }
        if (!request)
            break;
        Page->Heartbeat.fetch_add(1);
        try {
            worker.Serve(*request);
            CheckPendingCalls();
        } catch (const EReported&) {
        } catch (const platform::EMathError& fault) {
            platform::ResetFloatingPoint();
            SendText(TFrameType::MathError, fault.what());
        } catch (const std::exception& error) {
            SendText(TFrameType::Failed, error.what());
        }
    }
    Ending = true;
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

std::optional<int> RunInternalMode(int argc, char** argv)
{
    if (outside::IsCheckChild(argc, argv))
        return outside::RunCheckChild(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], WorkerArgument) == 0) {
        if (argc != 2) {
            std::fprintf(stderr, "%s is the program's own, for measuring a routine from outside\n", WorkerArgument);
            return 2;
        }
        return RunWorker();
    }
    return std::nullopt;
}

}  // namespace worker

extern "C" worker::TGuardSlot* ArcCosClaimSlot()
{
    using namespace worker;
    const std::uint32_t index = Page->SlotsTaken.fetch_add(1);
    // Beyond the page's slots a thread still calls guarded, unseen.
    thread_local TGuardSlot own;
    TGuardSlot* slot = index < PageSlots ? &Page->Slots[index] : &own;
    slot->Routine = RoutineAddress;
    slot->ControlWord = static_cast<std::uint16_t>(ControlWord & platform::FpuControlWordMask);
    slot->CheckArgumentSlot = TakesStackArgument ? 0 : 1;
    slot->Mxcsr = Mxcsr & platform::MxcsrControlMask;
    slot->Countdown = GuardBlock;
    slot->Located = NotLocated;
    GiveSignalStack();
    ArcCosThreadSlot = slot;
    return slot;
}

extern "C" void ArcCosVectorGuardFault(worker::TGuardSlot* slot, std::uint32_t breach)
{
    using namespace worker;
    // Checked after every call: the change came in the call at hand.
    slot->Fault = static_cast<TGuardBreach>(breach);
    slot->Located = slot->Calls % GuardBlock;
    EndWithBreach(*slot);
}

extern "C" void ArcCosGuardFault(worker::TGuardSlot* slot, std::uint32_t breach)
{
    using namespace worker;
    slot->Fault = static_cast<TGuardBreach>(breach);
    // The call in progress is number Calls; a change of the environment
    // came in one of the block's calls up to it.
    slot->Located = slot->Calls % GuardBlock;
    if (slot->Fault == TGuardBreach::ControlWord || slot->Fault == TGuardBreach::Mxcsr) {
        const std::uint64_t calls = std::min<std::uint64_t>(GuardBlock, slot->Calls + 1);
        const std::uint16_t controlWord = slot->ControlWordAfter;
        const std::uint32_t mxcsr = slot->MxcsrAfter;
        if (!LocateChange(*slot, slot->Calls + 1 - calls, slot->Calls)) {
            slot->Located = NotLocated;
            slot->ControlWordAfter = controlWord;
            slot->MxcsrAfter = mxcsr;
        }
    }
    EndWithBreach(*slot);
}
