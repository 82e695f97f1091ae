/*
 * Sends a measurement request to a worker process as one frame and turns the frames that come back
 * into rows or calls on a view. Request fields are written in the order in which the worker's
 * handlers in WorkerChild.cpp read them, so both ends must change together. The accuracy check,
 * the validation and the benchmark run each keep their worker for one request; a benchmark row
 * holds on to its worker between repetitions.
 */
#include "worker/OutsideMeasurements.h"

#include "benchmark/BenchmarkRun.h"
#include "validation/PrecisionValidation.h"
#include "worker/RowCoding.h"
#include "worker/WorkerProcess.h"

#include "accuracy/FixedArcCos.h"

#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace worker {

namespace {

// This process's fixed-point reference, built once here, as a sealed
// memfd for the workers of Single checks to map: each would otherwise
// spend a second of processor time building the same values. -1 when no
// memfd can be had; a worker then builds its own.
int ReferenceImage()
{
    // Later calls return the first call's outcome, be it a descriptor or -1. The descriptor stays
    // open, ready for the next worker.
    static std::once_flag made;
    static int descriptor = -1;
    std::call_once(made, [] {
        const std::string image = accuracy::TFixedArcCos::Instance().Image();
        // Without MFD_ALLOW_SEALING the seals below could not be added.
        const int fd = ::memfd_create("arccos-fixed-reference", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0)
            return;
        std::size_t written = 0;
        // A write may take fewer bytes than offered, so each goes on from where the last stopped;
        // an error leaves the image short, which the size test below catches.
        while (written < image.size()) {
            const ssize_t n = ::write(fd, image.data() + written, image.size() - written);
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        // AdoptReference in the worker takes only a descriptor that carries all four of these
        // seals. They also keep one process from changing the values under another that maps them.
        if (written != image.size() ||
            ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
            ::close(fd);
            return;
        }
        descriptor = fd;
    });
    return descriptor;
}

}  // namespace

accuracy::TAccuracyRow CheckOutside(const TRoutine& routine, const accuracy::TOutsideCheck& check)
{
    const bool single = routine.Precision() == TPrecision::Single;
    TWorkerProcess worker(routine, "the accuracy check", single ? ReferenceImage() : -1);
    // The fields are first, count, threads and rounding for Single, or samples, threads and
    // rounding otherwise. The worker refuses leftover bytes.
    TWriter out;
    if (single)
        out.U64(check.SingleRange.First).U64(check.SingleRange.Count).I32(check.Threads);
    else
        out.U64(check.Samples).I32(check.Threads);
    out.U32(static_cast<std::uint32_t>(check.Rounding));
    worker.Send(single ? TFrameType::CheckSingle : TFrameType::CheckSamples, out.Bytes());

    const accuracy::TRunControl* control = check.Control;
    std::uint64_t reported = 0;
    bool cancelled = false;
    // The worker's arguments done count in the run's progress; a cancelled
    // run ends the worker, whose end then ends the wait.
    auto progress = [&] {
        if (control == nullptr)
            return;
        const std::uint64_t done = worker.Page().Done.load();
        // The page holds a running total, so only its growth is added: readings of 1000 and then
        // 2500 add 1000 and then 1500.
        if (control->Done != nullptr && done > reported) {
            control->Done->fetch_add(done - reported);
            reported = done;
        }
        if (control->Poll)
            control->Poll();
        if (!cancelled && accuracy::Cancelled(*control)) {
            // Set before the kill, so that the handler below can tell this end from a failure of
            // the routine, and so that the worker is killed once.
            cancelled = true;
            worker.Kill();
        }
    };
    accuracy::TAccuracyRow row;
    try {
        worker.Decode(worker.Expect(TFrameType::Row, progress), [&](TReader& in) { row = DecodeRow(in); });
    } catch (const platform::ERoutineFailure&) {
        if (!cancelled)
            throw;
        // A cancelled check still gives a row under the routine's usual name, marked incomplete;
        // its figures keep their defaults.
        row.Routine = accuracy::AccuracyRoutineName(routine);
        row.Precision = routine.Precision();
        row.Complete = false;
        return row;
    }
    // Adds the arguments counted since the last call during the wait, which the run's total would
    // otherwise lack.
    progress();
    return row;
}

TBenchmarkRow MeasuredRow(const TRoutine& routine)
{
    if (!routine.InWorker())
        return RoutineRow(routine);
    TBenchmarkRow row;
    row.Routine = routine.Name;
    row.Precision = routine.Precision();
    // Nothing is prepared or looped in this process: Measure below has the worker do both.
    row.Prepare = [] {};
    row.Loop = [](TBenchmarkMode, std::uint32_t) {};
    row.Lanes = routine.Lanes;
    // One worker for all the row's repetitions, started at the first; one
    // that failed is not asked again.
    auto worker = std::make_shared<std::unique_ptr<TWorkerProcess>>();
    // The routine is captured by value because the row may outlive the caller's reference. Copies
    // of the row share the outer pointer, and so one worker, even when copied before it has
    // started.
    row.Measure = [routine, worker](TBenchmarkMode mode, std::uint32_t passes) {
        if (!*worker)
            *worker = std::make_unique<TWorkerProcess>(routine, "the benchmark");
        TWorkerProcess& process = **worker;
        TRepetition r;
        try {
            process.Send(TFrameType::Repetition, TWriter().U32(static_cast<std::uint32_t>(mode)).U32(passes).Bytes());
            process.Decode(process.Expect(TFrameType::Measured), [&](TReader& in) { r = DecodeRepetition(in); });
        } catch (...) {
            // Dropping the worker makes the next repetition start a new one, which probes the
            // routine through the guard again.
            worker->reset();
            throw;
        }
        // The worker's throughput loop makes independent calls, each on all
        // the lanes: per element, a lane's share of a call.
        if (routine.Lanes > 1 && mode == TBenchmarkMode::Throughput) {
            // With 8 lanes, 1000 calls of 16 ns become 8000 calls of 2 ns, and the total time
            // stays the same. Other modes keep the figures of a whole call.
            const auto lanes = static_cast<std::uint64_t>(routine.Lanes);
            r.Calls *= lanes;
            r.RealNsPerCall /= static_cast<double>(lanes);
            r.CpuNsPerCall /= static_cast<double>(lanes);
        }
        return r;
    };
    return row;
}

void MeasuredValidation(IValidationView& view, const TRoutine& routine)
{
    if (!routine.InWorker()) {
        ValidatePrecision(view, routine);
        return;
    }
    TWorkerProcess worker(routine, "the validation");
    worker.Send(TFrameType::Validate);
    for (;;) {
        const TFrame frame = worker.Receive();
        switch (frame.Type) {
        case TFrameType::PassStarted:
            worker.Decode(frame, [&](TReader& in) {
                // Fields are read into locals first, since C++ leaves the order in which a call's
                // arguments are evaluated open. At most the last field may be read inside the
                // call.
                const std::uint32_t precision = in.U32();
                const std::string caption = in.Text();
                // Checked before the cast, so that the view is never handed a number above 2 as a
                // precision.
                if (precision > 2)
                    throw EMalformedFrame("a pass of no precision");
                view.PassStarted(static_cast<TPrecision>(precision), caption);
            });
            break;
        case TFrameType::PointComputed:
            worker.Decode(frame, [&](TReader& in) {
                const double x = in.F64();
                view.PointComputed(x, in.F64());
            });
            break;
        case TFrameType::MaxErrorChanged:
            worker.Decode(frame, [&](TReader& in) { view.MaxErrorChanged(in.F80()); });
            break;
        case TFrameType::PassFinished:
            worker.Decode(frame, [&](TReader& in) {
                const bool passed = in.Bool();
                view.PassFinished(passed, in.Text());
            });
            break;
        case TFrameType::Done:
            return;
        default:
            worker.Failed("its worker process answered out of turn");
        }
    }
}

void MeasuredBenchmarkRun(IBenchmarkView& view, const TRoutine& routine, std::uint32_t loopCount)
{
    if (!routine.InWorker()) {
        RunBenchmark(view, routine, loopCount);
        return;
    }
    TWorkerProcess worker(routine, "the benchmark run");
    worker.Send(TFrameType::BenchmarkRun, TWriter().U32(loopCount).Bytes());
    // The worker sends this only after its probe and a short trial run, so the view does not show
    // the run as started during them.
    worker.Expect(TFrameType::RunStarted);
    view.RunStarted();
    worker.Decode(worker.Expect(TFrameType::RunFinished), [&](TReader& in) {
        const std::string result = in.Text();
        const std::string runtime = in.Text();
        view.RunFinished(result, runtime, in.Text());
    });
}

}  // namespace worker
