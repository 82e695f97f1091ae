/*
 * Starts a program as a child process with a chosen environment and folder, waits a limited time
 * for it and gives back its exit code and output. The caller's QProcess carries the state from
 * step to step: it is filled in first, may then have its program and its user replaced, and is
 * started last, because a change made after the start would not reach the child. The lock query
 * stands apart and reads the kernel's table.
 */
#include "ProgramRun.h"

#include <QFile>

#include <grp.h>
#include <unistd.h>

namespace programrun {

QProcessEnvironment WithoutDisplay(const QStringList& settings)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Added after the removal, so a test can bring a display back. The split is at the first '=':
    // "A=b=c" sets A to "b=c".
    for (const QString& setting : settings)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    return env;
}

void Prepare(QProcess& process, const QString& program, const QString& folder, const QStringList& arguments,
             const QStringList& settings)
{
    process.setProcessEnvironment(WithoutDisplay(settings));
    process.setWorkingDirectory(folder);
    process.setProgram(program);
    process.setArguments(arguments);
}

TRun Finish(QProcess& process, int timeoutMs)
{
    process.start();
    TRun result;
    // False also for a program that could not be started; the result then keeps its -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Collects the killed child, so that the QProcess is not destroyed while it still runs.
        process.waitForFinished();
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        result.ExitCode = process.exitCode();
    result.Out = process.readAllStandardOutput();
    result.Err = process.readAllStandardError();
    return result;
}

TRun Run(const QString& program, const QString& folder, const QStringList& arguments, int timeoutMs,
         const QStringList& settings)
{
    QProcess process;
    Prepare(process, program, folder, arguments, settings);
    return Finish(process, timeoutMs);
}

bool AsNobody(QProcess& process, const QTemporaryDir& programFolder)
{
    if (geteuid() != 0)
        return true;
    const QString copy = programFolder.filePath(QStringLiteral("arccos-bench"));
    if (!QFile::exists(copy)) {
        if (!QFile::copy(process.program(), copy))
            return false;
        if (!QFile::setPermissions(programFolder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                             QFile::ReadOther | QFile::ExeOther) ||
            !QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther))
            return false;
    }
    process.setProgram(copy);
    // Runs in the child before the program does. The user id goes last: without root's rights the
    // groups could no longer be changed.
    process.setChildProcessModifier([] {
        const gid_t nogroup = 65534;
        if (setgroups(1, &nogroup) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(99);
    });
    return true;
}

bool WaitsForFlock(qint64 pid, ino_t inode)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // The colon keeps inode 23 from matching 123.
    const QByteArray file = ':' + QByteArray::number(static_cast<qulonglong>(inode));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 7 && fields[1] == "->" && fields[2] == "FLOCK" && fields[5].toLongLong() == pid &&
            fields[6].endsWith(file))
            return true;
    }
    return false;
}

}  // namespace programrun
