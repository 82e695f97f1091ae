#include "CommandSpan.h"

#include "InputHold.h"

#include <QCoreApplication>

#include <utility>

TCommandSpan::TCommandSpan(QWidget* closeButton, TWaiting waiting)
    : closeButton_(closeButton), waiting_(std::move(waiting))
{
}

TCommandSpan::~TCommandSpan() = default;

bool TCommandSpan::StopBetweenRuns()
{
    // The paints, the close box, what a dialog's thread handed over; not a
    // click or a key, which wait for the command's end as they always did.
    // (Qt's own exclusion of input would hold back the close box on X too.)
    if (!inputHold_)
        inputHold_ = std::make_unique<TInputHold>(closeButton_);
    QCoreApplication::processEvents();
    return closeAsked_;
}

void TCommandSpan::End()
{
    if (--depth_ > 0)
        return;
    // What waited is taken up once control is back in an event loop (not
    // under the command, which may still be unwinding from an error), before
    // the input held meanwhile; each looks again whether a command runs.
    if (std::exchange(routinesChanged_, false))
        waiting_.RoutinesChange();
    if (std::exchange(batchModeAsked_, false))
        waiting_.BatchMode();
    const bool closing = std::exchange(closeAsked_, false);
    if (closing)
        waiting_.Close();
    // Input meant for a window that is closing is not acted on.
    if (inputHold_) {
        inputHold_->Release(!closing);
        inputHold_.reset();
    }
}
