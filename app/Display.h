#pragma once
// Whether this run has a screen, and whether someone looks at it.

// Asked before the application object exists, so that a run without a
// display never meets Qt's abort: whether the platform that QT_QPA_PLATFORM
// names can be used (an X server or a Wayland compositor that answers, for
// the platforms that need one; offscreen and minimal always; any other
// platform, such as eglfs or linuxfb, tried in a child process), or, without
// QT_QPA_PLATFORM, whether an X server (DISPLAY) or a Wayland compositor
// (WAYLAND_DISPLAY, with Qt's plugin for it) answers. When only one of the
// two answers, QT_QPA_PLATFORM is set to it, so that Qt does not try the
// other.
bool PrepareDisplay();

// Lets go of the X server that PrepareDisplay found answering; to be called
// once the application object (and with it Qt's own connection) exists.
void ReleaseDisplayProbe();

// Whether this run shows its windows nowhere (offscreen or minimal platform),
// so that a message box would wait for ever. Needs the application object.
bool NobodyCanAnswer();
