#include "worker/OutsideMeasurements.h"

#include "benchmark/BenchmarkRun.h"
#include "validation/PrecisionValidation.h"
#include "worker/RowCoding.h"
#include "worker/WorkerProcess.h"

#include <memory>

namespace worker {

accuracy::TAccuracyRow CheckOutside(const TRoutine& routine, const accuracy::TOutsideCheck& check)
{
    const bool single = routine.Precision() == TPrecision::Single;
    TWorkerProcess worker(routine, "the accuracy check");
    TWriter out;
    if (single)
        out.U64(check.SingleRange.First).U64(check.SingleRange.Count).I32(check.Threads);
    else
        out.U64(check.Samples).I32(check.Threads);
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
        if (control->Done != nullptr && done > reported) {
            control->Done->fetch_add(done - reported);
            reported = done;
        }
        if (control->Poll)
            control->Poll();
        if (!cancelled && accuracy::Cancelled(*control)) {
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
        row.Routine = accuracy::AccuracyRoutineName(routine);
        row.Precision = routine.Precision();
        row.Complete = false;
        return row;
    }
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
    row.Prepare = [] {};
    row.Loop = [](TBenchmarkMode, std::uint32_t) {};
    // One worker for all the row's repetitions, started at the first; one
    // that failed is not asked again.
    auto worker = std::make_shared<std::unique_ptr<TWorkerProcess>>();
    row.Measure = [routine, worker](TBenchmarkMode mode, std::uint32_t passes) {
        if (!*worker)
            *worker = std::make_unique<TWorkerProcess>(routine, "the benchmark");
        TWorkerProcess& process = **worker;
        TRepetition r;
        try {
            process.Send(TFrameType::Repetition, TWriter().U32(static_cast<std::uint32_t>(mode)).U32(passes).Bytes());
            process.Decode(process.Expect(TFrameType::Measured), [&](TReader& in) { r = DecodeRepetition(in); });
        } catch (...) {
            worker->reset();
            throw;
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
                const std::uint32_t precision = in.U32();
                const std::string caption = in.Text();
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
    worker.Expect(TFrameType::RunStarted);
    view.RunStarted();
    worker.Decode(worker.Expect(TFrameType::RunFinished), [&](TReader& in) {
        const std::string result = in.Text();
        const std::string runtime = in.Text();
        view.RunFinished(result, runtime, in.Text());
    });
}

}  // namespace worker
