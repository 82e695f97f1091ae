#include "InputHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// What a person does, as Qt hands it to the widget it is for: the widget
// under the pointer, the one with the focus, the owner of a shortcut.
bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

}  // namespace

TInputHold::TInputHold(QWidget* passThrough) : passThrough_(passThrough)
{
    QCoreApplication::instance()->installEventFilter(this);
}

TInputHold::~TInputHold() { Release(false); }

void TInputHold::Release(bool handOn)
{
    if (!holding_)
        return;
    holding_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    auto held = std::move(held_);
    held_.clear();
    if (!handOn)
        return;
    for (auto& [receiver, event] : held) {
        if (receiver)
            QCoreApplication::postEvent(receiver, event.release());
    }
}

bool TInputHold::eventFilter(QObject* receiver, QEvent* event)
{
    // Held where it reaches its widget, which is what it is handed on to;
    // the window's routing before that changes nothing.
    if (!holding_ || !receiver->isWidgetType() || !IsInput(event->type()))
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    if (passThrough_ && (widget == passThrough_ || passThrough_->isAncestorOf(widget)))
        return false;
    held_.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
    // Taken: not passed on to the widget's parents either.
    event->accept();
    return true;
}
