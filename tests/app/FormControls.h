#pragma once
// The window's controls by their object names, for the window tests.
#include <QObject>
#include <QString>
#include <QtGlobal>

template <class W>
W* Control(const QObject* form, const char* name)
{
    W* widget = form->findChild<W*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}
