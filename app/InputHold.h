#pragma once
// Input held back while a long command handles the window's other events
// between its runs: the clicks, keys and shortcuts of every window of the
// program wait, as they do in an event loop that does not run, and are
// handed on in their order when the command ends. The paints, the close
// box and what a thread hands over go through. So does the input of one
// widget given (the window's Close button), which ends the command as the
// close box does.
#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QWidget;

class TInputHold : public QObject {
public:
    // Holds from now on, until Release.
    explicit TInputHold(QWidget* passThrough);
    ~TInputHold() override;

    // Stops holding; hands the held input on to where it was going (as
    // posted events, taken up by the event loop), or forgets it.
    void Release(bool handOn);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QPointer<QWidget> passThrough_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
    bool holding_ = true;
};
