#pragma once
// The switches C, B and V acted on once the window is shown: the logs
// cleared, then Benchmark All or Validate All run to their log and the
// program ended, as a person at the window would have run them.
#include <functional>

class QWidget;
class TMainCommands;

class TBatchRunner {
public:
    // Runs a command as a click does: an error ends the command, is
    // reported, and the program goes on. Returns whether it ended normally.
    using TRunGuarded = std::function<bool(const std::function<void()>& command)>;

    TBatchRunner(QWidget& window, TMainCommands& commands, TRunGuarded runGuarded);

    // Acts on the program's switches (none: nothing to do).
    void Run();
    // Whether the log of the switch's command can take its entry; throws
    // the reason when not.
    void CheckLog() const;

private:
    QWidget& window_;
    TMainCommands& commands_;
    TRunGuarded runGuarded_;
};
