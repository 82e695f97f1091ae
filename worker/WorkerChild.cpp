#include "worker/WorkerChild.h"

#include "accuracy/AccuracyRoutines.h"
#include "accuracy/SampleArguments.h"
#include "accuracy/SampleCheck.h"
#include "accuracy/SingleCheck.h"
#include "benchmark/BenchmarkRun.h"
#include "benchmark/BenchmarkVariables.h"
#include "platform/Exceptions.h"
#include "platform/FloatingPoint.h"
#include "statistics/BenchmarkMeasurement.h"
#include "statistics/BenchmarkRows.h"
#include "validation/PrecisionValidation.h"
#include "worker/RowCoding.h"
#include "worker/WorkerPage.h"
#include "worker/WorkerRoutine.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

__thread worker::TGuardSlot* ArcCosThreadSlot __attribute__((tls_model("initial-exec"))) = nullptr;

namespace worker {

namespace {

constexpr const char* WorkerArgument = "--internal-worker";
// The status of a worker that found a breach after a call (the page says
// which); any status without the final frame is a failure all the same.
constexpr int BreachStatus = 70;
constexpr std::uint32_t MxcsrControlMask = 0xFFC0;

TWorkerPage* Page = nullptr;
const void* RoutineAddress = nullptr;
std::uint16_t ControlWord = 0;
std::uint32_t Mxcsr = 0;
// Set when the worker ends on purpose: an exit() before it is the routine's.
volatile bool Ending = false;
TToken Token{};
bool TakesStackArgument = false;

std::uint32_t SlotIndex(const TGuardSlot* slot)
{
    if (slot == nullptr || Page == nullptr || slot < Page->Slots || slot >= Page->Slots + PageSlots)
        return NoSlot;
    return static_cast<std::uint32_t>(slot - Page->Slots);
}

void Record(TWorkerEnd end, std::int32_t signal)
{
    TWorkerEnd running = TWorkerEnd::Running;
    if (Page == nullptr || !Page->End.compare_exchange_strong(running, TWorkerEnd::Breach))
        return;
    Page->EndSignal.store(signal);
    Page->EndSlot.store(SlotIndex(ArcCosThreadSlot));
    Page->End.store(end);
}

void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    Record(TWorkerEnd::Signal, signal);
    // A fault comes again when the instruction is retried, now at the
    // default action; a signal sent (raise, abort, kill) is sent again.
    if (info == nullptr || info->si_code <= 0)
        ::raise(signal);
}

void OnExit()
{
    if (!Ending)
        Record(TWorkerEnd::Exit, 0);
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
    if (Page != nullptr)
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

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// What changed in the floating-point environment since the worker set it,
// "" when nothing did.
std::string EnvironmentChange(std::uint16_t cw, std::uint32_t mxcsr)
{
    if (((cw ^ ControlWord) & platform::FpuControlWordMask) != 0)
        return "it changed the x87 control word from " + Hex(ControlWord & ~0x40u) + " to " + Hex(cw);
    if (((mxcsr ^ Mxcsr) & MxcsrControlMask) != 0)
        return "it changed MXCSR from " + Hex(Mxcsr) + " to " + Hex(mxcsr);
    return {};
}

class TFrameValidationView : public IValidationView {
public:
    void PassStarted(TPrecision precision, const std::string& axisCaption) override
    {
        Send(TFrameType::PassStarted, TWriter().U32(static_cast<std::uint32_t>(precision)).Text(axisCaption).Bytes());
    }
    void PointComputed(double x, double y) override { Send(TFrameType::PointComputed, TWriter().F64(x).F64(y).Bytes()); }
    void MaxErrorChanged(long double maxError) override
    {
        Send(TFrameType::MaxErrorChanged, TWriter().F80(maxError).Bytes());
    }
    void PassFinished(bool passed, const std::string& reportLine) override
    {
        Send(TFrameType::PassFinished, TWriter().Bool(passed).Text(reportLine).Bytes());
    }
};

// The unguarded stretch of a timed loop, with the time it may take.
class TUnguardedStretch {
public:
    explicit TUnguardedStretch(double expectedSeconds)
    {
        const double ms = std::min(expectedSeconds * 20 * 1000, 3600.0 * 1000);
        // Beyond this the supervisor's own limit applies as well.
        Page->Unguarded.BudgetMs.store(static_cast<std::uint32_t>(ms));
        Page->Unguarded.Active.store(1);
    }
    ~TUnguardedStretch()
    {
        Page->Unguarded.Active.store(0);
        Page->Heartbeat.fetch_add(1);
    }
};

struct TWorker {
    TWorkerRoutine Description;
    TRoutine Guarded;
    TRoutine Direct;
    // ns per call of the last timed loop, for the next one's budget.
    double NsPerCall = 1000;
    bool Probed = false;

    // Calls the routine, guarded, at each benchmark argument: where a
    // timed loop went wrong, the guard says at which.
    template <class T>
    void LocateAtBenchmarkArguments()
    {
        const TRoutineCall<T> call(Guarded);
        for (int k = 0; k < BenchmarkInputCount; ++k)
            (void)call(BenchmarkInputValues<T>[k]);
    }

    // After a timed loop: a change of the environment is that routine's
    // failure, found at its argument where a guarded call meets it again.
    void CheckAfterTimedLoop(std::uint16_t cw, std::uint32_t mxcsr, const std::string& where)
    {
        const std::string change = EnvironmentChange(cw, mxcsr);
        if (change.empty())
            return;
        platform::Set8087CW(ControlWord);
        asm volatile("ldmxcsr %0" ::"m"(Mxcsr));
        ForPrecisionType(Description.Precision,
                         [&](auto zero) { LocateAtBenchmarkArguments<decltype(zero)>(); });
        SendText(TFrameType::Failed, change + " " + where);
        throw std::runtime_error("reported");
    }

    void CheckSingleRequest(TReader& in)
    {
        accuracy::TSingleRange range;
        range.First = in.U64();
        range.Count = in.U64();
        accuracy::TRunControl control;
        control.Threads = in.I32();
        in.End();
        control.Done = &Page->Done;
        const std::vector<accuracy::TAccuracyRoutine<float>> routines{
            {accuracy::AccuracyRoutineName(Guarded), TRoutineCall<float>(Guarded)}};
        const std::vector<accuracy::TAccuracyRow> rows = accuracy::CheckSingle(routines, range, control);
        TWriter out;
        Encode(out, rows.at(0));
        Send(TFrameType::Row, out.Bytes());
    }

    template <class T>
    void CheckSamplesOf(std::uint64_t samples, int threads)
    {
        accuracy::TRunControl control;
        control.Threads = threads;
        control.Done = &Page->Done;
        const std::vector<accuracy::TAccuracyRoutine<T>> routines{
            {accuracy::AccuracyRoutineName(Guarded), TRoutineCall<T>(Guarded)}};
        const std::vector<T> arguments = accuracy::SampleArguments<T>(samples);
        const std::vector<accuracy::TAccuracyRow> rows =
            accuracy::CheckSamples<T>(routines, arguments, accuracy::SampleMethod<T>(samples), control);
        TWriter out;
        Encode(out, rows.at(0));
        Send(TFrameType::Row, out.Bytes());
    }

    void CheckSamplesRequest(TReader& in)
    {
        const std::uint64_t samples = in.U64();
        const int threads = in.I32();
        in.End();
        if (Description.Precision == TPrecision::Double)
            CheckSamplesOf<double>(samples, threads);
        else if (Description.Precision == TPrecision::Extended)
            CheckSamplesOf<long double>(samples, threads);
        else
            throw std::runtime_error("a sampled check of a Single routine");
    }

    void ValidateRequest()
    {
        TFrameValidationView view;
        ValidatePrecision(view, Guarded);
        Send(TFrameType::Done);
    }

    void BenchmarkRunRequest(TReader& in)
    {
        const std::uint32_t loopCount = in.U32();
        in.End();
        class TView : public IBenchmarkView {
        public:
            TView(TWorker& worker, std::uint32_t loops) : worker_(worker), loops_(loops) {}
            void RunStarted() override
            {
                Send(TFrameType::RunStarted);
                stretch_.emplace(worker_.NsPerCall * 1e-9 * BenchmarkInputCount * loops_);
            }
            void RunFinished(const std::string& resultText, const std::string& runtimeText,
                             const std::string& reportLine) override
            {
                cw_ = CurrentControlWord();
                mxcsr_ = CurrentMxcsr();
                stretch_.reset();
                result_ = resultText;
                runtime_ = runtimeText;
                line_ = reportLine;
            }
            TWorker& worker_;
            std::uint32_t loops_;
            std::optional<TUnguardedStretch> stretch_;
            std::uint16_t cw_ = 0;
            std::uint32_t mxcsr_ = 0;
            std::string result_, runtime_, line_;
        } view(*this, loopCount);
        // A short run first tells how long the long one may take.
        Estimate();
        RunBenchmark(view, Direct, loopCount);
        CheckAfterTimedLoop(view.cw_, view.mxcsr_, "in the benchmark run");
        Send(TFrameType::RunFinished, TWriter().Text(view.result_).Text(view.runtime_).Text(view.line_).Bytes());
    }

    void Estimate()
    {
        const TRepetition r = Timed(TBenchmarkMode::Throughput, 1000);
        NsPerCall = std::max(r.RealNsPerCall, 1.0);
    }

    TRepetition Timed(TBenchmarkMode mode, std::uint32_t passes)
    {
        // The timed loops call the routine unguarded, where a write into
        // their frame would go unseen: first each of their arguments once
        // through the guard.
        if (!Probed) {
            Probed = true;
            ForPrecisionType(Description.Precision,
                             [&](auto zero) { LocateAtBenchmarkArguments<decltype(zero)>(); });
        }
        TBenchmarkRow row = RoutineRow(Direct);
        std::uint16_t cw = 0;
        std::uint32_t mxcsr = 0;
        const auto loop = row.Loop;
        // Read inside the loop's function, before the measurement puts the
        // control word back.
        row.Loop = [&](TBenchmarkMode m, std::uint32_t p) {
            loop(m, p);
            cw = CurrentControlWord();
            mxcsr = CurrentMxcsr();
        };
        TRepetition r;
        {
            const TUnguardedStretch stretch(NsPerCall * 1e-9 * BenchmarkInputCount * passes);
            r = MeasureRepetition(row, mode, passes);
        }
        CheckAfterTimedLoop(cw, mxcsr, "in a repetition of the benchmark");
        if (r.RealNsPerCall > 0)
            NsPerCall = r.RealNsPerCall;
        return r;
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

    void LocateRequest(TReader& in)
    {
        const std::uint32_t count = in.U32();
        std::vector<long double> arguments;
        for (std::uint32_t i = 0; i < count; ++i)
            arguments.push_back(in.F80());
        in.End();
        ForPrecisionType(Description.Precision, [&](auto zero) {
            using T = decltype(zero);
            const TRoutineCall<T> call(Guarded);
            for (const long double x : arguments)
                (void)call(static_cast<T>(x));
        });
        Send(TFrameType::Done);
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
        case TFrameType::Locate:
            return LocateRequest(in);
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
    const std::uint16_t cw = CurrentControlWord();
    const std::uint32_t mxcsr = CurrentMxcsr();
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        return std::string("its library cannot be loaded: ") + (error ? error : "");
    }
    const std::string change = EnvironmentChange(CurrentControlWord(), CurrentMxcsr());
    if (!change.empty())
        return change + " while it was being loaded";
    (void)cw;
    (void)mxcsr;
    ::dlerror();
    address = ::dlsym(handle, routine.Symbol.c_str());
    if (address == nullptr)
        return "its library has no symbol '" + routine.Symbol + "'";
    return {};
}

}  // namespace

bool IsWorker(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], WorkerArgument) == 0; }

