#include "worker/OutsideMeasurements.h"

#include "benchmark/BenchmarkRun.h"
#include "benchmark/BenchmarkVariables.h"
#include "platform/Exceptions.h"
#include "validation/PrecisionValidation.h"
#include "worker/RowCoding.h"
#include "worker/WorkerProcess.h"

#include <memory>

namespace worker {

namespace {

// A failure in a timed loop names no argument: a second worker calls the
// routine guarded at each of the benchmark's arguments, where the guard
// finds the one that fails, and its message replaces the first.
void LocateAtBenchmarkArguments(const TRoutine& routine, const std::string& measurement,
                                const platform::ERoutineFailure& first)
{
    try {
        TWorkerProcess locator(routine, measurement);
        TWriter out;
        out.U32(BenchmarkInputCount);
        ForPrecisionType(routine.Precision(), [&](auto zero) {
            using T = decltype(zero);
            for (int k = 0; k < BenchmarkInputCount; ++k)
                out.F80(BenchmarkInputValues<T>[k]);
        });
        locator.Send(TFrameType::Locate, out.Bytes());
        locator.Receive();
    } catch (const platform::ERoutineFailure& located) {
        if (std::string(located.what()).find(" at x = ") != std::string::npos)
            throw located;
    } catch (const platform::EMathError&) {
    }
    throw first;
}

}  // namespace

accuracy::TAccuracyRow CheckOutside(const TRoutine& routine, const accuracy::TOutsideCheck& check)
{
    TWorkerProcess worker(routine, "the accuracy check");
    TWriter out;
    if (routine.Precision() == TPrecision::Single)
        out.U64(check.SingleRange.First).U64(check.SingleRange.Count).I32(check.Threads);
    else
        out.U64(check.Samples).I32(check.Threads);
    worker.Send(routine.Precision() == TPrecision::Single ? TFrameType::CheckSingle : TFrameType::CheckSamples,
                out.Bytes());
    const accuracy::TRunControl* control = check.Control;
    std::uint64_t reported = 0;
    bool cancelled = false;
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
        if (accuracy::Cancelled(*control)) {
            cancelled = true;
            worker.Kill();
            throw std::runtime_error("cancelled");
        }
    };
    try {
        const TFrame frame = worker.Receive(progress);
        if (frame.Type != TFrameType::Row)
            throw RoutineFailure(routine, "the accuracy check", "its worker answered out of turn");
        TReader in(frame.Payload);
        accuracy::TAccuracyRow row = DecodeRow(in);
        in.End();
        progress();
        return row;
    } catch (const EMalformedFrame& malformed) {
        throw RoutineFailure(routine, "the accuracy check", "its worker process sent " + std::string(malformed.what()));
    } catch (const std::runtime_error& error) {
        if (!cancelled || dynamic_cast<const platform::ERoutineFailure*>(&error) != nullptr ||
            dynamic_cast<const platform::EMathError*>(&error) != nullptr)
            throw;
        accuracy::TAccuracyRow unfinished;
        unfinished.Routine = routine.Name;
        unfinished.Precision = routine.Precision();
        unfinished.Complete = false;
        return unfinished;
    }
}

TBenchmarkRow MeasuredRow(const TRoutine& routine)
{
    if (!routine.InWorker())
        return RoutineRow(routine);
    TBenchmarkRow row;
    row.Routine = routine.Name;
    row.Precision = routine.Precision();
    // One worker for all the row's repetitions, started at the first.
    auto worker = std::make_shared<std::unique_ptr<TWorkerProcess>>();
    row.Measure = [routine, worker](TBenchmarkMode mode, std::uint32_t passes) {
        try {
            if (!*worker)
                *worker = std::make_unique<TWorkerProcess>(routine, "the benchmark");
            (*worker)->Send(TFrameType::Repetition,
                            TWriter().U32(static_cast<std::uint32_t>(mode)).U32(passes).Bytes());
            const TFrame frame = (*worker)->Receive();
            TReader in(frame.Payload);
            const TRepetition r = DecodeRepetition(in);
            in.End();
            return r;
        } catch (const platform::ERoutineFailure& failure) {
            const bool named = *worker && (*worker)->FailureNamedArgument();
            worker->reset();
            if (named)
                throw;
            LocateAtBenchmarkArguments(routine, "the benchmark", failure);
        } catch (const EMalformedFrame& malformed) {
            worker->reset();
            throw RoutineFailure(routine, "the benchmark", "its worker process sent " + std::string(malformed.what()));
        }
        return TRepetition{};
    };
    row.Prepare = [] {};
    row.Loop = [](TBenchmarkMode, std::uint32_t) {};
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
    try {
        for (;;) {
            const TFrame frame = worker.Receive();
            TReader in(frame.Payload);
            switch (frame.Type) {
            case TFrameType::PassStarted: {
                const std::uint32_t precision = in.U32();
                const std::string caption = in.Text();
                in.End();
                if (precision > 2)
                    throw EMalformedFrame("a pass of no precision");
                view.PassStarted(static_cast<TPrecision>(precision), caption);
                break;
            }
            case TFrameType::PointComputed: {
                const double x = in.F64();
                const double y = in.F64();
                in.End();
                view.PointComputed(x, y);
                break;
            }
            case TFrameType::MaxErrorChanged: {
                const long double e = in.F80();
                in.End();
                view.MaxErrorChanged(e);
                break;
            }
            case TFrameType::PassFinished: {
                const bool passed = in.Bool();
                const std::string line = in.Text();
                in.End();
                view.PassFinished(passed, line);
                break;
            }
            case TFrameType::Done:
                return;
            default:
                throw EMalformedFrame("a frame out of turn");
            }
        }
    } catch (const EMalformedFrame& malformed) {
        throw RoutineFailure(routine, "the validation", "its worker process sent " + std::string(malformed.what()));
    }
}

void MeasuredBenchmarkRun(IBenchmarkView& view, const TRoutine& routine, std::uint32_t loopCount)
{
    if (!routine.InWorker()) {
        RunBenchmark(view, routine, loopCount);
        return;
    }
    try {
        TWorkerProcess worker(routine, "the benchmark run");
        worker.Send(TFrameType::BenchmarkRun, TWriter().U32(loopCount).Bytes());
        TFrame frame;
        try {
            frame = worker.Receive();
            if (frame.Type != TFrameType::RunStarted)
                throw EMalformedFrame("a frame out of turn");
            view.RunStarted();
            frame = worker.Receive();
        } catch (const platform::ERoutineFailure& failure) {
            if (worker.FailureNamedArgument())
                throw;
            LocateAtBenchmarkArguments(routine, "the benchmark run", failure);
        }
        if (frame.Type != TFrameType::RunFinished)
            throw EMalformedFrame("a frame out of turn");
        TReader in(frame.Payload);
        const std::string result = in.Text();
        const std::string runtime = in.Text();
        const std::string line = in.Text();
        in.End();
        view.RunFinished(result, runtime, line);
    } catch (const EMalformedFrame& malformed) {
        throw RoutineFailure(routine, "the benchmark run", "its worker process sent " + std::string(malformed.what()));
    }
}

}  // namespace worker
