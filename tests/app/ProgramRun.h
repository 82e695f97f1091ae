#pragma once
// The program as a user or a script starts it, for the tests that run it
// as a process: a working folder of the test's own, no display of any kind
// unless the test names one, and a time limit, so that a program that
// hangs fails the test instead of holding it up.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

namespace programrun {

// What a run left: its exit status, -1 when it crashed or did not end in
// time (the output is then empty), and its output.
struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// This process's environment without DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM, with settings ("NAME=value") added.
QProcessEnvironment WithoutDisplay(const QStringList& settings = {});

// Makes process the program with arguments, in folder, without a display
// (settings as for WithoutDisplay); process.start() starts it.
void Prepare(QProcess& process, const QString& program, const QString& folder, const QStringList& arguments,
             const QStringList& settings = {});

// Starts the prepared process and waits up to timeoutMs for its end; one
// that does not end by then is killed.
TRun Finish(QProcess& process, int timeoutMs);

// Prepare and Finish.
TRun Run(const QString& program, const QString& folder, const QStringList& arguments, int timeoutMs,
         const QStringList& settings = {});

// Under root, which may write any file, makes the prepared process run as
// the user nobody, from a copy of its program in programFolder (made on the
// first call, readable and runnable by anyone), since nobody cannot reach a
// build tree inside a private folder; false when the copy cannot be made.
// Does nothing for any other user.
bool AsNobody(QProcess& process, const QTemporaryDir& programFolder);

// Whether process pid waits for an flock on the file or folder of inode, as
// the kernel's table of locks shows it: "1: -> FLOCK  ADVISORY  WRITE pid
// major:minor:inode 0 EOF", the arrow marking a lock waited for.
bool WaitsForFlock(qint64 pid, ino_t inode);

}  // namespace programrun