int RunWorker(int argc, char**)
{
    if (argc != 2) {
        std::fprintf(stderr, "%s is the program's own, for measuring a routine from outside\n", WorkerArgument);
        return 2;
    }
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

    const void* address = nullptr;
    const std::string refused = Load(worker.Description, address);
    if (!refused.empty()) {
        SendText(TFrameType::Failed, refused);
        Ending = true;
        return 1;
    }
    RoutineAddress = address;
    TakesStackArgument = worker.Description.Precision == TPrecision::Extended;
    worker.Guarded = GuardedRoutine(worker.Description);
    worker.Direct = DirectRoutine(worker.Description, address);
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
        } catch (const platform::EMathError& fault) {
            platform::ResetFloatingPoint();
            SendText(TFrameType::MathError, fault.what());
        } catch (const std::exception& error) {
            if (std::string(error.what()) != "reported")
                SendText(TFrameType::Failed, error.what());
        }
    }
    Ending = true;
    std::fflush(nullptr);
    ::_exit(0);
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
    slot->Mxcsr = Mxcsr & MxcsrControlMask;
    slot->CheckArgumentSlot = TakesStackArgument ? 0 : 1;
    GiveSignalStack();
    ArcCosThreadSlot = slot;
    return slot;
}

extern "C" void ArcCosGuardFault(worker::TGuardSlot* slot, std::uint32_t breach)
{
    using namespace worker;
    slot->Fault = static_cast<TGuardBreach>(breach);
    TWorkerEnd running = TWorkerEnd::Running;
    if (Page->End.compare_exchange_strong(running, TWorkerEnd::Breach)) {
        Page->EndSlot.store(SlotIndex(slot));
        Page->End.store(TWorkerEnd::Breach);
    }
    Ending = true;
    ::_exit(BreachStatus);
}
