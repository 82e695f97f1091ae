#pragma once
// Benchmark All and Validate All handle the window's events between two of
// their runs, though not its input (TInputHold): a close asked for meanwhile
// ends the command there, and the window closes after it. While one is under
// way, what would change the radio groups beneath it, and a batch run asked
// for, wait for its end.
#include <functional>
#include <memory>

class QWidget;
class TInputHold;

class TCommandSpan {
public:
    // What waited, taken up once control is back in an event loop: each is
    // to post or queue its work, in this order.
    struct TWaiting {
        std::function<void()> RoutinesChange;
        std::function<void()> BatchMode;
        std::function<void()> Close;
    };
    // `closeButton` is the one widget whose input goes through meanwhile.
    TCommandSpan(QWidget* closeButton, TWaiting waiting);
    ~TCommandSpan();
    TCommandSpan(const TCommandSpan&) = delete;
    TCommandSpan& operator=(const TCommandSpan&) = delete;

    // Held for the length of a long command.
    class TLong {
    public:
        explicit TLong(TCommandSpan& span) : span_(span) { ++span_.depth_; }
        ~TLong() { span_.End(); }
        TLong(const TLong&) = delete;
        TLong& operator=(const TLong&) = delete;

    private:
        TCommandSpan& span_;
    };

    bool Running() const { return depth_ > 0; }
    // Called between two runs: whether the command is to end here.
    bool StopBetweenRuns();
    void AskClose() { closeAsked_ = true; }
    void AskRoutinesChange() { routinesChanged_ = true; }
    void AskBatchMode() { batchModeAsked_ = true; }

private:
    void End();

    QWidget* closeButton_;
    TWaiting waiting_;
    int depth_ = 0;
    // The input that waits for the command's end, from its first boundary on.
    std::unique_ptr<TInputHold> inputHold_;
    bool closeAsked_ = false;
    bool routinesChanged_ = false;
    bool batchModeAsked_ = false;
};
